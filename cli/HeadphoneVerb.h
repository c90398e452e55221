#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Configures the headphone module of the unit.

    Its options are not built yet: it is listed by help and dispatched, and any
    option is refused as unknown.
*/
class HeadphoneVerb : public Verb
{
public:
    HeadphoneVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;
};

} // namespace velto::cli
