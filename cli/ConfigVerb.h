#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Saves the unit's configuration to a session file, or loads one into the unit.

    Its options are not built yet: it is listed by help and dispatched, and any
    option is refused as unknown.
*/
class ConfigVerb : public Verb
{
public:
    ConfigVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;
};

} // namespace velto::cli
