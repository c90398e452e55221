/*
 * Builds the headphone command's two options and the handlers behind them. The slot option gets
 * its default from selectDefaultSlot and checks a given slot through findModule. The channel
 * option checks its word and applies it through the same parseHeadphoneChannel, reads it back
 * through showOption and prints the stored code through headphoneChannelName, so the words and the
 * codes 1 and 2 must stay matched in both helpers. applyChannel writes to whatever slot getSlot
 * reports.
 */
#include "HeadphoneVerb.h"

#include "Identifiers.h"

namespace velto::cli
{

namespace
{
    /** "left"/"l" give 1 and "right"/"r" give 2, ignoring case; else "Invalid channel parameter". */
    juce::Result parseHeadphoneChannel (const juce::String& text, int& channel)
    {
        if (text.equalsIgnoreCase ("left") || text.equalsIgnoreCase ("l"))
            channel = 1;
        else if (text.equalsIgnoreCase ("right") || text.equalsIgnoreCase ("r"))
            channel = 2;
        else
            return juce::Result::fail ("Invalid channel parameter");

        return juce::Result::ok();
    }

    // Any code other than 1 is named "right", so an unexpected 0 or 3 also prints as "right".
    juce::String headphoneChannelName (int channel)
    {
        return channel == 1 ? "left" : "right";
    }
} // namespace

HeadphoneVerb::HeadphoneVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : ParametricModuleVerb (std::move (libraryToUse), {"headphone", "hp", "h", "head"}, "Configure an QVM-H module", commandArguments, createOptions (*this))
{
}

Verb::OptionList HeadphoneVerb::createOptions (HeadphoneVerb& verb)
{
    const auto& ids = getIdentifiers();

    Option slot (ids.ModuleSlot, "Slot", "Select the audio module slot (1 or 2)", "=<1|2>", OptionType::Integer, {"--slot", "--module-slot", "--module"});
    // The lambdas keep a reference to the verb, so the option list must not outlive the verb that
    // built it.
    slot.setDefault = [&verb] (Option& o)
    { return verb.selectDefaultSlot (o); };
    slot.validate = [&verb] (const juce::String& text)
    { return verb.findModule (parseSlot (text)); };

    Option channel (ids.HeadphoneImpedanceSelect, "headphone impedance channel", "Select the left or right headphone output for impedance measurement", "[=<left|right>]", OptionType::OnOff, {"--headphone-impedance-channel", "--headphone-impedance-select", "--headphone-channel", "--hp-channel"});
    channel.validate = [] (const juce::String& text)
    {
        // Validation only checks the word; applyChannel parses it again to get the code it writes.
        int ignored = 0;
        return parseHeadphoneChannel (text, ignored);
    };
    channel.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::HeadphoneImpedanceSelect, o); };
    channel.apply = [&verb] (const Option& o)
    { return verb.applyChannel (o); };
    // The value arrives as a var and is cast to int before it is named.
    channel.format = [] (const Option&, const juce::var& value)
    { return headphoneChannelName ((int) value); };

    // The slot option is listed ahead of the channel option that writes to it.
    return {slot, channel};
}

// The headphone command adds only one empty line to its usage text.
void HeadphoneVerb::getHelpText() const
{
    printLine ({});
}

juce::Result HeadphoneVerb::findModule (int slotCode)
{
    if (getLibrary().QVM_getModuleType (slotIndex (slotCode)) == QVM_MODULE_QVM_H)
        return juce::Result::ok();

    return juce::Result::fail ("QVM-H module not found for " + slotName (slotCode));
}

//==============================================================================
juce::Result HeadphoneVerb::selectDefaultSlot (Option& option)
{
    // Slot 1 first: with two headphone modules the first one is used.
    for (int index : {0, 1})
    {
        // Module indexes are 0 and 1, and slot codes are one higher. If only slot 2 holds a QVM-H,
        // index 0 misses, index 1 matches and the slot value becomes 2.
        if (getLibrary().QVM_getModuleType (index) == QVM_MODULE_QVM_H)
        {
            option.value = index + 1;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("QVM-H module not found");
}

juce::Result HeadphoneVerb::applyChannel (const Option& option)
{
    int channel = 0;

    if (auto parsed = parseHeadphoneChannel (option.valueText, channel); parsed.failed())
        return parsed;

    const auto slot = getSlot();

    // A nonzero return from VeltoAPI becomes the failure message, and nothing is printed.
    if (const auto code = getLibrary().QVM_setModuleIntParameter (slotIndex (slot), QVMParameter::HeadphoneImpedanceSelect, channel); code != 0)
        return failureFor (code);

    printLine ("Set " + slotName (slot) + " headphone impedance channel to " + headphoneChannelName (channel));
    return juce::Result::ok();
}

} // namespace velto::cli
