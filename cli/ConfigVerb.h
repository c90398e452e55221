#pragma once

#include "Verb.h"

namespace velto::cli
{

/** The config command: saves the unit's configuration to a session file, or loads
    one into the unit.

    Every file name it resolves gets the extension "qvmsession" (also on a ZTQ unit).
    With both options the load runs first, and the save only after the load worked,
    because options run in table order.
*/
class ConfigVerb : public Verb
{
public:
    ConfigVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    /** The extension given to every session file name the command resolves. */
    const juce::String extension{"qvmsession"};

private:
    static OptionList createOptions (ConfigVerb& verb);

    juce::Result validateLoadFile (const juce::String& text) const;
    juce::Result load (const Option& option);
    juce::Result save (const Option& option);
};

} // namespace velto::cli
