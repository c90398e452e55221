#include "MicVerb.h"

namespace velto::cli
{

MicVerb::MicVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "mic", "microphone" }, "Configure a single MIC input", commandArguments, {}, true)
{
}

void MicVerb::getHelpText() const
{
}

} // namespace velto::cli
