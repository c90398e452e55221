// The texts the program prints around its commands: banner, help list, usage of
// every command (golden files), the first-argument rule, and the binding's
// messages as the program shows them. These runs use a stand-in VeltoAPI that
// reports no unit, so they need neither the real library nor the emulator.
#include "CliTestSupport.h"
#include "cli/Identifiers.h"
#include "cli/Verb.h"

#include <gtest/gtest.h>

using velto::cli::getIdentifiers;
using velto::cli::OptionType;
using velto::cli::Verb;
using velto::test::InstalledProgram;
using velto::test::readGoldenFile;

namespace
{
// Every run the tests make prints this banner first, whether or not it fails.
const std::string banner = "\nVelto QVM Command-Line Interface 5.0.6 (x64)\n\n";

// A minimal command named "table" (alias "t") lets a test print the usage of any option table
// without running the program.
class TableVerb : public Verb
{
public:
    TableVerb (const juce::ArgumentList& commandArguments, OptionList optionTable)
        : Verb (nullptr, {"table", "t"}, "A table of options", commandArguments, std::move (optionTable), false)
    {
    }

    // A fixed marker shows that the help text is printed after the option table.
    void getHelpText() const override { printLine ("(help text)"); }
};

// Every option shares the Input identifier and the name "name", so only alias, hint, description
// and hidden can change the layout.
Verb::Option makeOption (const char* alias, const char* hint, const char* description, bool hidden = false)
{
    Verb::Option option (getIdentifiers().Input, "name", description, hint, OptionType::Text, {alias});
    option.hidden = hidden;
    return option;
}

std::string usageOf (Verb::OptionList options)
{
    // Argument zero is the program name, which the usage line prints before "table".
    const juce::ArgumentList arguments ("veltocli", juce::StringArray ("table"));
    TableVerb verb (arguments, std::move (options));
    // Collects what printUsage writes to standard output, for comparison as one string.
    return velto::test::captureStandardOutput ([&]
                                               { verb.printUsage(); });
}

/** Runs the installed program with the complete stand-in and expects a clean run. */
void expectOutput (const std::vector<std::string>& arguments, const std::string& expected, int exitStatus = 0)
{
    // Static, so one installed program serves every call in this file.
    static const InstalledProgram program (VELTO_STUB_API_COMPLETE);
    const auto outcome = program.run (arguments);
    EXPECT_EQ (outcome.standardOutput, expected);
    EXPECT_EQ (outcome.standardError, "");
    EXPECT_EQ (outcome.exitStatus, exitStatus);
}
} // namespace

TEST (Usage, ColumnsFollowTheWidestVisibleOption)
{
    // The first column is as wide as "--clock=<internal|usb>" (22 characters). The hidden option's
    // longer hint neither widens the column nor appears in the usage line.
    EXPECT_EQ (usageOf ({makeOption ("--clock", "=<internal|usb>", "Set the audio clock source"),
                         makeOption ("--secret", "=<a-very-long-hint-that-is-hidden>", "Hidden", true),
                         makeOption ("--wasapi", "=<on|off>", "Enable or disable WASAPI")}),
               "table command: A table of options\n"
               "\n"
               "veltocli table [--clock=<internal|usb>] [--wasapi=<on|off>]\n"
               "\n"
               "Option                  Description\n"
               "----------------------  -----------\n"
               "--clock=<internal|usb>  Set the audio clock source\n"
               "--wasapi=<on|off>       Enable or disable WASAPI\n"
               "(help text)\n");
}

TEST (Usage, AllHiddenOptionsGiveAnEmptyTableWithoutTheExtraLine)
{
    // With every option hidden there are no rows, and the header's zero-width column joins
    // "Option" straight onto "Description".
    EXPECT_EQ (usageOf ({makeOption ("--a", "", "A", true)}),
               "table command: A table of options\n\nveltocli table\n\nOptionDescription\n------  -----------\n(help text)\n");
}

TEST (Usage, LongUsageLinesWrapBeforeEightyCharacters)
{
    Verb::OptionList options;

    // The five bracketed items are too wide for one line, so the usage line must wrap.
    for (auto alias : {"--first-option", "--second-option", "--third-option", "--fourth-option", "--fifth-option"})
        options.push_back (makeOption (alias, "=<value>", "d"));

    // 65 + 1 + 23 would reach 89: the third item starts a new line with three spaces.
    const auto text = usageOf (options);
    // The items after the break keep packing onto the continuation line, so the three remaining
    // items share one line.
    EXPECT_NE (text.find ("\nveltocli table [--first-option=<value>] [--second-option=<value>]\n"
                          "   [--third-option=<value>] [--fourth-option=<value>] [--fifth-option=<value>]\n\n"),
               std::string::npos)
        << text;
}

TEST (Usage, HelpListAnswersNoCommandAnUnknownWordAndHelp)
{
    const auto list = banner + readGoldenFile ("help.txt");
    // Command words are matched by case here: "Mic" as the first word is unknown and gives the
    // help list. After "help", "MIC" finds the mic usage in the next test.
    expectOutput ({}, list);
    expectOutput ({"help"}, list);
    expectOutput ({"Mic"}, list);
    expectOutput ({"/?"}, list);
}

TEST (Usage, EveryCommandPrintsItsUsageThroughHelpAndAlone)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* golden;
    };

    // A topic after "help" is matched without regard to case, a command word with no options
    // prints its usage, "microphone" is an alias of mic, and an unknown word before "device" still
    // leads to the device usage.
    for (const auto& c : {Case{{"help", "mic"}, "usage-mic.txt"},
                          Case{{"help", "MIC"}, "usage-mic.txt"},
                          Case{{"mic"}, "usage-mic.txt"},
                          Case{{"microphone"}, "usage-mic.txt"},
                          Case{{"help", "device"}, "usage-device.txt"},
                          Case{{"device"}, "usage-device.txt"},
                          Case{{"xyz", "device"}, "usage-device.txt"},
                          Case{{"help", "ztq"}, "usage-ztq.txt"},
                          Case{{"help", "help"}, "usage-help.txt"},
                          Case{{"help", "?"}, "usage-help.txt"}})
        expectOutput (c.arguments, banner + readGoldenFile (c.golden));
}

TEST (Usage, HelpFindsCommandsThroughTheirLowerCaseAliases)
{
    static const InstalledProgram program (VELTO_STUB_API_COMPLETE);

    // A topic name, a bare alias and the command word all lead to the combo usage; rfind at 0
    // checks only how the output starts.
    for (const auto& words : std::vector<std::vector<std::string>>{{"help", "QVM-C"}, {"C"}, {"combo"}})
        EXPECT_EQ (program.run (words).standardOutput.rfind (banner + "combo command: Configure an QVM-C module\n", 0), 0u);

    EXPECT_EQ (program.run ({"help", "TDM"}).standardOutput.rfind (banner + "tdm command: Configure an QVM-T module\n", 0), 0u);
}

TEST (Usage, UnknownHelpTopic)
{
    // An unknown topic gives one line and status 0, not the help list.
    expectOutput ({"help", "xyz"}, banner + "Unrecognized command 'xyz'\n");
}

TEST (Usage, AnOptionFirstListsTheCommandWords)
{
    // An option in first place always gives status 252, even when a command word follows it.
    const auto expected = banner + "The first argument needs to be one of the following commands: "
                                   "help, config, mic, tdm, combo, headphone, device, or ztq\n";
    expectOutput ({"-?"}, expected, 252);
    expectOutput ({"--help"}, expected, 252);
    expectOutput ({"--clock=usb", "device"}, expected, 252);
}

TEST (Usage, WithoutAUnitCommandsStopBeforeParsing)
{
    // Status 1 and the same line appear for a bare --clock, a wrongly cased --Clock and bare
    // flags, so the unit check comes before options are parsed.
    const auto expected = banner + "Velto USB device not detected\n";
    expectOutput ({"device", "--clock"}, expected, 1);
    expectOutput ({"device", "--Clock=usb"}, expected, 1);
    expectOutput ({"mic", "--gain"}, expected, 1);
    expectOutput ({"ztq", "--status"}, expected, 1);
}

TEST (Usage, BindingFailuresEndTheProgramWithStatusOne)
{
    const InstalledProgram old (VELTO_STUB_API_OLD);
    const auto outcome = old.run ({"help"});
    // Even "help" fails with status 1: the library is checked before any command runs. The message
    // names the library's path in the install folder.
    EXPECT_EQ (outcome.standardOutput, banner + old.getFolder() + "/libVeltoAPI.so (version 327685) is out of date\n");
    EXPECT_EQ (outcome.standardError, "");
    EXPECT_EQ (outcome.exitStatus, 1);

    const InstalledProgram missing (VELTO_STUB_API_MISSING);
    // With no arguments, a missing entry point replaces the help list with a message naming the
    // first missing function.
    EXPECT_EQ (missing.run ({}).standardOutput,
               banner + "Library " + missing.getFolder() + "/libVeltoAPI.so missing function ZTQ_setAnalogOutputMode\n");
}
