// Runs of the real veltocli that once lost settings or reported a failure as success:
// faults injected into the emulated unit, hostile files and arguments, output that
// cannot be written. Each run has a time limit and its own runtime, state and settings folders.
#include "EndToEndFixture.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using velto::test::CliEndToEnd;
using velto::test::ProcessOutcome;
using velto::test::runProcess;
using velto::test::TempFolder;

#if VELTO_HAVE_EMULATOR_CONTROL

namespace
{
using Lines = std::vector<std::string>;

constexpr uint8_t unitEntity = 161, moduleEntity = 164, ztqEntity = 176;

/** The lines a run printed after the banner. */
Lines afterBanner (const ProcessOutcome& outcome)
{
    auto lines = outcome.lines();
    return lines.size() > 3 ? Lines (lines.begin() + 3, lines.end()) : Lines();
}

class FailureEndToEnd : public CliEndToEnd
{
protected:
    /** Runs veltocli under a time limit; output goes to the file named by redirect when one is given. */
    ProcessOutcome run (const Lines& arguments, const std::string& redirect = {}) const
    {
        // The shell only sends the program's output elsewhere; "timeout" ends a run that hangs.
        Lines command{"-s", "KILL", "60", "/bin/sh", "-c", redirect.empty() ? "exec \"$0\" \"$@\"" : "exec \"$0\" \"$@\" > " + redirect, VELTO_CLI_PROGRAM};
        command.insert (command.end(), arguments.begin(), arguments.end());
        auto environment = programEnvironment();
        environment["ASAN_OPTIONS"] = childSanitizerOptions();
        return runProcess ("/usr/bin/timeout", command, environment, work.getPath());
    }

    /** VeltoAPI keeps its logger for the life of the process on purpose; once the program
        unloads the library, a sanitizer build's leak checker takes that for a leak and
        changes the exit status these tests check.
    */
    static std::string childSanitizerOptions()
    {
        const char* inherited = std::getenv ("ASAN_OPTIONS");
        return std::string (inherited != nullptr ? inherited : "") + ":detect_leaks=0";
    }

    void fail (uint8_t entity, uint8_t selector, int channel, int direction, int count = 1)
    {
        velto::emu::ControlFault fault;
        fault.entity = entity;
        fault.selector = selector;
        fault.channel = channel;
        fault.direction = direction;
        fault.count = count;
        emulator().injectFault (fault);
    }

    int requestsTo (uint8_t entity, bool sets)
    {
        int count = 0;

        for (const auto& request : emulator().requestLog())
            count += request.entity == entity && request.isSet == sets ? 1 : 0;

        return count;
    }
};

constexpr int getOnly = 1, setOnly = 2;
} // namespace

//==============================================================================
TEST_F (FailureEndToEnd, AUnitWhoseModulesCouldNotBeReadIsNeitherSavedNorLoaded)
{
    struct Case
    {
        uint8_t selector;
        int count;
        const char* error;
    };

    // The module types, then the actual module types (which the unit's own build reads once too).
    for (const auto& c : {Case{138, 1, "Error getting module types: Injected failure"}, Case{145, 2, "Error getting actual module types: Injected failure"}})
    {
        SCOPED_TRACE (int (c.selector));
        ASSERT_EQ (run ({"config", "--save=kept"}).exitStatus, 0);
        const auto saved = readWorkFile ("kept.qvmsession");

        fail (unitEntity, c.selector, 0, getOnly, c.count);
        const auto save = run ({"config", "--save=kept"});
        EXPECT_EQ (afterBanner (save), Lines{c.error});
        EXPECT_EQ (save.exitStatus, 1);
        EXPECT_EQ (readWorkFile ("kept.qvmsession"), saved);

        fail (unitEntity, c.selector, 0, getOnly, c.count);
        emulator().clearRequestLog();
        const auto load = run ({"config", "--load=kept"});
        EXPECT_EQ (afterBanner (load), Lines{c.error});
        EXPECT_EQ (load.exitStatus, 1);
        EXPECT_EQ (countWrites(), 0);
    }
}

TEST_F (FailureEndToEnd, SpecialAndHugeSessionFilesEndAtOnce)
{
    const auto link = [this] (const char* name, const char* target)
    { return ::symlink (target, workPath (name).c_str()) == 0; };

    ASSERT_TRUE (link ("zero.qvmsession", "/dev/zero"));
    ASSERT_TRUE (link ("random.qvmsession", "/dev/urandom"));
    ASSERT_EQ (::mkfifo (workPath ("pipe.qvmsession").c_str(), 0600), 0);

    // Sparse: 1.5 GB of size without the disk space.
    const int huge = ::open (workPath ("huge.qvmsession").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE (huge, 0);
    ASSERT_EQ (::ftruncate (huge, 1500LL * 1000 * 1000), 0);
    ::close (huge);

    emulator().clearRequestLog();

    for (const auto* name : {"zero", "random", "pipe", "huge"})
    {
        const auto outcome = run ({"config", std::string ("--load=") + name});
        EXPECT_EQ (afterBanner (outcome), Lines{"Unable to read " + workPath (std::string (name) + ".qvmsession")}) << name;
        EXPECT_EQ (outcome.exitStatus, 1) << name;
    }

    EXPECT_EQ (countWrites(), 0);
}

//==============================================================================
TEST_F (FailureEndToEnd, TDMSettingsThatNeverReachedTheModuleAreReported)
{
    useUnit ("tdm");
    const auto control = emulator().getModuleRegister (1, 0, 1);
    ASSERT_EQ ((control >> 2) & 3, 3) << "256 bits per frame";

    // The first write of the control register, at VeltoAPI's shutdown, fails.
    fail (moduleEntity, 3, 1, setOnly);
    const auto command = run ({"tdm", "--bits-per-frame=64"});
    EXPECT_EQ (afterBanner (command), (Lines{"Set slot 1 bits per frame to 64", "Unable to set slot 1 bits per frame to 64"}));
    EXPECT_EQ (command.exitStatus, 1);
    EXPECT_EQ (emulator().getModuleRegister (1, 0, 1), control);

    ASSERT_EQ (run ({"tdm", "--bits-per-frame=128", "--invert-sclk=on"}).exitStatus, 0);
    ASSERT_EQ (run ({"config", "--save=framing"}).exitStatus, 0);
    ASSERT_EQ (run ({"tdm", "--bits-per-frame=256", "--invert-sclk=off"}).exitStatus, 0);

    fail (moduleEntity, 3, 1, setOnly);
    const auto load = afterBanner (run ({"config", "--load=framing"}));
    EXPECT_NE (std::find (load.begin(), load.end(), "Unable to set QVM-T BitsPerFrame to 128"), load.end());
    EXPECT_NE (std::find (load.begin(), load.end(), "Unable to set QVM-T SCLK_POL to 1"), load.end());

    const auto loaded = run ({"config", "--load=framing"});
    EXPECT_EQ (loaded.exitStatus, 0) << loaded.standardOutput;
    EXPECT_EQ ((emulator().getModuleRegister (1, 0, 1) >> 2) & 3, 2) << "128 bits per frame";
}

TEST_F (FailureEndToEnd, OnlyAnInputThatTakesNoGainIsKeptAtItsSetting)
{
    // The default unit: a QVM-A in slot 1, and a QVM-C in slot 2 whose inputs take no gain.
    ASSERT_EQ (run ({"config", "--save=gains"}).exitStatus, 0);

    const auto kept = run ({"config", "--load=gains"});
    const auto keptLines = afterBanner (kept);
    EXPECT_NE (std::find (keptLines.begin(), keptLines.end(), "Kept SLOT2:MIC1 gain at its fixed setting"), keptLines.end()) << kept.standardOutput;
    EXPECT_EQ (kept.exitStatus, 0);

    // A failed request on an input that does take gains is a failure, whatever it holds.
    fail (unitEntity, 130, 0, setOnly);
    const auto failed = run ({"config", "--load=gains"});
    EXPECT_EQ (afterBanner (failed), Lines{"USB command failed"});
    EXPECT_EQ (failed.exitStatus, 1);
}

// The whole file passes its check, then the unit fails a write on the way: the load
// stops at that step and says which one, what it wrote before stays, and nothing after
// it is written.
TEST_F (FailureEndToEnd, AUnitFaultDuringTheLoadKeepsTheEarlierWrites)
{
    constexpr uint8_t inputGain = 130, clockSource = 139, comboSlot2 = 131, auxRegister = 3;
    ASSERT_EQ (run ({"c", "--variable-dc-mv=600"}).exitStatus, 0);
    ASSERT_EQ (run ({"mic", "--input=1", "--gain=40"}).exitStatus, 0);
    ASSERT_EQ (run ({"config", "--save=saved"}).exitStatus, 0);
    ASSERT_EQ (run ({"mic", "--input=1", "--gain=0"}).exitStatus, 0);
    ASSERT_EQ (run ({"device", "--clock=usb"}).exitStatus, 0);
    const auto clockBefore = emulator().getControlValue (1, unitEntity, clockSource, 0);

    // The combination module's first write: its AUX output lines, after every input.
    fail (moduleEntity, comboSlot2, auxRegister, setOnly);
    emulator().clearRequestLog();
    const auto load = run ({"config", "--load=saved"});
    const auto lines = afterBanner (load);

    EXPECT_EQ (load.exitStatus, 1);
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), "Unable to set AUX_OUTPUT");
    EXPECT_NE (std::find (lines.begin(), lines.end(), "Set SLOT1:MIC1 gain to 40 dB"), lines.end());
    EXPECT_EQ (emulator().getControlValue (1, unitEntity, inputGain, 0).at (0), 100) << "the gain written before the fault stays";
    EXPECT_EQ (requestsTo (unitEntity, true), 12) << "every input's gain and constant current, nothing after the fault";
    EXPECT_EQ (requestsTo (moduleEntity, true), 1) << "the failed write only";
    EXPECT_EQ (emulator().getControlValue (1, unitEntity, clockSource, 0), clockBefore);
}

TEST_F (FailureEndToEnd, AStatusReportWithAGapEndsWithTheFailedRead)
{
    useUnit ("ztq");
    const auto whole = afterBanner (run ({"ztq", "--status"}));
    ASSERT_EQ (whole.size(), 9u);

    struct Case
    {
        uint8_t selector;
        size_t missingLine;
    };

    for (const auto& c : {Case{128, 0}, Case{147, 4}, Case{113, 8}})
    {
        fail (ztqEntity, c.selector, 0, getOnly);
        auto expected = whole;
        expected.erase (expected.begin() + (long) c.missingLine);
        expected.push_back ("USB command failed");

        const auto outcome = run ({"ztq", "--status"});
        EXPECT_EQ (afterBanner (outcome), expected) << int (c.selector);
        EXPECT_EQ (outcome.exitStatus, 1) << int (c.selector);
    }
}

TEST_F (FailureEndToEnd, RefusedArgumentsSendNothing)
{
    useUnit ("ztq");
    emulator().clearRequestLog();

    struct Case
    {
        Lines arguments;
        std::string failure;
    };

    const Case cases[] = {
        {{"device", "--address=ffffffff", "--register=10"}, "Invalid hexadecimal value ffffffff"},
        {{"device", "--address=80000000", "--register=10"}, "Invalid hexadecimal value 80000000"},
        {{"device", "--address=fffffffe", "--register=10"}, "Invalid hexadecimal value fffffffe"},
        {{"device", "--address=100000050", "--register=10"}, "Invalid hexadecimal value 100000050"},
        {{"device", "--address=zz", "--register=10"}, "Invalid hexadecimal value zz"},
        {{"device", "--address=50", "--register16=0xqq"}, "Invalid hexadecimal value qq"},
        {{"device", "--address=50", "--register=10", "--value=qq"}, "Invalid hexadecimal value qq"},
        {{"device", "--address=50", "--register=10", "--i2c-select=one"}, "Invalid value one"},
        {{"mic", "--input=1", "--gain=abc"}, "Invalid value abc"},
        {{"ztq", "--channel=x", "--output-mode=amp"}, "Invalid value x"},
    };

    for (const auto& c : cases)
    {
        const auto outcome = run (c.arguments);
        EXPECT_EQ (afterBanner (outcome), Lines{c.failure}) << c.arguments[1];
        EXPECT_EQ (outcome.exitStatus, 1) << c.arguments[1];
    }

    EXPECT_EQ (requestsTo (ztqEntity, true) + requestsTo (ztqEntity, false) + requestsTo (unitEntity, true), 0);

    // The largest address still reads.
    EXPECT_EQ (afterBanner (run ({"device", "--address=7fffffff", "--register=10"})).front().rfind ("I2C read module:-1 address:7fffffff", 0), 0u);
}

TEST_F (FailureEndToEnd, FileNamesThatAreNotUTF8AreRefused)
{
    for (const auto* option : {"--save=\xff\xfe"
                               "ab",
                               "--load=\xff\xfe"
                               "ab"})
    {
        const auto outcome = run ({"config", option});
        EXPECT_EQ (afterBanner (outcome), Lines{"Command line argument '" + std::string (option).substr (0, 7) + "\\xff\\xfeab' is not valid UTF-8 text"});
        EXPECT_EQ (outcome.exitStatus, 1);
    }

    EXPECT_TRUE (juce::File (work.getPath()).findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (FailureEndToEnd, OutputThatCannotBeWrittenFailsTheRun)
{
    EXPECT_EQ (run ({"device", "--clock"}, "/dev/null").exitStatus, 0);
    EXPECT_EQ (run ({"device", "--clock"}, "/dev/full").exitStatus, 1);
    EXPECT_EQ (run ({"help"}, "/dev/full").exitStatus, 1);
}

#endif
