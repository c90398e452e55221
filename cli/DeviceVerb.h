#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Sets and shows settings of the whole unit. */
class DeviceVerb : public Verb
{
public:
    DeviceVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;
};

} // namespace velto::cli
