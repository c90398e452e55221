#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Configures one MIC input of the unit. */
class MicVerb : public Verb
{
public:
    MicVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;
};

} // namespace velto::cli
