/*
 * Implements the mic command. A table of options has handlers that turn the --slot and --input
 * values into a 0-based VeltoAPI input channel, then read or write that input's gain,
 * constant-current power, calibration signal or TEDS data. Each channel-bound handler runs
 * checkChannel first, and getChannel is worked out again from the option values on every call.
 * Gains cross VeltoAPI as codes found in fixed tables, and the table is chosen by whether a ZTQ is
 * connected. setGain and setConstantCurrent are static and take the library, channel and label as
 * arguments, so they need no parsed command.
 */
#include "MicVerb.h"

#include "Identifiers.h"

#include <array>
#include <limits>

namespace velto::cli
{

namespace
{
    // One row of a gain table: a decibel value and the code VeltoAPI uses for it.
    struct GainStep
    {
        int decibels;
        int code;
    };

    // Only these decibel steps are accepted. A value between them, such as 15 dB, is in neither
    // column of either table, so setGain refuses it.
    constexpr std::array<GainStep, 3> qvmGains{{{0, 1}, {20, 10}, {40, 100}}};
    constexpr std::array<GainStep, 5> ztqGains{{{0, 1}, {10, 3}, {20, 10}, {30, 31}, {40, 100}}};

    // Returns the dB of the first row with that code. The result -1 cannot clash with a real
    // value, because every decibel value in the tables is 0 or above. For example, code 10 gives
    // 20 in both tables.
    template <size_t size>
    int codeToDecibels (const std::array<GainStep, size>& table, int code)
    {
        for (const auto& step : table)
            if (step.code == code)
                return step.decibels;

        return -1;
    }

    // Reverse lookup by dB: 40 dB gives 100 in both tables. 10 dB gives 3 in the ZTQ table and -1
    // in the QVM table.
    template <size_t size>
    int decibelsToCode (const std::array<GainStep, size>& table, int decibels)
    {
        for (const auto& step : table)
            if (step.decibels == decibels)
                return step.code;

        return -1;
    }

    // Module types whose inputs count as MIC inputs here. A slot with any other type is skipped by
    // selectDefaultSlot and refused by validateSlot.
    bool isMicCapable (int moduleType)
    {
        switch (moduleType)
        {
            case QVM_MODULE_QVM_A:
            case QVM_MODULE_QVM_S:
            case QVM_MODULE_QVM_L:
            case QVM_MODULE_QVM_H:
            case QVM_MODULE_ZTQ_ANALOG:
                return true;
            default:
                return false;
        }
    }

    // getChannel adds this many channels for each slot index below the given slot, so the eight
    // flat inputs fall into two blocks of four.
    constexpr int inputsPerSlot = 4;

    /** An input typed near the integer limits must not wrap round into a real
        channel; the name adds one to the channel, so the top stays one short.
    */
    int toChannelRange (int64_t channel)
    {
        // jlimit clamps in 64 bits before the cast, so the cast itself never truncates.
        return (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1, channel);
    }
} // namespace

// createOptions gets *this, so every option handler captures this verb by reference and must not
// be called after the verb is gone.
MicVerb::MicVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), {"mic", "microphone"}, "Configure a single MIC input", commandArguments, createOptions (*this), true)
{
}

Verb::OptionList MicVerb::createOptions (MicVerb& verb)
{
    const auto& ids = getIdentifiers();

    // Every handler that talks to an input first refuses a channel below 0.
    const auto onChannel = [&verb] (std::function<juce::Result (const Option&)> handler) -> Option::Handler
    {
        // The wrapped handler is captured by value. checkChannel runs when the option's handler is
        // invoked, against the --input and --slot values as they are at that moment.
        return [&verb, handler] (const Option& option)
        {
            if (auto checked = verb.checkChannel(); checked.failed())
                return checked;

            return handler (option);
        };
    };

    // The slot option has a default picked from the detected modules, a validator that checks the
    // module in the chosen slot, and a query. It has no apply handler, because it only shifts the
    // channel in getChannel.
    Option slot (ids.ModuleSlot, "slot", "Select the audio module slot (1 or 2)", "=<1|2>", OptionType::Integer, {"--slot", "--module-slot", "--module"});
    slot.setDefault = [&verb] (Option& o)
    { return verb.selectDefaultSlot (o); };
    slot.validate = [&verb] (const juce::String& text)
    { return verb.validateSlot (text); };
    slot.query = [&verb] (const Option&)
    { return verb.querySlot(); };

    Option input (ids.Input, "Input", "Select the MIC input (1-8, or 1-4 if --slot is specified)", "[=<1-8>]", OptionType::Integer, {"--input", "--in", "--channel"});
    // With no --input the command works on input 1, that is MIC1, or input 1 of the given slot.
    input.setDefault = [] (Option& o)
    {
        o.value = 1;
        return juce::Result::ok();
    };

    Option ccp (ids.ConstantCurrent, "CCP", "Enable or disable constant current power", "[=<on|off>]", OptionType::Boolean, {"--ccp", "--iepe", "--power"});
    ccp.validate = validateBoolean;
    // The ccp, gain, calibration and TEDS handlers are all wrapped by onChannel, so a negative
    // channel never reaches VeltoAPI through them.
    ccp.query = onChannel ([&verb] (const Option&)
                           { return verb.queryConstantCurrent(); });
    ccp.apply = onChannel ([&verb] (const Option& o)
                           { return setConstantCurrent (verb.getLibrary(), verb.getChannel(), o.getIntValue(), verb.getInputName()); });

    // Gain has no validate handler. Its value is checked against the tables only inside setGain,
    // once the unit kind is known.
    Option gain (ids.MicGain, "Gain", "Set the gain in dB (QVM: 0, 20, 40; ZTQ: 0, 10, 20, 30, 40)", "[=<dB>]", OptionType::Integer, {"--gain"});
    gain.query = onChannel ([&verb] (const Option&)
                            { return verb.queryGain(); });
    gain.apply = onChannel ([&verb] (const Option& o)
                            { return setGain (verb.getLibrary(), verb.getChannel(), o.getIntValue(), verb.getInputName()); });

    Option calibration (ids.InputCalibrationSignal, "Calibration signal", "Enable or disable calibration signal", "[=<on|off>]", OptionType::Boolean, {"--cal", "--calibrate", "--calibration"});
    calibration.validate = validateBoolean;
    calibration.query = onChannel ([&verb] (const Option&)
                                   { return verb.queryCalibrationSignal(); });
    calibration.apply = onChannel ([&verb] (const Option& o)
                                   { return verb.setCalibrationSignal (o.getIntValue()); });

    Option teds (ids.TEDS, "TEDS", "Read TEDS IEEE 1451.4 data", "[=<CSV file|JSON file>]", OptionType::Text, {"--teds"});
    // A bare --teds prints the JSON. A value given to --teds is the file name to export to.
    teds.query = onChannel ([&verb] (const Option&)
                            { return verb.printTEDS(); });
    teds.apply = onChannel ([&verb] (const Option& o)
                            { return verb.exportTEDS (o); });

    return {slot, input, ccp, gain, calibration, teds};
}

void MicVerb::getHelpText() const
{
    printLine ({});
    printLine ("Inputs can be specified as 1-8 (flat addressing) or with --slot and --input 1-4.");
    printLine ({});
    printLine ("For example, to set the gain to 20 dB for MIC7 (slot 2, input 3):");
    printLine ({});
    printLine ("   veltocli mic --input=7 --gain=20");
    printLine ("   veltocli mic --slot=2 --input=3 --gain=20");
    printLine ({});
    printLine ("To enable constant current power for MIC2:");
    printLine ({});
    printLine ("   veltocli mic --input=2 --ccp=on");
}

//==============================================================================
int MicVerb::qvmGainCodeToDecibels (int code) { return codeToDecibels (qvmGains, code); }
int MicVerb::ztqGainCodeToDecibels (int code) { return codeToDecibels (ztqGains, code); }
int MicVerb::qvmDecibelsToGainCode (int decibels) { return decibelsToCode (qvmGains, decibels); }
int MicVerb::ztqDecibelsToGainCode (int decibels) { return decibelsToCode (ztqGains, decibels); }

// The dB column is tried first, then on QVM also the raw code. Example on QVM: 20 maps to code 10,
// while 10 is not in the dB column but is a known code, so it is taken as 10x and printed as 20
// dB. apiResult is zeroed first, so an early refusal leaves 0 in it.
juce::Result MicVerb::setGain (Library& api, int channel, int gainValue, const juce::String& label, int* apiResult)
{
    if (apiResult != nullptr)
        *apiResult = 0;

    // The unit kind is asked once, so the value check and the printed dB use the same table.
    const bool ztq = api.QVM_isZTQConnected() != 0;
    int code = -1;

    if (ztq)
    {
        code = ztqDecibelsToGainCode (gainValue);

        if (code < 0)
            return juce::Result::fail ("Invalid gain value: " + juce::String (gainValue) + " dB (ZTQ supports 0, 10, 20, 30, 40 dB)");
    }
    else
    {
        // QVM units take the factor as well as the dB value: 10 means 10x, that is 20 dB.
        code = qvmDecibelsToGainCode (gainValue);

        if (code < 0 && qvmGainCodeToDecibels (gainValue) >= 0)
            code = gainValue;

        if (code < 0)
            return juce::Result::fail ("Invalid gain value: " + juce::String (gainValue) + " (QVM supports 0, 20, 40 dB or 1x, 10x, 100x)");
    }

    // The gain value is checked before the input, so a bad value is reported even for an input
    // without a gain control.
    if (api.QVM_hasInputGainControl (channel) == 0)
        return juce::Result::fail ("The specified input does not have a gain control");

    // The module's own check of the code (ZTQ codes included) is VeltoAPI's, from the device layer.
    const auto result = api.QVM_setInputGain (channel, code);

    if (apiResult != nullptr)
        *apiResult = result;

    if (result != 0)
        return failureFor (result);

    // The code came from a table or is a known code, so this lookup cannot give -1.
    const auto decibels = ztq ? ztqGainCodeToDecibels (code) : qvmGainCodeToDecibels (code);
    printLine ("Set " + label + " gain to " + juce::String (decibels) + " dB");
    return juce::Result::ok();
}

// Any nonzero state is passed to VeltoAPI unchanged and printed as Enabled.
juce::Result MicVerb::setConstantCurrent (Library& api, int channel, int state, const juce::String& label)
{
    if (api.QVM_hasConstantCurrentControl (channel) == 0)
        return juce::Result::fail ("The specified input does not have a constant current control");

    if (const auto result = api.QVM_setConstantCurrentState (channel, state); result != 0)
        return failureFor (result);

    printLine (juce::String (state != 0 ? "Enabled" : "Disabled") + " constant current power for " + label);
    return juce::Result::ok();
}

//==============================================================================
bool MicVerb::isZTQ() const
{
    return getLibrary().QVM_isZTQConnected() != 0;
}

// A missing or valueless --input counts as 0, which gives index -1; checkChannel later refuses
// that.
int MicVerb::getInputIndex() const
{
    const auto* input = findOption (getIdentifiers().Input);
    const int64_t number = input != nullptr && input->hasValue() ? input->getIntValue() : 0;
    return toChannelRange (number - 1);
}

// Uses the present flag rather than the value, so a slot filled in by selectDefaultSlot does not
// switch to slot addressing.
bool MicVerb::isSlotGiven() const
{
    const auto* slot = findOption (getIdentifiers().ModuleSlot);
    return slot != nullptr && slot->present;
}

// Flat addressing applies without --slot, and always on a ZTQ, where the slot is ignored.
// Otherwise the slot offset is added: slot index 1 with input 3 gives 2 + 4 = 6.
int MicVerb::getChannel() const
{
    const auto index = getInputIndex();

    if (!isSlotGiven() || isZTQ())
        return index;

    // The sum is formed in 64 bits and clamped, so a huge --input plus the offset cannot overflow
    // int.
    return toChannelRange ((int64_t) index + inputsPerSlot * slotIndex (getSlot()));
}

juce::String MicVerb::getInputName() const
{
    // The channel is 0-based, so channel 6 is named MIC7.
    return "MIC" + juce::String (getChannel() + 1);
}

juce::Result MicVerb::checkChannel() const
{
    // An input of 0 or below, or --input or --slot without their number, gives no input of the unit.
    if (getChannel() < 0)
        return juce::Result::fail (errorText (QVM_ERROR_INVALID_INPUT_CHANNEL));

    return juce::Result::ok();
}

// On a ZTQ the slot is always 1. Otherwise the first of the two slots with a MIC-capable module
// wins, so slot 1 is chosen when both qualify.
juce::Result MicVerb::selectDefaultSlot (Option& option)
{
    if (isZTQ())
    {
        option.value = 1;
        return juce::Result::ok();
    }

    for (int index = 0; index < 2; ++index)
    {
        if (isMicCapable (getLibrary().QVM_getModuleType (index)))
        {
            option.value = index + 1;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("Analog module not found");
}

// A ZTQ accepts any slot text unchecked. Otherwise the text must parse to a valid slot that holds
// a module, and that module must be MIC-capable; the two failures get different messages.
juce::Result MicVerb::validateSlot (const juce::String& text)
{
    if (isZTQ())
        return juce::Result::ok();

    const auto slot = parseSlot (text);

    if (auto checked = checkSlot (slot); checked.failed())
        return checked;

    const auto type = getLibrary().QVM_getModuleType (slotIndex (slot));

    if (type == QVM_MODULE_NONE)
        return juce::Result::fail ("No module detected for " + slotName (slot));

    if (!isMicCapable (type))
        return juce::Result::fail ("Analog module not detected for " + slotName (slot));

    return juce::Result::ok();
}

juce::Result MicVerb::querySlot() const
{
    // --slot without its number names no slot; a ZTQ unit ignores the slot anyway.
    if (isZTQ())
        return juce::Result::ok();

    return checkSlot (getSlot());
}

//==============================================================================
juce::Result MicVerb::queryGain()
{
    // Unlike setGain, a code read back that is in neither table is not an error. It is printed as
    // a factor with unknown dB.
    const auto channel = getChannel();

    if (getLibrary().QVM_hasInputGainControl (channel) == 0)
        return juce::Result::fail ("The specified input does not have a gain control");

    int code = 0;

    if (const auto result = getLibrary().QVM_getInputGain (channel, &code); result != 0)
        return failureFor (result);

    const auto decibels = isZTQ() ? ztqGainCodeToDecibels (code) : qvmGainCodeToDecibels (code);

    if (decibels >= 0)
        printLine (getInputName() + " gain is " + juce::String (decibels) + " dB");
    else
        printLine (getInputName() + " gain is " + juce::String (code) + "x (unknown dB)");

    return juce::Result::ok();
}

juce::Result MicVerb::queryConstantCurrent()
{
    const auto channel = getChannel();

    if (getLibrary().QVM_hasConstantCurrentControl (channel) == 0)
        return juce::Result::fail ("The specified input does not have a constant current control");

    int on = 0;

    if (const auto result = getLibrary().QVM_getConstantCurrentState (channel, &on); result != 0)
        return failureFor (result);

    printLine ("Constant current power for " + getInputName() + " is " + (on != 0 ? "enabled" : "disabled"));
    return juce::Result::ok();
}

// No capability check is made here, so the outcome depends only on VeltoAPI's result code for the
// parameter.
juce::Result MicVerb::queryCalibrationSignal()
{
    int on = 0;

    if (const auto result = getLibrary().QVM_getInputChannelIntParameter (getChannel(), QVMParameter::InputCalibrationSignal, &on); result != 0)
        return failureFor (result);

    printLine ("Calibration signal for " + getInputName() + " is " + (on != 0 ? "enabled" : "disabled"));
    return juce::Result::ok();
}

juce::Result MicVerb::setCalibrationSignal (int on)
{
    // The value is passed as given, and any nonzero value is printed as Enabled.
    if (const auto result = getLibrary().QVM_setInputChannelIntParameter (getChannel(), QVMParameter::InputCalibrationSignal, on); result != 0)
        return failureFor (result);

    printLine (juce::String (on != 0 ? "Enabled" : "Disabled") + " calibration signal for " + getInputName());
    return juce::Result::ok();
}

} // namespace velto::cli
