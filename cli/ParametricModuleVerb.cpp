/*
 * Implements the handlers shared by the module commands. Each one takes the selected slot and
 * checks, through the subclass's findModule, that the slot holds the right module. It then reads
 * or writes one integer module parameter through VeltoAPI and prints a one-line result.
 * applyOption and applyBooleanOption differ only in how the value comes from the option; both end
 * in setModuleParameter. A write to a slot with a TDM module is also registered with the library's
 * deferred writes, keyed by slot index, parameter and value.
 */
#include "ParametricModuleVerb.h"

namespace velto::cli
{

ParametricModuleVerb::ParametricModuleVerb (Library::Ptr libraryToUse,
                                            juce::StringArray verbAliases,
                                            juce::String verbDescription,
                                            const juce::ArgumentList& commandArguments,
                                            OptionList optionTable)
    : Verb (std::move (libraryToUse), std::move (verbAliases), std::move (verbDescription), commandArguments, std::move (optionTable), true)
{
}

juce::Result ParametricModuleVerb::setModuleParameter (int parameterId,
                                                       int value,
                                                       OptionType type,
                                                       const juce::String& name,
                                                       const juce::String& displayText)
{
    const auto slot = getSlot();

    if (auto found = findModule (slot); found.failed())
        return found;

    auto& api = getLibrary();

    // The parameter is written before anything is printed, so a failing call prints nothing and
    // registers no deferred write.
    if (const auto code = api.QVM_setModuleIntParameter (slotIndex (slot), parameterId, value); code != 0)
        return failureFor (code);

    const auto target = slotName (slot) + " " + name;
    juce::String failureText;

    if (type == OptionType::Boolean)
    {
        printLine (juce::String (value != 0 ? "Enabled " : "Disabled ") + target);
        failureText = juce::String (value != 0 ? "Unable to enable " : "Unable to disable ") + target;
    }
    else
    {
        printLine ("Set " + target + " to " + displayText);
        failureText = "Unable to set " + target + " to " + displayText;
    }

    // VeltoAPI writes a TDM module's settings when it shuts down; the program checks them then.
    if (api.QVM_hasTModule (slotIndex (slot)) != 0)
        api.getDeferredWrites().expect (slotIndex (slot), parameterId, value, failureText);

    return juce::Result::ok();
}

juce::Result ParametricModuleVerb::applyOption (int parameterId, const Option& option)
{
    const auto value = option.getIntValue();
    // A custom format receives the option's stored value, while the fallback formats the integer
    // by the option's type.
    const auto displayText = option.format ? option.format (option, option.value) : formatValue (value, option.type);
    return setModuleParameter (parameterId, value, option.type, option.name, displayText);
}

juce::Result ParametricModuleVerb::showOption (int parameterId, const Option& option)
{
    const auto slot = getSlot();

    if (auto found = findModule (slot); found.failed())
        return found;

    int value = 0;

    // The value read back goes through display, which uses the same format hook as the set
    // handlers, so a query and a set show values in the same form.
    if (const auto code = getLibrary().QVM_getModuleIntParameter (slotIndex (slot), parameterId, &value); code != 0)
        return failureFor (code);

    printLine (slotName (slot) + " " + option.name + " is " + display (option, value));
    return juce::Result::ok();
}

juce::Result ParametricModuleVerb::applyBooleanOption (int parameterId, const Option& option)
{
    int flag = 0;

    // The value text is parsed into flag here, and a parse failure is returned before any module
    // call.
    if (auto parsed = parseBoolean (option.valueText, flag); parsed.failed())
        return parsed;

    return setModuleParameter (parameterId, flag, option.type, option.name, display (option, flag));
}

juce::String ParametricModuleVerb::display (const Option& option, int value)
{
    return option.format ? option.format (option, juce::var (value)) : formatValue (value, option.type);
}

} // namespace velto::cli
