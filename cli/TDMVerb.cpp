#include "TDMVerb.h"

namespace velto::cli
{

TDMVerb::TDMVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "tdm", "TDM", "qvm-t", "QVM-T", "t", "T" }, "Configure an QVM-T module", commandArguments, {}, true)
{
}

void TDMVerb::getHelpText() const
{
}

} // namespace velto::cli
