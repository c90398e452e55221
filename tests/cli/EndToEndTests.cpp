// End-to-end runs of the real veltocli against the real VeltoAPI and the emulating
// driver, each test with a fresh emulated unit: standard output line by line,
// standard error empty, the exit status, and the requests the unit received.
// Skipped while VeltoAPI or the emulating driver is not built.
#include "CliTestSupport.h"
#include "driver/EmulatorControl.h"
#include "platform/BroadcastBus.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sstream>

using velto::emu::RequestRecord;
using velto::emu::ScopedEmulatorFolder;
using velto::test::ProcessOutcome;
using velto::test::runProcess;
using velto::test::TempFolder;

namespace
{
using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The folder holding the built program; the libraries the suite needs are looked for beside it.
const std::string binFolder = juce::File (VELTO_CLI_PROGRAM).getParentDirectory().getFullPathName().toStdString();

bool isSuiteBuilt()
{
    // Both libraries must exist as files; if either is missing, SetUp skips every test.
    return juce::File (binFolder + "/libVeltoAPI.so").existsAsFile()
           && juce::File (binFolder + "/libveltoqvmapi_x64.so").existsAsFile();
}

std::string readFile (const std::string& path)
{
    // Reads in binary mode, so CR LF line ends are kept exactly as written; the TEDS export checks
    // depend on that.
    std::ifstream in (path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

/** A fresh emulated unit of the profile for each test, and a private working folder. */
class EndToEnd : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from SetUp and skips the test body, so no emulator folder is made when
    // the libraries are absent.
    void SetUp() override
    {
        if (!isSuiteBuilt())
            GTEST_SKIP() << "libVeltoAPI.so or the emulating driver is not built yet";

        // The profile comes from the virtual profileName, so a subclass such as ZTQEndToEnd gets
        // its own kind of unit without writing its own SetUp.
        useProfiles ({profileName()});
    }

    virtual std::string profileName() const { return "default"; }

    void useProfiles (const std::vector<std::string>& profiles)
    {
        // The old folder is destroyed before the new one is made, so two emulated units never
        // exist at once; an empty profile list gives the unit-less setup the first test relies on.
        emulatorFolder.reset();
        emulatorFolder = std::make_unique<ScopedEmulatorFolder> (profiles);
    }

    // Valid only after SetUp or useProfiles has made the emulator folder.
    velto::emu::Emulator& emulator() { return emulatorFolder->emulator(); }

    ProcessOutcome veltocli (const std::vector<std::string>& arguments)
    {
        // Starts from the emulator folder's environment, which points the program at this test's
        // emulator and runtime folder, and adds the sanitizer options on top.
        auto environment = emulatorFolder->getProgramEnvironment();
        environment["ASAN_OPTIONS"] = childSanitizerOptions();
        return runProcess (VELTO_CLI_PROGRAM, arguments, environment, work.getPath());
    }

    /** VeltoAPI keeps its logger for the life of the process on purpose; once the program
        unloads the library, the leak checker of a sanitizer build takes that for a leak.
        The program's own code is leak-checked by the runs against the stand-in library.
    */
    static std::string childSanitizerOptions()
    {
        const char* inherited = std::getenv ("ASAN_OPTIONS");
        // Appending keeps whatever options the test run already has; with none set the value is
        // just ":detect_leaks=0", and with "halt_on_error=1" it becomes
        // "halt_on_error=1:detect_leaks=0".
        return std::string (inherited != nullptr ? inherited : "") + ":detect_leaks=0";
    }

    /** Runs the program; expects the banner, then exactly these lines, a clean stderr and the status. */
    void expectLines (const std::vector<std::string>& arguments, const Lines& expected, int exitStatus = 0)
    {
        const auto outcome = veltocli (arguments);
        auto lines = outcome.lines();
        // Every run prints an empty line, the banner and another empty line before its own output;
        // the first three lines are compared with this and the rest with the expected lines.
        const Lines banner{"", "Velto QVM Command-Line Interface 5.0.6 (x64)", ""};

        // ASSERT returns from this helper when the output is too short, so the slices below never
        // read past the end.
        ASSERT_GE (lines.size(), banner.size()) << outcome.standardOutput;
        EXPECT_EQ (Lines (lines.begin(), lines.begin() + 3), banner);
        // The arguments are printed so that a failure inside a loop of cases names the run that
        // failed.
        EXPECT_EQ (Lines (lines.begin() + 3, lines.end()), expected) << "arguments: " << juce::StringArray (toJuce (arguments)).joinIntoString (" ");
        EXPECT_EQ (outcome.standardError, "");
        EXPECT_EQ (outcome.exitStatus, exitStatus) << outcome.standardOutput;
    }

    /** The SET requests to one control since the log was last cleared. */
    std::vector<Bytes> setsTo (uint8_t entity, uint8_t selector, int channel = -1)
    {
        std::vector<Bytes> sent;

        // Only SET records count; reads in the log are ignored. A negative channel matches every
        // channel, so setsTo (entity, selector) gathers the control's writes on all channels, in
        // log order.
        for (const auto& record : emulator().requestLog())
            if (record.isSet && record.entity == entity && record.selector == selector && (channel < 0 || record.channel == channel))
                sent.push_back (record.bytes);

        return sent;
    }

    // Converts the arguments so they can be joined into the failure message of expectLines.
    static juce::StringArray toJuce (const std::vector<std::string>& words)
    {
        juce::StringArray result;

        for (const auto& word : words)
            result.add (word);

        return result;
    }

    // Held by pointer so useProfiles can replace the emulated unit in the middle of a test.
    std::unique_ptr<ScopedEmulatorFolder> emulatorFolder;
    // Working folder of each run; relative paths in arguments, such as --teds=out.JSON, land here.
    TempFolder work;
};

class ZTQEndToEnd : public EndToEnd
{
protected:
    std::string profileName() const override { return "ztq"; }
};

// Entity and selector numbers that setsTo filters the request log on.
constexpr uint8_t unitEntity = 161, ztqEntity = 176;
constexpr uint8_t micGainSelector = 130;
} // namespace

//==============================================================================
TEST_F (EndToEnd, WithoutAUnitOnlyTheUsageWorks)
{
    // With no unit, commands that need one fail with status 1, even with an unknown option, while
    // the bare device command still prints its usage and succeeds.
    useProfiles ({});
    expectLines ({"mic", "--gain"}, {"Velto USB device not detected"}, 1);
    expectLines ({"device", "--nonsense"}, {"Velto USB device not detected"}, 1);

    const auto usage = veltocli ({"device"});
    EXPECT_EQ (usage.exitStatus, 0);
    EXPECT_NE (usage.standardOutput.find ("device command: Device-level configuration"), std::string::npos);
}

TEST_F (EndToEnd, AChangeIsAnnouncedOnTheTestsOwnBus)
{
    // The program runs with this test's runtime folder, so its announcement reaches no
    // control panel of the user's session.
    velto::BroadcastReceiver bus (emulatorFolder->getRuntimePath() + "/velto");
    ASSERT_TRUE (bus.isOpen()) << bus.getError();

    expectLines ({"mic", "--gain=20"}, {"Set MIC1 gain to 20 dB"});
    std::string text;
    // The receive has a time bound, so a missing announcement fails the test instead of hanging
    // it.
    EXPECT_TRUE (bus.receive (text, 10000));
    EXPECT_EQ (text, "Velto QVM control change");
}

TEST_F (EndToEnd, FrameworkFailuresEndWithStatusOne)
{
    // Repeats are found regardless of case, so --CLOCK counts as a second --clock, but recognition
    // is exact, so --Clock alone is unknown.
    expectLines ({"device", "--clock=usb", "--CLOCK=usb"}, {"Duplicate option found: '--clock=usb'"}, 1);
    expectLines ({"device", "--Clock=usb"}, {"Unknown command line argument '--Clock=usb'"}, 1);
    expectLines ({"device", "--wasapi=maybe"}, {"Invalid boolean parameter"}, 1);
}

//==============================================================================
TEST_F (EndToEnd, DeviceClockCalibrationAndWASAPI)
{
    // The runs build on one another: the USB clock set next is what --clock-source reads back, and
    // the clock value itself is case-sensitive.
    expectLines ({"device", "--clock"}, {"Clock source is set to internal clock"});
    expectLines ({"device", "--clock=usb"}, {"Set clock to USB"});
    expectLines ({"device", "--clock-source"}, {"Clock source is set to USB clock"});
    expectLines ({"device", "--clock=USB"}, {"Invalid clock type"}, 1);
    // Several options in one run print one line each, in the order shown.
    expectLines ({"device", "--clock=internal", "--cal=on", "--wasapi=off"},
                 {"Set clock to internal", "Enabled calibration signal for device", "Disabled WASAPI"});
    expectLines ({"device", "--wasapi", "--calibration"}, {"Calibration signal for device is enabled", "WASAPI is disabled"});
    expectLines ({"device", "--windows-audio=yes"}, {"Enabled WASAPI"});
    expectLines ({"device", "--address-size=3"}, {"Invalid I2C address size"}, 1);
}

TEST_F (ZTQEndToEnd, DeviceI2CWritesVerifiesAndReadsTheSameModule)
{
    // Clearing the log first makes setsTo see only the requests of the next run.
    emulator().clearRequestLog();
    expectLines ({"device", "--module=1", "--address=50", "--register16=1234", "--value=1ff"},
                 {"I2C write module:1 address: 50 command: 1234 value:ff", "I2C verify: ff"});

    // The write and the verify each send the same address request, hence two identical records;
    // the written value is 0xff because only the low byte of 1ff is kept, as the confirmation line
    // shows.
    EXPECT_EQ (setsTo (ztqEntity, 16), (std::vector<Bytes>{{0x50, 0, 0x34, 0x12, 2, 0}, {0x50, 0, 0x34, 0x12, 2, 0}}));
    EXPECT_EQ (setsTo (ztqEntity, 17, 1), (std::vector<Bytes>{{0xff}}));

    // Without --value the same module and address are read back, giving the value just written.
    expectLines ({"device", "--module=1", "--address=0x50", "--register16=0x1234"}, {"I2C read module:1 address:50 register:1234 value:ff"});

    // Without a module select the request goes to select -1: the unit's own bus.
    expectLines ({"i2c", "--address=0x50", "--register=0x10"}, {"I2C read module:-1 address:50 register:10 value:ff"});

    emulator().clearRequestLog();
    // A register without an address does nothing: no output, status 0 and no address request.
    expectLines ({"device", "--register=10"}, {});
    EXPECT_TRUE (setsTo (ztqEntity, 16).empty());
}

//==============================================================================
TEST_F (EndToEnd, MicGainInDecibelsAndFactorsBecomesGainCodes)
{
    struct Case
    {
        const char* gain;
        const char* confirmation;
        uint8_t code;
    };

    // Decibels and factors share the same codes: 10 is taken as the factor 10x and confirmed as 20
    // dB, 100 as 100x and 40 dB, and 0 as 0 dB with code 1.
    for (const auto& c : {Case{"--gain=40", "Set MIC1 gain to 40 dB", 100},
                          Case{"--gain=10", "Set MIC1 gain to 20 dB", 10},
                          Case{"--gain=100", "Set MIC1 gain to 40 dB", 100},
                          Case{"--gain=0", "Set MIC1 gain to 0 dB", 1}})
    {
        emulator().clearRequestLog();
        expectLines ({"mic", "--input=1", c.gain}, {c.confirmation});
        // Input 1 is written on channel 0; the channel is the input number minus one.
        EXPECT_EQ (setsTo (unitEntity, micGainSelector, 0), (std::vector<Bytes>{{c.code}})) << c.gain;
    }

    emulator().clearRequestLog();
    // A refused value sends nothing on any channel.
    expectLines ({"mic", "--gain=30"}, {"Invalid gain value: 30 (QVM supports 0, 20, 40 dB or 1x, 10x, 100x)"}, 1);
    EXPECT_TRUE (setsTo (unitEntity, micGainSelector).empty());

    expectLines ({"mic", "--gain=20"}, {"Set MIC1 gain to 20 dB"});
    expectLines ({"mic", "--gain"}, {"MIC1 gain is 20 dB"});

    // A code that matches no known gain is printed as its factor, with the decibels unknown.
    emulator().setControlValue (1, unitEntity, micGainSelector, 0, {5});
    expectLines ({"mic", "--gain"}, {"MIC1 gain is 5x (unknown dB)"});
}

TEST_F (EndToEnd, MicOptionsRunInTableOrder)
{
    // Output follows the option table's order, not the order of the arguments: --ccp runs before
    // --gain although it comes later, and --input applies to both.
    expectLines ({"mic", "--gain=20", "--input=2", "--ccp=on"}, {"Enabled constant current power for MIC2", "Set MIC2 gain to 20 dB"});
    expectLines ({"mic", "--in=2", "--cal=on", "--iepe"},
                 {"Constant current power for MIC2 is enabled", "Enabled calibration signal for MIC2"});
    // With --slot=1 the second input is still MIC2, and a read option shows the state a setting
    // left behind.
    expectLines ({"mic", "--slot=1", "--input=2", "--calibrate", "--power=off"},
                 {"Disabled constant current power for MIC2", "Calibration signal for MIC2 is enabled"});
}

TEST_F (EndToEnd, MicSettingsSendTheirBytes)
{
    struct Case
    {
        std::vector<std::string> arguments;
        uint8_t entity, selector, channel;
        Bytes bytes;
    };

    // On the ZTQ unit the calibration switch lives on the ZTQ entity, again on the channel one
    // below the input number.
    for (const auto& c : {Case{{"mic", "--input=2", "--ccp=on"}, unitEntity, 131, 1, {1}},
                          Case{{"mic", "--input=2", "--ccp=off"}, unitEntity, 131, 1, {0}},
                          Case{{"mic", "--input=3", "--cal=yes"}, ztqEntity, 50, 2, {1}}})
    {
        emulator().clearRequestLog();
        ASSERT_EQ (veltocli (c.arguments).exitStatus, 0);
        EXPECT_EQ (setsTo (c.entity, c.selector, c.channel), (std::vector<Bytes>{c.bytes})) << c.arguments.back();
    }
}

TEST_F (EndToEnd, MicRefusesSlotsAndInputsThatNameNoInput)
{
    // Only slots 1 and 2 exist, slot 2 of the default unit has no analog module, and a bare --slot
    // counts as an invalid slot even when an input is given.
    expectLines ({"mic", "--slot=3", "--gain"}, {"Please specify module slot 1 or 2"}, 1);
    expectLines ({"mic", "--slot=2", "--gain"}, {"Analog module not detected for slot 2"}, 1);
    expectLines ({"mic", "--slot", "--input=5", "--gain"}, {"Please specify module slot 1 or 2"}, 1);
    // Zero, negatives, a bare --input and the smallest int are all refused before any request is
    // sent.
    expectLines ({"mic", "--input=0", "--gain=20"}, {"Invalid input channel"}, 1);
    expectLines ({"mic", "--input=-3", "--ccp=on"}, {"Invalid input channel"}, 1);
    expectLines ({"mic", "--input", "--gain"}, {"Invalid input channel"}, 1);
    expectLines ({"mic", "--input=-2147483648", "--gain"}, {"Invalid input channel"}, 1); // no wrap to the top
    expectLines ({"mic", "--ccp=maybe"}, {"Invalid boolean parameter"}, 1);
}

TEST_F (EndToEnd, MicFlatAndSlotAddressingReachTheSameInput)
{
    useProfiles ({"line"}); // a line module in slot 1, an analog module in slot 2

    // Flat input 7 and slot 2 input 3 name the same input, because slot 2's inputs are numbered
    // after the four of slot 1, so 4 + 3 gives MIC7 on channel 6.
    for (const auto& arguments : {std::vector<std::string>{"mic", "--input=7", "--gain=20"},
                                  std::vector<std::string>{"mic", "--slot=2", "--input=3", "--gain=20"}})
    {
        emulator().clearRequestLog();
        expectLines (arguments, {"Set MIC7 gain to 20 dB"});
        // Code 10 is the 20 dB code, as in the decibel cases; the second check pins the write to
        // channel 6.
        EXPECT_EQ (setsTo (unitEntity, micGainSelector), (std::vector<Bytes>{{10}}));
        EXPECT_EQ (setsTo (unitEntity, micGainSelector, 6).size(), 1u);
    }

    // Slot 1 input 3 is the line module's own MIC3, which reads 0 dB.
    expectLines ({"mic", "--slot=1", "--input=3", "--gain"}, {"MIC3 gain is 0 dB"});

    // The slot offset on top of the largest input must not wrap round.
    expectLines ({"mic", "--slot=2", "--input=2147483647", "--gain"}, {"The specified input does not have a gain control"}, 1);
}

TEST_F (EndToEnd, MicNeedsAnAnalogModule)
{
    // This profile leaves the unit without an analog module, so both the default search and the
    // explicit slot 2 fail with status 1.
    useProfiles ({"default:slots=c-"});
    expectLines ({"mic", "--gain"}, {"Analog module not found"}, 1);
    expectLines ({"mic", "--slot=2", "--gain"}, {"No module detected for slot 2"}, 1);
}

TEST_F (ZTQEndToEnd, MicGainOnAZTQUnit)
{
    emulator().clearRequestLog();
    // The ZTQ unit takes 10 dB steps with codes of its own: 30 dB on input 3 goes to channel 2 as
    // code 31.
    expectLines ({"mic", "--input=3", "--gain=30"}, {"Set MIC3 gain to 30 dB"});
    EXPECT_EQ (setsTo (unitEntity, micGainSelector, 2), (std::vector<Bytes>{{31}}));

    expectLines ({"mic", "--slot=2", "--input=3", "--gain"}, {"MIC3 gain is 30 dB"}); // the slot is ignored
    // A value of 1 is refused as a decibel value rather than taken as a factor, as it would be on
    // the default unit.
    expectLines ({"mic", "--gain=1"}, {"Invalid gain value: 1 dB (ZTQ supports 0, 10, 20, 30, 40 dB)"}, 1);
}

//==============================================================================
TEST_F (EndToEnd, TEDSPrintAndExports)
{
    const auto printed = veltocli ({"mic", "--teds"});
    const auto lines = printed.lines();
    ASSERT_GT (lines.size(), 5u);
    EXPECT_EQ (lines[3], "TEDS data for MIC1");
    EXPECT_EQ (printed.exitStatus, 0);

    // The library's JSON text has CR LF line ends already; the export keeps them single.
    const auto jsonStart = printed.standardOutput.find ("{");
    // The JSON runs from the first brace to the end of the output, less its final character.
    const auto json = printed.standardOutput.substr (jsonStart, printed.standardOutput.size() - jsonStart - 1);
    EXPECT_EQ (json.find ("\r\r"), std::string::npos);

    expectLines ({"mic", "--teds=out.JSON"}, {"Wrote TEDS data for MIC1 to " + (work / "out.JSON")});
    // The file must have CR LF on every line: the captured text is brought to LF and then to CR LF
    // before comparing, so a bare LF or a doubled CR in the file would fail.
    EXPECT_EQ (readFile (work / "out.JSON"), juce::String (json).replace ("\r\n", "\n").replace ("\n", "\r\n").toStdString());

    // An explicit --input=1 gives the same input as the default one.
    expectLines ({"mic", "--input=1", "--teds=teds.csv"}, {"Wrote TEDS data for MIC1 to " + (work / "teds.csv")});
    const auto csv = readFile (work / "teds.csv");
    EXPECT_EQ (csv.rfind ("Section,Property,Description,Value,Units\r\nBasic TEDS,Manufacturer ID,,", 0), 0u) << csv;
    EXPECT_NE (csv.find ("Basic TEDS,Version letter,,B\r\n"), std::string::npos) << csv;
    EXPECT_NE (csv.find (",Sensitivity @ reference condition,"), std::string::npos) << csv;
    EXPECT_NE (csv.find (",V/Pa\r\n"), std::string::npos) << csv;
    EXPECT_NE (csv.find (",Microphone size,\"1/2\"\"\"\r\n"), std::string::npos) << csv; // quoted, quote doubled
    // No blank lines anywhere in the CSV.
    EXPECT_EQ (csv.find ("\n\n"), std::string::npos);
}

TEST_F (EndToEnd, TEDSFailuresLeaveFilesAlone)
{
    // On the default unit only MIC1 has TEDS data, so input 2 fails with status 1.
    expectLines ({"mic", "--input=2", "--teds"}, {"TEDS device not found for input MIC2"}, 1);

    // A file that exists before a failed export must keep its content.
    std::ofstream (work / "old.csv") << "old content";
    expectLines ({"mic", "--input=2", "--teds=old.csv"}, {"TEDS device not found for input MIC2"}, 1);
    EXPECT_EQ (readFile (work / "old.csv"), "old content");

    // The extension is matched regardless of case, as out.JSON above shows, but any other
    // extension is refused.
    expectLines ({"mic", "--teds=out.txt"}, {"Unrecognized file type; please specify a .json or .csv file for TEDS export"}, 1);
    expectLines ({"mic", "--teds=missing/out.csv"}, {"Unable to write file '" + (work / "missing/out.csv") + "'"}, 1);

    // A folder in the way cannot be replaced: it stays, and no temporary file is left behind.
    juce::File (work / "taken.json").getChildFile ("keep").create();
    expectLines ({"mic", "--teds=taken.json"}, {"Unable to write file '" + (work / "taken.json") + "'"}, 1);
    EXPECT_TRUE (juce::File (work / "taken.json").getChildFile ("keep").existsAsFile());

    // Only the top level of the working folder is scanned, for any file or folder whose name
    // contains _temp.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (work.getPath()), false, "*", juce::File::findFilesAndDirectories))
        EXPECT_FALSE (entry.getFile().getFileName().contains ("_temp")) << entry.getFile().getFullPathName();

    // Refused exports create neither the file nor the missing parent folder.
    EXPECT_FALSE (juce::File (work / "out.txt").exists());
    EXPECT_FALSE (juce::File (work / "missing").exists());
}

//==============================================================================
TEST_F (ZTQEndToEnd, AuxOutputAcceptsTheHelpsOwnExample)
{
    // The value is hexadecimal with or without 0x, in either letter case, and the option has two
    // spellings.
    for (auto value : {"--aux-out=f", "--aux-out=0xf", "--auxout=0x0F"})
    {
        emulator().clearRequestLog();
        expectLines ({"ztq", value}, {"Set AUX output to 0x0F"});
        EXPECT_EQ (setsTo (ztqEntity, 112, 0), (std::vector<Bytes>{{0x0f}})) << value;
    }

    // Reading back shows the value just written, always as two upper-case hex digits.
    expectLines ({"ztq", "--aux-out"}, {"AUX output: 0x0F"});
    // The two refusals have messages of their own, one for the value and one for a non-hex digit.
    expectLines ({"ztq", "--aux-out=10"}, {"Invalid value 10"}, 1);
    expectLines ({"ztq", "--aux-out=0x1G"}, {"Invalid hexadecimal value 1G"}, 1);

    // The AUX input value is placed in the emulator so the read has a known value to print.
    emulator().setControlValue (1, ztqEntity, 113, 0, {0x05});
    expectLines ({"ztq", "--aux-in"}, {"AUX input: 0x05"});
    expectLines ({"ztq", "--aux-in=1", "--status=x"}, {}); // no apply handlers: nothing happens
}

TEST_F (ZTQEndToEnd, ModesAndSwitches)
{
    // Each switch accepts several spellings and confirms with its own line, in table order.
    expectLines ({"ztq", "--digital=wc", "--wordclock-term=on", "--imp=yes"},
                 {"Set digital I/O mode to Word Clock", "Enabled word clock termination", "Enabled impedance measurement mode"});
    expectLines ({"ztq", "--dio", "--termination", "--impedance-mode"},
                 {"Digital I/O mode: Word Clock", "Word clock termination: enabled", "Impedance measurement mode: enabled"});
    expectLines ({"ztq", "--digital=toslink"}, {"Invalid digital I/O mode (use 'spdif' or 'wordclock')"}, 1);

    emulator().clearRequestLog();
    // Table order again: input mode is reported before output mode, both for channel 2, and each
    // mode goes out as four bytes on that channel.
    expectLines ({"ztq", "--output-mode=hp", "--channel=2", "--input-mode=LOOP"}, {"Set input 2 mode to Loopback", "Set output 2 mode to Headphone"});
    EXPECT_EQ (setsTo (ztqEntity, 49, 2), (std::vector<Bytes>{{0, 0, 0, 0}}));
    EXPECT_EQ (setsTo (ztqEntity, 64, 2), (std::vector<Bytes>{{2, 0, 0, 0}}));

    // Without --channel both reads use channel 0, which still holds its starting modes.
    expectLines ({"ztq", "--in-mode", "--out-mode"}, {"Input 0 mode: Analog", "Output 0 mode: Line"});
    expectLines ({"ztq", "--ch=2", "--in-mode", "--out-mode"}, {"Input 2 mode: Loopback", "Output 2 mode: Headphone"});
    expectLines ({"ztq", "--input-mode=digital"}, {"Invalid input mode (use 'loopback' or 'analog')"}, 1);
    expectLines ({"ztq", "--output-mode=speaker"}, {"Invalid output mode (use 'line', 'amp', or 'headphone')"}, 1);
}

TEST_F (ZTQEndToEnd, SwitchesSendOneByte)
{
    struct Case
    {
        const char* argument;
        uint8_t selector;
        uint8_t byte;
    };

    // Each switch accepts several spellings of on and off and sends a single byte, 1 or 0, on
    // channel 0.
    for (const auto& c : {Case{"--digital=word", 147, 1},
                          Case{"--digital=s/pdif", 147, 0},
                          Case{"--wc-term=true", 146, 1},
                          Case{"--wc-term=0", 146, 0},
                          Case{"--imp=on", 148, 1},
                          Case{"--imp=off", 148, 0}})
    {
        emulator().clearRequestLog();
        ASSERT_EQ (veltocli ({"ztq", c.argument}).exitStatus, 0) << c.argument;
        EXPECT_EQ (setsTo (ztqEntity, c.selector, 0), (std::vector<Bytes>{{c.byte}})) << c.argument;
    }
}

TEST_F (ZTQEndToEnd, ChannelsOutOfRangeAreRefused)
{
    emulator().clearRequestLog();
    // Input channels run 0-7 and output channels 0-3; setting and reading refuse other channels
    // with slightly different messages, and no mode request is ever sent.
    expectLines ({"ztq", "--channel=8", "--input-mode=analog"}, {"Invalid input channel (must be 0-7). Use --channel=<0-7>"}, 1);
    expectLines ({"ztq", "--channel=-1", "--input-mode=analog"}, {"Invalid input channel (must be 0-7). Use --channel=<0-7>"}, 1);
    expectLines ({"ztq", "--channel=4", "--output-mode=amp"}, {"Invalid output channel (must be 0-3). Use --channel=<0-3>"}, 1);
    expectLines ({"ztq", "--channel=8", "--input-mode"}, {"Invalid input channel (must be 0-7)"}, 1);
    expectLines ({"ztq", "--channel=-2", "--output-mode"}, {"Invalid output channel (must be 0-3)"}, 1);
    EXPECT_TRUE (setsTo (ztqEntity, 49).empty());
    EXPECT_TRUE (setsTo (ztqEntity, 64).empty());
}

TEST_F (ZTQEndToEnd, StatusReport)
{
    // The status control is given fixed content so that every report line except the serial number
    // is known in advance.
    emulator().setControlValue (1, ztqEntity, 144, 0, {0x05, 0x02, 0, 0, 0x80, 0xBB, 0, 0});
    const auto outcome = veltocli ({"ztq", "--status"});
    auto lines = outcome.lines();
    ASSERT_EQ (lines.size(), 12u) << outcome.standardOutput;
    // The serial number is still printed when the status control fails, so it is checked only for
    // its prefix and then reused as an expected line below.
    const auto serial = lines[3];
    EXPECT_EQ (serial.rfind ("Serial number: ", 0), 0u);
    EXPECT_EQ (Lines (lines.begin() + 4, lines.end()),
               (Lines{"Word clock rate: 48000 Hz",
                      "Amplifier 1: OVERHEAT, OVERCURRENT2",
                      "Amplifier 2: OVERCURRENT1",
                      "Digital I/O: S/PDIF",
                      "Word clock termination: disabled",
                      "Impedance mode: disabled",
                      "AUX output: 0x00",
                      "AUX input: 0x00"}));
    EXPECT_EQ (outcome.exitStatus, 0);

    velto::emu::ControlFault fault;
    fault.entity = ztqEntity;
    fault.selector = 144;
    // With the status control failing, --info prints the serial number, then the failure, and ends
    // with status 1.
    emulator().injectFault (fault);
    expectLines ({"ztq", "--info"}, {serial, "USB command failed"}, 1);
}
