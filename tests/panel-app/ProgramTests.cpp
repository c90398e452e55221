// The VeltoControlPanel program as a user starts it, under Xvfb, on emulated units in
// private runtime, state, settings and emulator folders: one instance per user with
// hand-over, quit by a second start, the broadcast of VeltoCLI, the close countdown
// after the last unit goes, and SIGTERM.
#include "helpers/ProgramProcess.h"

#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"

#include "driver/EmulatorControl.h"
#include "helpers/ProcessRunner.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using velto::test::ProgramProcess;

namespace
{
/** Emulated units and the folders of one user's session, with the program at hand. */
class Program : public ::testing::Test
{
protected:
    /** windowTitle is the main window's title on the first unit: "Velto " and its model. */
    explicit Program (std::vector<std::string> profiles = {"default"}, std::string windowTitle = "Velto QVM-AC")
        : emulatorFolder (std::move (profiles)),
          windowName (std::move (windowTitle))
    {
        emulatorFolder.emulator().setMetersMoving (false);
    }

    /** The session's folders; in a sanitizer build also the leak checker's suppressions,
        which match only on stacks unwound through the system's uninstrumented libraries.
    */
    std::map<std::string, std::string> environment() const
    {
        auto variables = emulatorFolder.getProgramEnvironment();
        variables["ASAN_OPTIONS"] = inheritedVariable ("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0";
        variables["LSAN_OPTIONS"] = inheritedVariable ("LSAN_OPTIONS") + ":suppressions=" VELTO_LSAN_SUPPRESSIONS;
        return variables;
    }

    static std::string inheritedVariable (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? value : "";
    }

    /** Starts the program in the background, its output in a file of its own. */
    std::unique_ptr<ProgramProcess> startInBackground (const std::vector<std::string>& arguments = {})
    {
        const auto output = folder / ("panel-" + std::to_string (++started) + ".txt");
        return std::make_unique<ProgramProcess> (VELTO_PANEL_PROGRAM, arguments, environment(), output);
    }

    /** Starts the program and waits until its main window is on the screen. */
    std::unique_ptr<ProgramProcess> startWithWindow()
    {
        auto panel = startInBackground();
        const auto giveUpAt = std::chrono::steady_clock::now() + 60s;
        int shown = 0;

        // The count seen last, not a new one: the toolkit may unmap the window for a
        // moment while it settles.
        while ((shown = velto::test::countShownWindows (windowName)) < 1 && panel->isRunning() && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for (20ms);

        EXPECT_EQ (shown, 1) << panel->readOutput();
        return panel;
    }

    /** Runs the program to its end (a second start). */
    velto::test::ProcessOutcome startAgain (const std::vector<std::string>& arguments = {})
    {
        return velto::test::runProcess (VELTO_PANEL_PROGRAM, arguments, environment());
    }

    /** The settings file the program keeps in this session's settings folder. */
    juce::File settingsFile() const
    {
        return juce::File (juce::String (environment().at ("XDG_CONFIG_HOME"))).getChildFile ("Velto/VeltoQVMControlPanel.xml");
    }

    /** Switches the log file on, into a folder of the session: the program writes its
        lines there, never onto its terminal.
    */
    void logToFile() const
    {
        Settings stored (settingsFile());
        stored.getTree().setProperty (getIdentifierTable().DiagnosticLoggingEnabled, true, nullptr);
        stored.getTree().setProperty (getIdentifierTable().DiagnosticLoggingDirectory, juce::String (folder / "logs"), nullptr);
    }

    /** How often the program's log files hold the text, line ends read as "\n". */
    int countInLog (const juce::String& text) const
    {
        juce::String log;
        for (const auto& file : juce::File (juce::String (folder / "logs")).findChildFiles (juce::File::findFiles, false))
            log << file.loadFileAsString().replace ("\r\n", "\n");

        int count = 0;
        for (auto at = log.indexOf (text); at >= 0; at = log.indexOf (at + text.length(), text))
            ++count;
        return count;
    }

    /** Waits until the log holds the text; false after the limit. */
    bool waitForLog (const juce::String& text, std::chrono::milliseconds limit = 20s) const
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + limit;

        while (countInLog (text) < 1)
        {
            if (std::chrono::steady_clock::now() >= giveUpAt)
                return false;
            std::this_thread::sleep_for (20ms);
        }

        return true;
    }

    /** Waits until the request log shows the panel's own process reading the first
        input's mic gain from the unit after the gain's last change (a SET by any
        process), and gives the code it read; nothing after the limit.
    */
    std::optional<uint8_t> waitForPanelGainRead (const ProgramProcess& panel, std::chrono::milliseconds limit = 20s)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + limit;

        for (;;)
        {
            std::optional<uint8_t> read;
            for (const auto& r : emulatorFolder.emulator().requestLog())
                if (r.entity == 161 && r.selector == 130 && r.channel == 0)
                {
                    if (r.isSet)
                        read.reset();
                    else if (r.processId == panel.getProcessId() && r.bytes.size() == 1)
                        read = r.bytes[0];
                }

            if (read.has_value() || std::chrono::steady_clock::now() >= giveUpAt)
                return read;
            std::this_thread::sleep_for (20ms);
        }
    }

    velto::test::TempFolder folder;
    velto::emu::ScopedEmulatorFolder emulatorFolder;
    const std::string windowName;
    int started = 0;
};

/** Keeps every core busy while it exists, so programs start as slowly as on a loaded machine. */
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max (2u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back ([this]
                                  {
                                      while (!stopping)
                                          spin(); });
    }

    ~BusyCores()
    {
        stopping = true;
        for (auto& thread : threads)
            thread.join();
    }

private:
    static void spin()
    {
        volatile unsigned sum = 0;
        for (unsigned i = 0; i < 100000; ++i)
            sum = sum + i;
    }

    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

/** Units without module settings, so no background read runs (or fails) as a unit goes. */
class ProgramWithPlainModules : public Program
{
protected:
    ProgramWithPlainModules() : Program ({"default:slots=aa"}, "Velto QVM-A2") {}
};
} // namespace

// A second start hands its command line over and ends with 0, building nothing; the
// first keeps its one window.
TEST_F (Program, SecondStartHandsOver)
{
    logToFile();
    auto first = startWithWindow();

    const auto second = startAgain ({"--minimised"});
    EXPECT_EQ (second.exitStatus, 0);
    EXPECT_EQ (second.standardError, "");

    EXPECT_TRUE (waitForLog ("Another start handed over: --minimised"));
    EXPECT_TRUE (first->isRunning());
    EXPECT_EQ (velto::test::countShownWindows (windowName), 1);

    EXPECT_EQ (startAgain ({"quit"}).exitStatus, 0);
    EXPECT_EQ (first->waitForExit (30s), 0);
}

// "quit" with no copy running ends at once with 0, printing nothing and running nothing:
// no settings saved, not even a connection to the display (where there is none it makes
// no difference). A start right after runs as usual.
TEST_F (Program, QuitWithNoCopyRunningEndsAtOnce)
{
    auto withoutDisplay = environment();
    withoutDisplay["DISPLAY"] = ":65535";

    for (const auto& [display, variables] : {std::pair{"the test's", environment()}, std::pair{"none", withoutDisplay}})
    {
        SCOPED_TRACE (std::string ("display: ") + display);
        const auto quit = velto::test::runProcess (VELTO_PANEL_PROGRAM, {"quit"}, variables);
        EXPECT_EQ (quit.exitStatus, 0);
        EXPECT_EQ (quit.standardOutput + quit.standardError, "");
    }

    EXPECT_FALSE (settingsFile().exists()) << "the quit ran as the program";

    auto panel = startWithWindow();
    EXPECT_EQ (startAgain ({"quit"}).exitStatus, 0);
    EXPECT_EQ (panel->waitForExit (30s), 0);
}

// A quit racing a start, with every core busy: whichever takes the lock first, the quit
// ends with 0 and prints nothing, never running as the program. The start then either got
// the quit and ends, or is the one program running, which the next quit ends.
TEST_F (Program, QuitRacingAStartNeverRunsAsTheProgram)
{
    const BusyCores load;

    for (int round = 0; round < 3; ++round)
    {
        for (const bool quitFirst : {true, false})
        {
            SCOPED_TRACE ("round " + std::to_string (round) + (quitFirst ? ", quit first" : ", start first"));
            std::unique_ptr<ProgramProcess> quit, panel;

            if (quitFirst)
                quit = startInBackground ({"quit"});

            panel = startInBackground();

            if (!quitFirst)
                quit = startInBackground ({"quit"});

            ASSERT_EQ (quit->waitForExit (60s), 0) << "the quit still runs, as the program";
            EXPECT_EQ (quit->readOutput(), "");

            // The start has ended, or listens: its window shows only after its receiver is open.
            const auto giveUpAt = std::chrono::steady_clock::now() + 60s;
            while (panel->isRunning() && velto::test::countShownWindows (windowName) < 1 && std::chrono::steady_clock::now() < giveUpAt)
                std::this_thread::sleep_for (20ms);

            EXPECT_EQ (startAgain ({"quit"}).exitStatus, 0);
            EXPECT_EQ (panel->waitForExit (60s), 0) << panel->readOutput();
        }
    }
}

// "quit" on a second start's command line ends the first at once; "SHUTDOWN" and a path
// holding "exit" are handed over as other starts and end nothing.
TEST_F (Program, SecondStartWithQuitEndsTheFirst)
{
    logToFile();
    auto first = startWithWindow();

    for (const std::string argument : {"SHUTDOWN", "/srv/exit/bench.qvmsession"})
    {
        EXPECT_EQ (startAgain ({argument}).exitStatus, 0);
        // The quit rule runs before the hand-over, which says nothing once a quit is under way.
        EXPECT_TRUE (waitForLog ("Another start handed over: " + argument));
        EXPECT_TRUE (first->isRunning()) << argument;
    }

    EXPECT_EQ (startAgain ({"QUIT"}).exitStatus, 0);
    EXPECT_EQ (first->waitForExit (30s), 0) << first->readOutput();
    EXPECT_EQ (countInLog ("Another start handed over: QUIT"), 0);
}

// A change made with VeltoCLI reaches the running panel through VeltoAPI's broadcast,
// and the panel reads the unit again (20 dB is gain code 10).
TEST_F (Program, VeltoCLIChangeIsReadAgain)
{
    logToFile();
    auto panel = startWithWindow();
    ASSERT_TRUE (waitForLog ("Get channel 0 mic gain: 1\n"));

    const auto cli = velto::test::runProcess (VELTO_CLI_PROGRAM, {"mic", "--input=1", "--gain=20"}, environment());
    ASSERT_EQ (cli.exitStatus, 0) << cli.standardOutput;

    EXPECT_TRUE (waitForLog ("Get channel 0 mic gain: 10\n"));
    EXPECT_EQ (startAgain ({"quit"}).exitStatus, 0);
    EXPECT_EQ (panel->waitForExit (30s), 0);
}

// Started from a terminal, the program says nothing there, with the log file off (its
// lines then go to a debugger only) or on, also while it reads the unit again.
TEST_F (Program, QuietTerminal)
{
    for (const bool logFile : {false, true})
    {
        SCOPED_TRACE (logFile ? "log file on" : "log file off");

        if (logFile)
            logToFile();

        auto panel = startWithWindow();
        ASSERT_TRUE (waitForPanelGainRead (*panel).has_value()); // its first read of the unit
        EXPECT_EQ (velto::test::runProcess (VELTO_CLI_PROGRAM, {"mic", "--input=1", "--gain=20"}, environment()).exitStatus, 0);
        EXPECT_EQ (waitForPanelGainRead (*panel), std::optional<uint8_t> (10)); // the panel reads the unit again (20 dB is code 10)

        const auto quit = startAgain ({"quit"});
        EXPECT_EQ (quit.exitStatus, 0);
        EXPECT_EQ (quit.standardOutput + quit.standardError, "");
        EXPECT_EQ (panel->waitForExit (30s), 0);
        EXPECT_EQ (panel->readOutput(), "");
    }
}

// With the tray icon off, the program ends about 10 s after its only unit goes: not
// before the countdown has run out.
TEST_F (ProgramWithPlainModules, LastUnitGoneEndsTheProgramAfterTheCountdown)
{
    {
        Settings stored (settingsFile());
        stored.getTree().setProperty (getIdentifierTable().ShowTrayIcon, false, nullptr);
    }

    auto panel = startWithWindow();
    const auto unplugged = std::chrono::steady_clock::now();
    emulatorFolder.emulator().unplug (1);

    EXPECT_EQ (panel->waitForExit (60s), 0) << panel->readOutput();
    const auto lasted = std::chrono::steady_clock::now() - unplugged;
    EXPECT_GE (lasted, 9500ms);
    EXPECT_LT (lasted, 40s);
}

// SIGTERM takes the Exit path: the program ends normally and its settings are on disk.
TEST_F (Program, SigtermSavesTheSettings)
{
    auto panel = startWithWindow();
    ASSERT_FALSE (settingsFile().exists());

    ::kill (panel->getProcessId(), SIGTERM);

    EXPECT_EQ (panel->waitForExit (30s), 0) << "signal " << panel->getTerminatingSignal() << "\n"
                                            << panel->readOutput();
    ASSERT_TRUE (settingsFile().existsAsFile());
    Settings saved (settingsFile());
    EXPECT_EQ ((int) saved.getTree()[getIdentifierTable().SettingsVersion], Settings::currentVersion);
    EXPECT_TRUE (saved.getTree().hasProperty (getIdentifierTable().ShowTrayIcon));
}
