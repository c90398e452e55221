#include "ZTQVerb.h"

namespace velto::cli
{

ZTQVerb::ZTQVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "ztq" }, "ZTQ-specific configuration", commandArguments, {}, true)
{
}

void ZTQVerb::getHelpText() const
{
}

} // namespace velto::cli
