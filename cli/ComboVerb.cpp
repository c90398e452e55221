#include "ComboVerb.h"

namespace velto::cli
{

ComboVerb::ComboVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "combo", "qvm-c", "c", "QVM-C", "C" }, "Configure an QVM-C module", commandArguments, {}, true)
{
}

void ComboVerb::getHelpText() const
{
}

} // namespace velto::cli
