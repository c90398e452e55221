#include "ConfigVerb.h"

namespace velto::cli
{

ConfigVerb::ConfigVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "config", "configure", "cfg", "configuration" }, "Load or save the QVM configuration", commandArguments, {}, true)
{
}

void ConfigVerb::getHelpText() const
{
}

} // namespace velto::cli
