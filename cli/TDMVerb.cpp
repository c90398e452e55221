/*
 * Builds the tdm command's option table, where each entry ties one QVM-T module parameter to a
 * default reader, a validator, a query and an apply handler that the Verb base class runs. When
 * the user leaves out the slot, clock mode, frame length or FSYNC options, defaults read from the
 * module fill them in. The checks on word length, FSYNC and the mode-bound shift and phase options
 * therefore see the module's current values. Slot comes first in the table because every module
 * read goes through getSlot, so its default must be stored before any other default reads the
 * module.
 */
#include "TDMVerb.h"

#include "Identifiers.h"

#include "session/ModuleSettingChecks.h"

namespace velto::cli
{

namespace
{
    using Checks = velto::session::ModuleSettingChecks;

    // Each text is shared by the enabled option and the bit count option of one direction, since
    // both check the same clock mode.
    const juce::String outputShiftNeedsSink = "Audio output shift requires clock sink mode";
    const juce::String inputShiftNeedsSource = "Audio input shift requires clock source mode";
} // namespace

// The first alias, tdm, is the name printUsage shows; the handlers built by createOptions capture
// a reference to this verb.
TDMVerb::TDMVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : ParametricModuleVerb (std::move (libraryToUse), {"tdm", "TDM", "qvm-t", "QVM-T", "t", "T"}, "Configure an QVM-T module", commandArguments, createOptions (*this))
{
}

Verb::OptionList TDMVerb::createOptions (TDMVerb& verb)
{
    const auto& ids = getIdentifiers();
    // show and set turn a parameter id into a query or apply handler for that module parameter,
    // acting on the verb's chosen slot when they run.
    const auto show = [&verb] (int parameterId)
    { return [&verb, parameterId] (const Option& o)
      { return verb.showOption (parameterId, o); }; };
    const auto set = [&verb] (int parameterId)
    { return [&verb, parameterId] (const Option& o)
      { return verb.applyOption (parameterId, o); }; };

    // applyDefaults walks the table in order, and the later defaults read the module through
    // getSlot, so this option's value must already be in place.
    Option slot (ids.ModuleSlot, "slot", "Select the audio module slot (1 or 2)", "=<1|2>", OptionType::Integer, {"--slot", "--module-slot", "--module"});
    // Without --slot the default searches both slots for a QVM-T; a slot the user gives is checked
    // only by validate, which fails unless that slot holds one.
    slot.setDefault = [&verb] (Option& o)
    { return verb.selectDefaultSlot (o); };
    slot.validate = [&verb] (const juce::String& text)
    { return verb.findModule (parseSlot (text)); };

    // Typed Double, so the given text is parsed into a number before applyLogicLevel looks up its
    // text in logicLevelNames.
    Option logicLevel (ids.LogicLevelToggle, "logic level", "Set the TDM logic level to 1.8V or 3.3V", "[=<voltage>]", OptionType::Double, {"--logic-level", "--volts", "--voltage"});
    logicLevel.validate = [&verb] (const juce::String& text)
    { return verb.validateLogicLevel (text); };
    logicLevel.query = show (QVMParameter::LogicLevelToggle);
    logicLevel.apply = [&verb] (const Option& o)
    { return verb.applyLogicLevel (o); };
    // The module's value is an index into logicLevelNames, shown with a V suffix.
    logicLevel.format = [&verb] (const Option&, const juce::var& value)
    { return nameOf (verb.logicLevelNames, (int) value) + " V"; };

    // The default stores the module's current mode as a name, so the shift and phase rules follow
    // the module when --clock-mode is not given.
    Option clockMode (ids.CLOCK_SINK, "clock mode", "Set the TDM clock mode to clock source or clock sink", "[=<source|sink>]", OptionType::Text, {"--clock-mode", "--clock"});
    clockMode.setDefault = [&verb] (Option& o)
    { return verb.storeClockMode (o); };
    clockMode.validate = [] (const juce::String& text)
    {
        if (text == "source" || text == "sink")
            return juce::Result::ok();

        return juce::Result::fail ("Invalid clock mode:" + text + "\n\nValid clock modes are source or sink. For example, --clock-mode=source");
    };
    clockMode.query = show (QVMParameter::CLOCK_SINK);
    clockMode.apply = [&verb] (const Option& o)
    { return verb.applyClockMode (o); };
    clockMode.format = [&verb] (const Option&, const juce::var& value)
    { return nameOf (verb.clockModeNames, (int) value); };

    // The default stores the module's frame length, which the word, FSYNC width and FSYNC position
    // checks read through getBitsPerFrame.
    Option bitsPerFrame (ids.BitsPerFrame, "bits per frame", "Set the number of bits per TDM frame", "[=<64|128|256>]", OptionType::Integer, {"--bits-per-frame", "--frame-bits", "--frame-length"});
    bitsPerFrame.setDefault = [&verb] (Option& o)
    { return verb.storeModuleNumber (QVMParameter::BitsPerFrame, o); };
    bitsPerFrame.validate = [] (const juce::String& text)
    { return Checks::checkBitsPerFrame (readInteger (text), text); };
    bitsPerFrame.query = show (QVMParameter::BitsPerFrame);
    bitsPerFrame.apply = set (QVMParameter::BitsPerFrame);

    Option bitsPerWord (ids.BitsPerWord, "bits per word", "Set the number of bits per TDM word", "[=<24|32>]", OptionType::Integer, {"--bits-per-word", "--word-bits", "--word-length"});
    // The word length is checked against the frame length from this command line, else the
    // module's; bits per frame sits earlier in the table, so a new frame length is applied first.
    bitsPerWord.validate = [&verb] (const juce::String& text)
    { return Checks::checkBitsPerWord (readInteger (text), verb.getBitsPerFrame(), text); };
    bitsPerWord.query = show (QVMParameter::BitsPerWord);
    bitsPerWord.apply = set (QVMParameter::BitsPerWord);

    Option sclk (ids.SCLK_POL, "SCLK inversion", "Set SCLK inversion", "[=<on|off>]", OptionType::OnOff, {"--invert-sclk", "--sclk-invert", "--sclk-inverted", "--inverted-sclk"});
    // OnOff keeps the text as given, but validateBoolean still limits it to the words parseBoolean
    // knows.
    sclk.validate = validateBoolean;
    sclk.query = show (QVMParameter::SCLK_POL);
    sclk.apply = [&verb] (const Option& o)
    { return verb.applyBooleanOption (QVMParameter::SCLK_POL, o); };
    sclk.format = [] (const Option&, const juce::var& value)
    { return juce::String ((bool) value ? "inverted" : "not inverted"); };

    // The shift options: the same two hardware settings, told apart by the clock mode.
    const auto shiftEnabled = [&verb, show, set] (const juce::Identifier& id, const char* name, const char* description, juce::StringArray aliases, bool sink, const juce::String& modeText)
    {
        Option option (id, name, description, "[=<on|off>]", OptionType::Boolean, std::move (aliases));
        // The mode is checked before the value, so under the wrong clock mode the mode's message
        // is reported. A bare query skips validation and works in either mode.
        option.validate = [&verb, sink, modeText] (const juce::String& text)
        {
            auto mode = verb.requireMode (sink, modeText);
            return mode.failed() ? mode : validateBoolean (text);
        };
        option.query = show (QVMParameter::ShiftEnabled);
        option.apply = set (QVMParameter::ShiftEnabled);
        return option;
    };

    const auto shiftBits = [&verb, show, set] (const juce::Identifier& id, const char* name, const char* description, juce::StringArray aliases, bool sink, const juce::String& modeText)
    {
        Option option (id, name, description, "[=<1|2|3|4|5|6|7>]", OptionType::Integer, std::move (aliases));
        option.validate = [&verb, sink, modeText] (const juce::String& text)
        {
            auto mode = verb.requireMode (sink, modeText);
            return mode.failed() ? mode : Checks::checkShiftBits (readInteger (text), text);
        };
        option.query = show (QVMParameter::ShiftBits);
        option.apply = set (QVMParameter::ShiftBits);
        return option;
    };

    // Unlike the shift options, these check the mode only when applying. A wrong mode therefore
    // stops processing here, after earlier options in the table were already sent.
    const auto phaseDelay = [&verb, show, set] (const juce::Identifier& id, const char* name, const char* description, const char* alias, bool sink, const juce::String& failureText)
    {
        Option option (id, name, description, "[=<on|off>]", OptionType::Boolean, {alias});
        option.validate = validateBoolean;
        option.query = show (QVMParameter::PhaseDelay);
        option.apply = [&verb, sink, failureText, apply = set (QVMParameter::PhaseDelay)] (const Option& o)
        {
            auto mode = verb.requireMode (sink, failureText);
            return mode.failed() ? mode : apply (o);
        };
        return option;
    };

    // Width is checked against the frame length, given or read from the module by the bits per
    // frame default.
    Option width (ids.WIDTH, "FSYNC width", "Sets the width of the positive section of FSYNC in bits", "[=<FSYNC width>]", OptionType::Integer, {"--fsync-width"});
    width.setDefault = [&verb] (Option& o)
    { return verb.storeModuleNumber (QVMParameter::WIDTH, o); };
    width.validate = [&verb] (const juce::String& text)
    { return Checks::checkFsyncWidth (readInteger (text), verb.getBitsPerFrame()); };
    width.query = show (QVMParameter::WIDTH);
    width.apply = set (QVMParameter::WIDTH);

    Option position (ids.POSITION, "FSYNC position", "Sets the start position of FSYNC within the frame", "[=<FSYNC position>]", OptionType::Integer, {"--fsync-position", "--fsync-pos"});
    position.setDefault = [&verb] (Option& o)
    { return verb.storeModuleNumber (QVMParameter::POSITION, o); };
    position.validate = [&verb] (const juce::String& text)
    { return Checks::checkFsyncPosition (readInteger (text), verb.getBitsPerFrame()); };
    position.query = show (QVMParameter::POSITION);
    position.apply = set (QVMParameter::POSITION);

    // This order is the order of defaults, validation and applying; changing it changes which
    // values later checks see and which settings are sent before a failure.
    return {
        slot,
        logicLevel,
        clockMode,
        bitsPerFrame,
        bitsPerWord,
        sclk,
        shiftEnabled (ids.OutputShiftEnabled, "OUT shift", "Enable or disable advancing audio output data", {"--out-shift-enabled", "--out-shift-enable", "--out-shift"}, true, outputShiftNeedsSink),
        shiftBits (ids.OutputShiftBits, "OUT shift bit count", "Sets the number of bits to advance the audio output data", {"--out-shift-bits", "--out-shift-count"}, true, outputShiftNeedsSink),
        shiftEnabled (ids.InputShiftEnabled, "IN shift", "Enable or disable delaying sampling the audio input data", {"--in-shift-enabled", "--in-shift-enable", "--in-shift"}, false, inputShiftNeedsSource),
        shiftBits (ids.InputShiftBits, "IN shift bit count", "Sets the number of bits to delay sampling the audio input data", {"--in-shift-bits", "--in-shift-count"}, false, inputShiftNeedsSource),
        phaseDelay (ids.OutputPhaseDelay, "FSYNC out phase delay", "Enable or disable delaying FSYNC by 1/2 bit", "--out-phase-delay", false, "Cannot set output phase delay in clock sink mode"),
        phaseDelay (ids.InputPhaseDelay, "FSYNC & audio input phase delay", "Enable or disable delay sampling audio input and FSYNC by 1/2 bit", "--in-phase-delay", true, "Cannot set input phase delay in clock source mode"),
        width,
        position,
    };
}

// Printed by printUsage after the option table.
void TDMVerb::getHelpText() const
{
    printLine ({});
    printLine ("For example, to set FSYNC to 4 bits wide, starting at frame offset 6:");
    printLine ({});
    printLine ("   veltocli tdm --fsync-width=4 --fsync-position=6");
    printLine ({});
    printLine ("The slot parameter may be omitted; the app will automatically detect the QVM-T module.");
    printLine ({});
    printLine ("--out-shift-enabled, --out-shift-bits, and --in-phase-delay are only supported for clock sink mode.");
    printLine ("--in-shift-enabled, --in-shift-bits, and --out-phase-delay are only supported for clock source mode.");
}

// Called with the slot the user gave; slotIndex turns the slot code into the 0-based index
// VeltoAPI takes.
juce::Result TDMVerb::findModule (int slotCode)
{
    if (getLibrary().QVM_hasTModule (slotIndex (slotCode)) != 0)
        return juce::Result::ok();

    return juce::Result::fail ("QVM-T module not found for " + slotName (slotCode));
}

// When --clock-mode is given without a value, no default is stored and the value is empty, so the
// rules then treat the mode as source.
bool TDMVerb::isClockSink() const
{
    const auto mode = getOptionValue (getIdentifiers().CLOCK_SINK);
    return mode.isString() && mode.toString() != "source";
}

//==============================================================================
juce::Result TDMVerb::selectDefaultSlot (Option& option)
{
    // Slot 2 first, so with two TDM modules the second one is used.
    for (int index : {1, 0})
    {
        // index is 0-based for VeltoAPI, but the option stores the 1-based slot number that
        // getSlot maps to a slot code.
        if (getLibrary().QVM_hasTModule (index) != 0)
        {
            option.value = index + 1;
            return juce::Result::ok();
        }
    }

    // This failure stops applyDefaults and so the whole command, whatever else was asked.
    return juce::Result::fail ("QVM-T module not found");
}

juce::Result TDMVerb::readModuleValue (int parameterId, int& value)
{
    // Cleared first so a failed read leaves 0 rather than the caller's value.
    value = 0;

    if (const auto code = getLibrary().QVM_getModuleIntParameter (slotIndex (getSlot()), parameterId, &value); code != 0)
        return failureFor (code);

    return juce::Result::ok();
}

juce::Result TDMVerb::storeModuleNumber (int parameterId, Option& option)
{
    int value = 0;
    auto result = readModuleValue (parameterId, value);

    if (result.wasOk())
        option.value = value;

    return result;
}

juce::Result TDMVerb::storeClockMode (Option& option)
{
    // Stored as the name, so the mode rules follow the module's mode when none is given.
    int value = 0;
    auto result = readModuleValue (QVMParameter::CLOCK_SINK, value);

    // nameOf clamps the read value into the names' range, so 0 gives source and 1 or more gives
    // sink.
    if (result.wasOk())
        option.value = nameOf (clockModeNames, value);

    return result;
}

juce::Result TDMVerb::validateLogicLevel (const juce::String& text) const
{
    // Only the first three characters are compared, so 3.3V passes as well as 3.3.
    if (logicLevelNames.contains (text.substring (0, 3)))
        return juce::Result::ok();

    return juce::Result::fail ("Invalid logic level:" + text + "\n\nValid levels are 1.8 or 3.3V. For example: --logic-level=1.8");
}

juce::Result TDMVerb::applyLogicLevel (const Option& option)
{
    const auto text = option.value.toString().toLowerCase();
    const auto index = logicLevelNames.indexOf (text);

    if (index < 0)
        return juce::Result::fail ("Invalid logic level:" + text);

    return setModuleParameter (QVMParameter::LogicLevelToggle, index, OptionType::Integer, option.name, logicLevelNames[index] + " V");
}

juce::Result TDMVerb::applyClockMode (const Option& option)
{
    // validate has already limited the text to source or sink, whose index is the CLOCK_SINK value
    // written.
    const auto index = clockModeNames.indexOf (option.valueText.toLowerCase());
    return setModuleParameter (QVMParameter::CLOCK_SINK, index, OptionType::Integer, option.name, clockModeNames[index] + " mode");
}

juce::Result TDMVerb::requireMode (bool sink, const juce::String& failureText) const
{
    return isClockSink() == sink ? juce::Result::ok() : juce::Result::fail (failureText);
}

int TDMVerb::getBitsPerFrame() const
{
    const auto value = getOptionValue (getIdentifiers().BitsPerFrame);
    // 0 when the option has no value, neither given nor stored from the module.
    return value.isVoid() ? 0 : (int) value;
}

juce::String TDMVerb::nameOf (const juce::StringArray& names, int value)
{
    // Clamps value into the array's range, so an unexpected module value shows the nearest name.
    return names[juce::jlimit (0, names.size() - 1, value)];
}

} // namespace velto::cli
