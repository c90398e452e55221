#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Reads and sets the features of the ZTQ unit. */
class ZTQVerb : public Verb
{
public:
    ZTQVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;
};

} // namespace velto::cli
