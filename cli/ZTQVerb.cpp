/*
 * Implements the ztq command on top of Verb. createOptions builds the option table, whose handlers
 * capture the verb and call its private methods; each method calls one or more Library ZTQ
 * exports, prints a confirmation or reading, and turns a non-zero result code into a failure
 * through failureFor. The analog input and output modes share one method pair, steered by a static
 * ChannelModes record that holds the channel range, texts, keyword parser, namer and member
 * pointers to the exports. The keyword parsers serve both as validators (a negative result means
 * an unknown word) and as the source of the mode number sent to the library, and the name
 * functions turn numbers back into text. --channel has no handlers of its own; the mode handlers
 * read it through getChannel.
 */
#include "ZTQVerb.h"

#include "Identifiers.h"

namespace velto::cli
{

namespace
{
    // Inclusive upper bound for --aux-out, the highest value of four pins (0xF). It is checked by
    // validateHex before apply runs.
    constexpr int auxOutMaximum = 15;

    /** Two upper-case hexadecimal digits, as in "0x0F" (the "0x" is the caller's). */
    juce::String hexByte (int value)
    {
        // toHexString gives lower-case text without padding, so 15 becomes "f", then "F", then
        // "0F". paddedLeft only adds digits and never cuts, so a value above 0xFF would print more
        // than two digits.
        return juce::String::toHexString (value).toUpperCase().paddedLeft ('0', 2);
    }

    // Any non-zero reading counts as enabled, not only 1.
    juce::String enabledText (int value)
    {
        return value != 0 ? "enabled" : "disabled";
    }

    // Returns the index of the first word list that contains the lower-cased text, so the position
    // of a list in the initializer is its mode number. For example, with the output lists, "HP"
    // becomes "hp", which is found in the third list and gives 2. An empty or unknown word gives
    // -1.
    int parseKeyword (const juce::String& text, std::initializer_list<juce::StringArray> wordsPerMode)
    {
        const auto word = text.toLowerCase();
        int mode = 0;

        for (const auto& words : wordsPerMode)
        {
            if (words.contains (word))
                return mode;

            ++mode;
        }

        return -1;
    }

    juce::String nameOf (int mode, const juce::StringArray& names)
    {
        // Negative or too-large modes, such as the -1 of an unknown word or an unexpected device
        // reading, give "Unknown" instead of indexing out of range.
        return juce::isPositiveAndBelow (mode, names.size()) ? names[mode] : juce::String ("Unknown");
    }

    // Lists the raised fault flags in a fixed order. Overheat with dcOffset2 gives "OVERHEAT,
    // DC_OFFSET2", and no flags gives "OK".
    juce::String amplifierFlags (const ZTQAmplifierStatus& amplifier)
    {
        juce::StringArray flags;

        if (amplifier.overheat)
            flags.add ("OVERHEAT");
        if (amplifier.overcurrent1)
            flags.add ("OVERCURRENT1");
        if (amplifier.overcurrent2)
            flags.add ("OVERCURRENT2");
        if (amplifier.dcOffset1)
            flags.add ("DC_OFFSET1");
        if (amplifier.dcOffset2)
            flags.add ("DC_OFFSET2");

        return flags.isEmpty() ? juce::String ("OK") : flags.joinIntoString (", ");
    }

    // Adapts a keyword parser into a validator. The parsed number is thrown away, and the apply
    // handler parses the same text again to get the mode.
    juce::Result validateMode (const juce::String& text, int (*parse) (const juce::String&), const char* failure)
    {
        return parse (text) < 0 ? juce::Result::fail (failure) : juce::Result::ok();
    }
} // namespace

// Inputs are channels 0 to 7, since lastChannel is inclusive. The apply failure text also names
// the --channel syntax; the query text does not.
const ZTQVerb::ChannelModes ZTQVerb::inputModes{7,
                                                "Invalid input channel (must be 0-7). Use --channel=<0-7>",
                                                "Invalid input channel (must be 0-7)",
                                                "Input",
                                                parseInputMode,
                                                getInputModeName,
                                                &Library::ZTQ_setAnalogInputMode,
                                                &Library::ZTQ_getAnalogInputMode};

// Outputs are channels 0 to 3. Apart from that, the record differs from inputModes only in its
// texts, its parser/namer and its exports.
const ZTQVerb::ChannelModes ZTQVerb::outputModes{3,
                                                 "Invalid output channel (must be 0-3). Use --channel=<0-3>",
                                                 "Invalid output channel (must be 0-3)",
                                                 "Output",
                                                 parseOutputMode,
                                                 getOutputModeName,
                                                 &Library::ZTQ_setAnalogOutputMode,
                                                 &Library::ZTQ_getAnalogOutputMode};

// The verb is passed to createOptions before the Verb base exists. This works because the handlers
// only store the reference; none of them runs until run().
ZTQVerb::ZTQVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), {"ztq"}, "ZTQ-specific configuration", commandArguments, createOptions (*this), true)
{
}

Verb::OptionList ZTQVerb::createOptions (ZTQVerb& verb)
{
    const auto& ids = getIdentifiers();

    Option auxOut (ids.ZTQAuxOut, "AUX output", "Set the 4-bit AUX output pins (0-15 or 0x0-0xF)", "[=<0-15>]", OptionType::Hex, {"--aux-out", "--auxout"});
    // Upper-case digits are accepted here, so the examples' "0x0F" works.
    auxOut.validate = [] (const juce::String& text)
    { return validateHex (text, auxOutMaximum, true); };
    // Query and apply capture the verb by reference, so the copies of the options that Verb keeps
    // still reach this object.
    auxOut.query = [&verb] (const Option&)
    { return verb.readAuxOut(); };
    auxOut.apply = [&verb] (const Option& o)
    { return verb.setAuxOut (o); };

    // Read-only: there is no validate or apply handler, only a query that prints the input pins.
    Option auxIn (ids.ZTQAuxIn, "AUX input", "Read the 4-bit AUX input pins", {}, OptionType::OnOff, {"--aux-in", "--auxin"});
    auxIn.query = [&verb] (const Option&)
    { return verb.readAuxIn(); };

    Option digital (ids.ZTQDigitalIOMode, "Digital I/O mode", "Set digital I/O mode (spdif or wordclock)", "[=<spdif|wordclock>]", OptionType::Text, {"--digital", "--digital-mode", "--dio"});
    digital.validate = [] (const juce::String& text)
    { return validateMode (text, parseDigitalIOMode, "Invalid digital I/O mode (use 'spdif' or 'wordclock')"); };
    digital.query = [&verb] (const Option&)
    { return verb.readDigitalIOMode(); };
    digital.apply = [&verb] (const Option& o)
    { return verb.setDigitalIOMode (o); };

    Option termination (ids.ZTQWordClockTerminated, "Word clock termination", "Enable or disable word clock termination", "[=<on|off>]", OptionType::Boolean, {"--wordclock-term", "--wc-term", "--termination"});
    termination.validate = validateBoolean;
    termination.query = [&verb] (const Option&)
    { return verb.readSwitch (&Library::ZTQ_getWordClockTerminated, "Word clock termination"); };
    termination.apply = [&verb] (const Option& o)
    { return verb.setSwitch (&Library::ZTQ_setWordClockTerminated, o, "word clock termination"); };

    Option impedance (ids.ZTQImpedanceMode, "Impedance mode", "Enable or disable impedance measurement mode", "[=<on|off>]", OptionType::Boolean, {"--impedance", "--impedance-mode", "--imp"});
    impedance.validate = validateBoolean;
    impedance.query = [&verb] (const Option&)
    { return verb.readSwitch (&Library::ZTQ_getImpedanceMode, "Impedance measurement mode"); };
    impedance.apply = [&verb] (const Option& o)
    { return verb.setSwitch (&Library::ZTQ_setImpedanceMode, o, "impedance measurement mode"); };

    // Has no handlers, so it prints nothing itself. Being an Integer option, a value like "abc"
    // already fails in parseArguments. Its value is read by getChannel, so its place in the table
    // does not change which channel the mode options use.
    Option channel (ids.ZTQChannel, "Channel", "Select the channel number (0-7 for inputs, 0-3 for outputs)", "=<channel>", OptionType::Integer, {"--channel", "--ch"});

    Option inputMode (ids.ZTQAnalogInputMode, "Input mode", "Set analog input mode (loopback or analog)", "[=<loopback|analog>]", OptionType::Text, {"--input-mode", "--in-mode"});
    inputMode.validate = [] (const juce::String& text)
    { return validateMode (text, parseInputMode, "Invalid input mode (use 'loopback' or 'analog')"); };
    inputMode.query = [&verb] (const Option&)
    { return verb.readChannelMode (inputModes); };
    inputMode.apply = [&verb] (const Option& o)
    { return verb.setChannelMode (inputModes, o); };

    Option outputMode (ids.ZTQAnalogOutputMode, "Output mode", "Set analog output mode (line, amp, or headphone)", "[=<line|amp|headphone>]", OptionType::Text, {"--output-mode", "--out-mode"});
    outputMode.validate = [] (const juce::String& text)
    { return validateMode (text, parseOutputMode, "Invalid output mode (use 'line', 'amp', or 'headphone')"); };
    outputMode.query = [&verb] (const Option&)
    { return verb.readChannelMode (outputModes); };
    outputMode.apply = [&verb] (const Option& o)
    { return verb.setChannelMode (outputModes, o); };

    // A query-only option that prints the full report of printStatus.
    Option status (ids.ZTQStatus, "Status", "Show ZTQ device status and serial number", {}, OptionType::OnOff, {"--status", "--info"});
    status.query = [&verb] (const Option&)
    { return verb.printStatus(); };

    // The handlers run in this order, so "--status --aux-out=1" prints the AUX confirmation before
    // the report.
    return {auxOut, auxIn, digital, termination, impedance, channel, inputMode, outputMode, status};
}

// The examples are grouped in pairs: a heading line, then the command line that matches it.
void ZTQVerb::getHelpText() const
{
    const std::pair<const char*, const char*> examples[] = {
        {"  Set AUX output bits to 0x0F (all high):", "    veltocli ztq --aux-out=0x0F"},
        {"  Read AUX input pins:", "    veltocli ztq --aux-in"},
        {"  Set digital I/O mode to S/PDIF:", "    veltocli ztq --digital=spdif"},
        {"  Enable word clock termination:", "    veltocli ztq --wordclock-term=on"},
        {"  Enable impedance measurement mode:", "    veltocli ztq --impedance=on"},
        {"  Set output channel 0 to amplifier mode:", "    veltocli ztq --channel=0 --output-mode=amp"},
        {"  Set input channel 2 to loopback mode:", "    veltocli ztq --channel=2 --input-mode=loopback"},
        {"  Show device status:", "    veltocli ztq --status"},
    };

    printLine ({});
    printLine ("Examples:");
    printLine ({});

    for (size_t i = 0; i < std::size (examples); ++i)
    {
        printLine (examples[i].first);
        printLine (examples[i].second);

        // Prints a blank line between examples, but none after the last.
        if (i + 1 < std::size (examples))
            printLine ({});
    }
}

//==============================================================================
int ZTQVerb::parseDigitalIOMode (const juce::String& text)
{
    // Also accepts "0" and "1", so numbers work as well as words. "S/PDIF" is lower-cased to
    // "s/pdif" and gives 0.
    return parseKeyword (text, {{"spdif", "s/pdif", "0"}, {"wordclock", "wc", "word", "1"}});
}

int ZTQVerb::parseInputMode (const juce::String& text)
{
    return parseKeyword (text, {{"loopback", "loop", "0"}, {"analog", "external", "1"}});
}

int ZTQVerb::parseOutputMode (const juce::String& text)
{
    return parseKeyword (text, {{"line", "0"}, {"amp", "amplifier", "1"}, {"headphone", "hp", "2"}});
}

juce::String ZTQVerb::getDigitalIOModeName (int mode) { return nameOf (mode, {"S/PDIF", "Word Clock"}); }
juce::String ZTQVerb::getInputModeName (int mode) { return nameOf (mode, {"Loopback", "Analog"}); }
juce::String ZTQVerb::getOutputModeName (int mode) { return nameOf (mode, {"Line", "Amplifier", "Headphone"}); }

int ZTQVerb::getChannel() const
{
    const auto* option = findOption (getIdentifiers().ZTQChannel);
    // A --channel that is absent, or given without a value, both mean channel 0.
    return option != nullptr && option->hasValue() ? option->getIntValue() : 0;
}

//==============================================================================
juce::Result ZTQVerb::setAuxOut (const Option& option)
{
    // This only runs for a value that passed validateHex, so it is at most 15. The & 0xff keeps
    // the byte that the export takes.
    const auto value = option.getIntValue();

    if (const auto code = getLibrary().ZTQ_setAuxOut (value & 0xff); code != 0)
        return failureFor (code);

    // Echoes the value that was asked for, not a read-back from the device.
    printLine ("Set AUX output to 0x" + hexByte (value));
    return juce::Result::ok();
}

juce::Result ZTQVerb::readAuxOut()
{
    uint8_t value = 0;

    if (const auto code = getLibrary().ZTQ_getAuxOut (&value); code != 0)
        return failureFor (code);

    printLine ("AUX output: 0x" + hexByte (value));
    return juce::Result::ok();
}

juce::Result ZTQVerb::readAuxIn()
{
    uint8_t value = 0;

    if (const auto code = getLibrary().ZTQ_getAuxIn (&value); code != 0)
        return failureFor (code);

    printLine ("AUX input: 0x" + hexByte (value));
    return juce::Result::ok();
}

juce::Result ZTQVerb::setDigitalIOMode (const Option& option)
{
    // Unknown words have already been rejected by validate, so mode here is 0 or 1.
    const auto mode = parseDigitalIOMode (option.valueText);

    if (const auto code = getLibrary().ZTQ_setDigitalIOMode (mode & 0xff); code != 0)
        return failureFor (code);

    printLine ("Set digital I/O mode to " + getDigitalIOModeName (mode));
    return juce::Result::ok();
}

juce::Result ZTQVerb::readDigitalIOMode()
{
    uint8_t mode = 0;

    if (const auto code = getLibrary().ZTQ_getDigitalIOMode (&mode); code != 0)
        return failureFor (code);

    printLine ("Digital I/O mode: " + getDigitalIOModeName (mode));
    return juce::Result::ok();
}

// set points to a Library member that holds an export's function pointer: .* reads that pointer
// and the call runs it. Any non-zero option value is sent as 1.
juce::Result ZTQVerb::setSwitch (int (*Library::*set) (int), const Option& option, const juce::String& what)
{
    const auto on = option.getIntValue() != 0 ? 1 : 0;

    if (const auto code = (getLibrary().*set) (on); code != 0)
        return failureFor (code);

    printLine (juce::String (on != 0 ? "Enabled " : "Disabled ") + what);
    return juce::Result::ok();
}

juce::Result ZTQVerb::readSwitch (int (*Library::*get) (int*), const juce::String& label)
{
    int on = 0;

    if (const auto code = (getLibrary().*get) (&on); code != 0)
        return failureFor (code);

    printLine (label + ": " + enabledText (on));
    return juce::Result::ok();
}

juce::Result ZTQVerb::setChannelMode (const ChannelModes& modes, const Option& option)
{
    // The range check comes before any library call, so an out-of-range channel never reaches the
    // device. For example, --channel=5 with outputModes fails because 5 > 3.
    const auto channel = getChannel();

    // Compared unsigned, so a negative channel is out of range too.
    if ((unsigned int) channel > modes.lastChannel)
        return juce::Result::fail (modes.applyRangeFailure);

    const auto mode = modes.parse (option.valueText);

    if (const auto code = (getLibrary().*modes.set) (channel, mode); code != 0)
        return failureFor (code);

    // For example, "--channel=0 --output-mode=amp" prints "Set output 0 mode to Amplifier".
    printLine ("Set " + juce::String (modes.word).toLowerCase() + " " + juce::String (channel) + " mode to " + modes.name (mode));
    return juce::Result::ok();
}

juce::Result ZTQVerb::readChannelMode (const ChannelModes& modes)
{
    const auto channel = getChannel();

    // Uses the same range as the apply path, but with the failure text for queries.
    if ((unsigned int) channel > modes.lastChannel)
        return juce::Result::fail (modes.queryRangeFailure);

    int mode = 0;

    if (const auto code = (getLibrary().*modes.get) (channel, &mode); code != 0)
        return failureFor (code);

    printLine (juce::String (modes.word) + " " + juce::String (channel) + " mode: " + modes.name (mode));
    return juce::Result::ok();
}

juce::Result ZTQVerb::printStatus()
{
    auto& api = getLibrary();

    // A line whose read fails is left out and the report goes on; the first such failure
    // is the report's outcome, so a report with a gap never passes for a whole one.
    int firstFailure = 0;
    const auto succeeded = [&firstFailure] (int code)
    {
        if (code != 0 && firstFailure == 0)
            firstFailure = code;

        return code == 0;
    };

    // A failed serial read drops only its own line; the code is still recorded in firstFailure.
    if (uint32_t serial = 0; succeeded (api.ZTQ_getSerialNumber (&serial)))
        printLine ("Serial number: " + juce::String (serial));

    ZTQDeviceStatus status{};

    // Unlike the other reads, this one ends the report at once, because the word clock and
    // amplifier lines need the status it fills.
    if (const auto code = api.ZTQ_getDeviceStatus (&status); code != 0)
        return failureFor (code);

    printLine ("Word clock rate: " + juce::String (status.wordClockRate) + " Hz");

    // Reports the two amplifier entries of the device status in order, numbered 1 and 2.
    for (int i = 0; i < 2; ++i)
        printLine ("Amplifier " + juce::String (i + 1) + ": " + amplifierFlags (status.amplifiers[i]));

    if (uint8_t mode = 0; succeeded (api.ZTQ_getDigitalIOMode (&mode)))
        printLine ("Digital I/O: " + getDigitalIOModeName (mode));

    if (int on = 0; succeeded (api.ZTQ_getWordClockTerminated (&on)))
        printLine ("Word clock termination: " + enabledText (on));

    if (int on = 0; succeeded (api.ZTQ_getImpedanceMode (&on)))
        printLine ("Impedance mode: " + enabledText (on));

    if (uint8_t value = 0; succeeded (api.ZTQ_getAuxOut (&value)))
        printLine ("AUX output: 0x" + hexByte (value));

    if (uint8_t value = 0; succeeded (api.ZTQ_getAuxIn (&value)))
        printLine ("AUX input: 0x" + hexByte (value));

    // If the digital I/O read fails with code 5 and the AUX input read with code 7, every other
    // line still prints and the result is failureFor(5).
    return firstFailure == 0 ? juce::Result::ok() : failureFor (firstFailure);
}

} // namespace velto::cli
