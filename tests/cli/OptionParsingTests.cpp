// Option parsing of the command framework: pure functions over an argument list
// and an option table, checked without any library or unit.
#include "cli/Identifiers.h"
#include "cli/Verb.h"

#include <gtest/gtest.h>

using velto::cli::getIdentifiers;
using velto::cli::OptionType;
using velto::cli::Verb;

namespace
{
// "veltocli" is the program name, so the words list holds only the arguments, and "device" in the
// tests plays the command word.
juce::ArgumentList makeArguments (juce::StringArray words)
{
    return juce::ArgumentList ("veltocli", words);
}

// Name, description and value hint are fixed because the tests vary only the identifier, type and
// aliases.
Verb::Option makeOption (const juce::Identifier& id, OptionType type, juce::StringArray aliases)
{
    return Verb::Option (id, "name", "description", "=<x>", type, std::move (aliases));
}

Verb::OptionList makeTable()
{
    const auto& ids = getIdentifiers();
    // Tests index this table by position: 0 clock (text), 1 address (hex), 2 module (integer), 3
    // wasapi (boolean), 4 volts (double), 5 aux-in (on/off).
    return {makeOption (ids.ClockSource, OptionType::Text, {"--clock", "--clock-source", "audio-clock"}),
            makeOption (ids.I2CAddress, OptionType::Hex, {"--address"}),
            makeOption (ids.I2CModuleSelect, OptionType::Integer, {"--module"}),
            makeOption (ids.WASAPIEnabled, OptionType::Boolean, {"--wasapi"}),
            makeOption (ids.TARGET_MILLIVOLTS, OptionType::Double, {"--volts"}),
            makeOption (ids.ZTQAuxIn, OptionType::OnOff, {"--aux-in"})};
}
} // namespace

TEST (OptionParsing, MatchesAliasesExactlyUpToTheFirstEquals)
{
    const auto option = makeOption (getIdentifiers().ClockSource, OptionType::Text, {"--clock", "audio-clock"});

    struct Case
    {
        const char* argument;
        bool matches;
    };

    // Matching is case-sensitive and the whole alias must end at '=' or at the end of the
    // argument, so "--clocks" fails; "--clock-source" fails because this option does not list that
    // alias.
    for (const auto& c : {Case{"--clock=usb", true},
                          Case{"--clock", true},
                          Case{"--clock=", true},
                          Case{"--audio-clock=tdm", true}, // an alias without dashes gets them
                          Case{"-clock", false},
                          Case{"clock", false},
                          Case{"--CLOCK", false},
                          Case{"--clocks", false},
                          Case{"--clock-source", false}})
        EXPECT_EQ (option.matches (c.argument), c.matches) << c.argument;
}

TEST (OptionParsing, ValueTextIsEverythingAfterTheFirstEquals)
{
    struct Case
    {
        const char* argument;
        const char* valueText;
        bool hasValue;
    };

    for (const auto& c : {Case{"--clock=usb", "usb", true},
                          Case{"--clock=a=b", "a=b", true},
                          Case{"--clock=", "", false},
                          Case{"--clock", "", false}})
    {
        // Each case needs a fresh table because parseArguments writes present, valueText and value
        // into the table entries.
        auto table = makeTable();
        const auto arguments = makeArguments ({"device", c.argument});
        // The command word "device" is not in the table, yet no unknown-argument error comes back,
        // so the first word is not parsed as an option.
        ASSERT_TRUE (Verb::parseArguments (arguments, table).wasOk()) << c.argument;
        EXPECT_TRUE (table[0].present);
        EXPECT_EQ (table[0].valueText, juce::String (c.valueText)) << c.argument;
        // "--clock=" marks the option present with empty text, and empty text counts as no value.
        EXPECT_EQ (table[0].hasValue(), c.hasValue) << c.argument;
    }
}

TEST (OptionParsing, ConvertsValuesByType)
{
    struct Case
    {
        const char* argument;
        int option;
        juce::var value;
        const char* valueText;
    };

    // Only a lower-case "0x" is removed from the stored text, but the number is still 255 with
    // "0X"; "z-1" giving 1 shows that characters which are not hex digits are skipped.
    for (const auto& c : {Case{"--address=0xff", 1, 255, "ff"},
                          Case{"--address=0XFF", 1, 255, "0XFF"}, // only a lower-case prefix is dropped
                          Case{"--address=1ff", 1, 511, "1ff"},
                          Case{"--address=z-1", 1, 1, "z-1"},
                          Case{"--module=12", 2, 12, "12"},
                          Case{"--module= -3x", 2, -3, " -3x"},
                          Case{"--wasapi=ON", 3, true, "ON"},
                          Case{"--wasapi=0", 3, false, "0"},
                          Case{"--volts=2.5V", 4, 2.5, "2.5V"},
                          Case{"--aux-in=x", 5, "x", "x"}})
    {
        auto table = makeTable();
        ASSERT_TRUE (Verb::parseArguments (makeArguments ({"device", c.argument}), table).wasOk()) << c.argument;
        const auto& option = table[(size_t) c.option];
        EXPECT_EQ (option.valueText, juce::String (c.valueText)) << c.argument;
        // equalsWithSameType also checks the variant type, so the hex option must give an int 255,
        // not a double or the text "255".
        EXPECT_TRUE (option.value.equalsWithSameType (c.value)) << c.argument << " gave " << option.value.toString();
    }
}

TEST (OptionParsing, RefusesUnknownArgumentsAndNonBooleanWords)
{
    struct Case
    {
        const char* argument;
        const char* failure;
    };

    // Integer text with no digit after its optional space and sign is refused, unlike " -3x"
    // above, so " x1" fails.
    for (const auto& c : {Case{"--Clock=usb", "Unknown command line argument '--Clock=usb'"},
                          Case{"clock", "Unknown command line argument 'clock'"},
                          Case{"--wasapi=maybe", "Invalid boolean parameter"},
                          // An integer without digits would be sent as 0.
                          Case{"--module=abc", "Invalid value abc"},
                          Case{"--module=-", "Invalid value -"},
                          Case{"--module= x1", "Invalid value  x1"}})
    {
        auto table = makeTable();
        EXPECT_EQ (Verb::parseArguments (makeArguments ({"device", c.argument}), table).getErrorMessage(),
                   juce::String (c.failure));
    }
}

TEST (OptionParsing, ALaterAliasOfTheSameOptionWins)
{
    auto table = makeTable();
    // Two different aliases of one option are not duplicates, and the later argument overwrites
    // the earlier value.
    ASSERT_TRUE (Verb::parseArguments (makeArguments ({"device", "--clock-source=usb", "--clock=internal"}), table).wasOk());
    EXPECT_EQ (table[0].valueText, "internal");

    auto queried = makeTable();
    // A later bare alias clears the value that an earlier alias set.
    ASSERT_TRUE (Verb::parseArguments (makeArguments ({"device", "--clock-source=usb", "--clock"}), queried).wasOk());
    EXPECT_FALSE (queried[0].hasValue());
}

TEST (OptionParsing, FindsDuplicatesIgnoringCaseAndNamesTheEarlierOne)
{
    struct Case
    {
        juce::StringArray words;
        const char* failure;
    };

    // Names are compared case-insensitively up to the first '=', and the earlier argument is
    // reported in full; in "--b --a --c --a --b" the '--b' pair is reported because its first
    // member comes before the first '--a'.
    for (const auto& c : {Case{{"device", "--clock=usb", "--CLOCK=usb"}, "Duplicate option found: '--clock=usb'"},
                          Case{{"device", "--x", "--wasapi", "--x=1"}, "Duplicate option found: '--x'"},
                          Case{{"device", "--clock-source=usb", "--clock=internal"}, ""},
                          Case{{"device", "--b", "--a", "--c", "--a", "--b"}, "Duplicate option found: '--b'"},
                          Case{{"device", "device"}, ""}}) // the command word itself is not compared
        EXPECT_EQ (Verb::checkDuplicates (makeArguments (c.words)).getErrorMessage(), juce::String (c.failure));

    // A long command line is checked as a whole (comparing every pair took about a minute).
    juce::StringArray many{"device"};

    for (int i = 0; i < 20000; ++i)
        many.add ("--option" + juce::String (i) + "=1");

    // The upper-case repeat of the last option must be matched back to the lower-case earlier
    // argument, which is the one named in the message.
    many.add ("--OPTION19999=2");
    EXPECT_EQ (Verb::checkDuplicates (makeArguments (many)).getErrorMessage(), "Duplicate option found: '--option19999=1'");
}

TEST (OptionParsing, BooleanWords)
{
    for (auto word : {"yes", "on", "1", "true", "ON", "Yes", "TRUE"})
    {
        int value = -1;
        // Matching ignores case, and the result is written to the out parameter as 1 or 0.
        EXPECT_TRUE (Verb::parseBoolean (word, value).wasOk()) << word;
        EXPECT_EQ (value, 1) << word;
    }

    for (auto word : {"no", "off", "0", "false", "Off"})
    {
        int value = -1;
        EXPECT_TRUE (Verb::parseBoolean (word, value).wasOk()) << word;
        EXPECT_EQ (value, 0) << word;
    }

    // Partial words such as "o" and numbers other than 0 and 1 are refused, and so is empty text.
    for (auto word : {"", "2", "enable", "o"})
        EXPECT_EQ (Verb::validateBoolean (word).getErrorMessage(), "Invalid boolean parameter") << word;
}

TEST (OptionParsing, HexadecimalValidation)
{
    struct Case
    {
        const char* text;
        int maximum;
        const char* failure;
    };

    // The maximum is inclusive and empty text passes; only lower-case digits are allowed, so "0F"
    // and a "0x" prefix fail, and values wider than 32 bits fail instead of wrapping.
    for (const auto& c : {Case{"f", 15, ""},
                          Case{"", 15, ""},
                          Case{"0f", 15, ""},
                          Case{"10", 15, "Invalid value 10"},
                          Case{"0F", 15, "Invalid hexadecimal value 0F"},
                          Case{"0x0F", 15, "Invalid hexadecimal value 0x0F"},
                          Case{"ffffffff", 15, "Invalid value ffffffff"}, // no wrap into a negative number
                          Case{"1ffffffff0", 0x7fffffff, "Invalid value 1ffffffff0"}})
        EXPECT_EQ (Verb::validateHex (c.text, c.maximum).getErrorMessage(), juce::String (c.failure)) << c.text;
}

TEST (OptionParsing, DisplayTextsByType)
{
    EXPECT_EQ (Verb::formatValue (255, OptionType::Hex), "ff");
    EXPECT_EQ (Verb::formatValue (255, OptionType::Integer), "255");
    // A whole double is shown without a fractional part.
    EXPECT_EQ (Verb::formatValue (-3, OptionType::Double), "-3");
    // Any non-zero value shows as "on", so 2 counts as on.
    EXPECT_EQ (Verb::formatValue (2, OptionType::OnOff), "on");
    EXPECT_EQ (Verb::formatValue (0, OptionType::OnOff), "off");
    EXPECT_EQ (Verb::formatValue (1, OptionType::Boolean), "enabled");
    EXPECT_EQ (Verb::formatValue (0, OptionType::Boolean), "disabled");
    EXPECT_EQ (Verb::formatValue (7, OptionType::Text), "7");
    // An option type outside the enumeration falls back to plain decimal text.
    EXPECT_EQ (Verb::formatValue (7, static_cast<OptionType> (42)), "7");
}

TEST (OptionParsing, SlotCodes)
{
    // Only "1" and "2" name a slot, and every other text gives noSlotCode, which slotIndex maps to
    // -1.
    EXPECT_EQ (Verb::parseSlot ("1"), Verb::slot1Code);
    EXPECT_EQ (Verb::parseSlot ("2"), Verb::slot2Code);
    EXPECT_EQ (Verb::parseSlot ("3"), Verb::noSlotCode);
    EXPECT_EQ (Verb::parseSlot ("x"), Verb::noSlotCode);
    EXPECT_EQ (Verb::slotIndex (Verb::slot1Code), 0);
    EXPECT_EQ (Verb::slotIndex (Verb::slot2Code), 1);
    EXPECT_EQ (Verb::slotIndex (Verb::noSlotCode), -1);
    EXPECT_EQ (Verb::slotName (Verb::slot2Code), "slot 2");
    EXPECT_EQ (Verb::slotName (5), "unknown slot");
    EXPECT_TRUE (Verb::checkSlot (Verb::slot1Code).wasOk());
    EXPECT_EQ (Verb::checkSlot (Verb::noSlotCode).getErrorMessage(), "Please specify module slot 1 or 2");
}

TEST (OptionParsing, ResultCodeTextsAndUnknownCodesStillFail)
{
    // The library's result codes -1 to -13, each with the text that errorText and failureFor both
    // return.
    const std::pair<int, const char*> texts[] = {
        {-1, "QVM library not initialized"},
        {-2, "Invalid input channel"},
        {-3, "Invalid output channel"},
        {-4, "Invalid API parameter"},
        {-5, "Invalid parameter buffer size"},
        {-6, "QVM not found"},
        {-7, "USB command failed"},
        {-8, "Invalid module slot specified"},
        {-9, "Not supported for this QVM"},
        {-10, "No TEDS device detected"},
        {-11, "Invalid value"},
        {-12, "Missing parameter"},
        {-13, "Timed out"},
    };

    for (const auto& [code, text] : texts)
    {
        EXPECT_EQ (Verb::errorText (code), text) << code;
        EXPECT_EQ (Verb::failureFor (code).getErrorMessage(), text) << code;
    }

    // Codes outside -1 to -13, including 0 and positive values, have no text.
    EXPECT_EQ (Verb::errorText (-14), "");
    EXPECT_EQ (Verb::errorText (0), "");
    EXPECT_EQ (Verb::errorText (1), "");

    // An unlisted code still produces a failure, with the number in its message, so it is never
    // taken for success.
    const auto unknown = Verb::failureFor (-14);
    EXPECT_TRUE (unknown.failed());
    EXPECT_TRUE (unknown.getErrorMessage().contains ("-14"));
}

TEST (OptionParsing, ResolvesFilesAgainstTheCurrentFolder)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    // Relative names resolve against the current folder, and an extension argument replaces an
    // existing extension (x.xml becomes x.qvmsession) or adds one.
    EXPECT_EQ (Verb::resolveFile ("teds.csv", {}), here.getChildFile ("teds.csv"));
    EXPECT_EQ (Verb::resolveFile ("/tmp/x.xml", "qvmsession"), juce::File ("/tmp/x.qvmsession"));
    EXPECT_EQ (Verb::resolveFile ("configuration", "qvmsession"), here.getChildFile ("configuration.qvmsession"));
}

TEST (Identifiers, OneTableWithTheFileSpellings)
{
    const auto& ids = getIdentifiers();
    // The same table object comes back on every call, and each identifier's text is exactly its
    // member name.
    EXPECT_EQ (&ids, &getIdentifiers());
    EXPECT_EQ (ids.DC5V_POWER_ENABLED, juce::Identifier ("DC5V_POWER_ENABLED"));
    EXPECT_EQ (ids.BitsPerFrame.toString(), "BitsPerFrame");
    EXPECT_EQ (ids.VeltoQVMSession.toString(), "VeltoQVMSession");
    EXPECT_EQ (ids.ZTQStatus.toString(), "ZTQStatus");
}
