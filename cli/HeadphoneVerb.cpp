#include "HeadphoneVerb.h"

namespace velto::cli
{

HeadphoneVerb::HeadphoneVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "headphone", "hp", "h", "head" }, "Configure an QVM-H module", commandArguments, {}, true)
{
}

void HeadphoneVerb::getHelpText() const
{
}

} // namespace velto::cli
