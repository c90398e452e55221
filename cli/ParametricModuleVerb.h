#pragma once

#include "Verb.h"

namespace velto::cli
{

/** Base of the commands that configure one plug-in module (combination,
    headphone, TDM).

    Adds the question whether a slot holds a module of the command's kind, and
    the usual handlers of an option that maps to one integer module parameter of
    VeltoAPI, each printing its confirmation in one fixed wording. Every subclass
    has a slot option (identifier ModuleSlot, Integer, hint "=<1|2>").
*/
class ParametricModuleVerb : public Verb
{
public:
    ParametricModuleVerb (Library::Ptr libraryToUse,
                          juce::StringArray verbAliases,
                          juce::String verbDescription,
                          const juce::ArgumentList& commandArguments,
                          OptionList optionTable);

    /** Succeeds when the slot (a slot code) holds a module of this command's kind;
        otherwise fails with a text naming the kind and the slot.
    */
    virtual juce::Result findModule (int slotCode) = 0;

    /** Writes one integer module parameter in the selected slot and prints
        "Set <slot> <name> to <display>", or for Boolean options
        "Enabled <slot> <name>" / "Disabled <slot> <name>". A setting of a TDM module,
        which VeltoAPI writes only when it shuts down, is noted for the check at the
        end of the program ("Unable to set <slot> <name> to <display>").
    */
    juce::Result setModuleParameter (int parameterId, int value, OptionType type, const juce::String& name, const juce::String& displayText);

    /** The usual apply handler: the option's value to the module parameter. */
    juce::Result applyOption (int parameterId, const Option& option);

    /** The usual query handler: reads the module parameter and prints "<slot> <name> is <display>". */
    juce::Result showOption (int parameterId, const Option& option);

    /** The apply handler of an on/off option whose value stays text. */
    juce::Result applyBooleanOption (int parameterId, const Option& option);

private:
    static juce::String display (const Option& option, int value);
};

} // namespace velto::cli
