/*
    The control panel's window figures on the display it runs on (the scripts
    startup_time.sh and idle_cost.sh run it under Xvfb), each next to the same figure of
    the smallest JUCE window program (minimal_window_bench) on the same machine and display:

      panel_window_bench startup [runs]   time from the process start to its main window
                                          on the screen (median and best of the runs)
      panel_window_bench idle [seconds]   CPU time used while idle over that many seconds
                                          (default 10), as % of one core, and memory
      panel_window_bench pages [seconds]  the same with each module page open ("QVM-C",
                                          "AUX", "TDM") beside "Channels", with the page's
                                          own requests per second against the rate it is
                                          built for
      panel_window_bench stress [runs]    fresh starts (new settings each: the window is
                                          placed for the first time) while a spinning
                                          thread keeps every core busy: how many showed
                                          their window (default 20 runs, at most 60 s each)

    VeltoControlPanel runs on the emulated default unit in private runtime, state,
    settings and emulator folders, with the tray icon off so that both programs show one
    window, on its "Channels" tab; its heartbeat runs throughout. The idle figures give
    the program's share above the bare window and its driver requests per heartbeat tick.
*/
#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"
#include "helpers/ProgramProcess.h"

#include "driver/EmulatorControl.h"
#include "helpers/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr double ticksPerSecond = 20.0; // the heartbeat's 50 ms
using velto::test::ProgramProcess;

namespace
{
struct Subject
{
    const char* label;
    std::string program;
    std::string windowName;
};

/** One user session: an emulated unit (default: the default one) and private folders,
    tray icon off, the main window opening on the given tab.
*/
class UserSession
{
public:
    explicit UserSession (const std::string& profile = "default", const juce::String& tab = "Channels")
        : emulatorFolder ({profile})
    {
        emulatorFolder.emulator().setMetersMoving (false);
        const juce::File settingsFile (juce::String (environment().at ("XDG_CONFIG_HOME")) + "/Velto/VeltoQVMControlPanel.xml");
        Settings settings (settingsFile);
        settings.getTree().setProperty (getIdentifierTable().ShowTrayIcon, false, nullptr);
        settings.getTree().setProperty (getIdentifierTable().SelectedTab, tab, nullptr);
    }

    velto::emu::Emulator& emulator() { return emulatorFolder.emulator(); }

    std::map<std::string, std::string> environment() const { return emulatorFolder.getProgramEnvironment(); }

    std::unique_ptr<ProgramProcess> start (const Subject& subject)
    {
        return std::make_unique<ProgramProcess> (subject.program, std::vector<std::string>{}, environment(), folder / ("output-" + std::to_string (++runs) + ".txt"));
    }

    /** Ends a program: the panel through a second start with "quit", others by SIGTERM. */
    void end (const Subject& subject, ProgramProcess& process)
    {
        if (subject.program == VELTO_PANEL_PROGRAM)
            ProgramProcess (subject.program, {"quit"}, environment(), folder / "quit.txt").waitForExit (30s);
        else
            ::kill (process.getProcessId(), SIGTERM);

        process.waitForExit (30s);
    }

private:
    velto::test::TempFolder folder;
    velto::emu::ScopedEmulatorFolder emulatorFolder;
    int runs = 0;
};

/** Milliseconds from the start of the subject to its window on the screen, or -1; then
    signal, when given, tells the signal that ended the subject (0: none).
*/
double measureStartUp (UserSession& session, const Subject& subject, int* signal = nullptr)
{
    const auto started = Clock::now();
    auto process = session.start (subject);

    while (velto::test::countShownWindows (subject.windowName) < 1)
    {
        if (!process->isRunning() || Clock::now() - started > 60s)
        {
            std::fprintf (stderr, "%s: no window (exit %d, signal %d):\n%s\n", subject.label, process->waitForExit (0ms), process->getTerminatingSignal(), process->readOutput().c_str());

            if (signal != nullptr)
                *signal = process->getTerminatingSignal();

            return -1;
        }

        std::this_thread::sleep_for (1ms);
    }

    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
    session.end (subject, *process);
    return elapsed.count();
}

/** User plus system CPU time of a process in seconds, from /proc. */
double readCpuSeconds (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::istringstream fields (text.substr (text.rfind (')') + 2)); // after the command name
    std::string field;
    double user = 0, system = 0;

    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            user = std::stod (field);
        else if (index == 15)
        {
            system = std::stod (field);
            break;
        }
    }

    return (user + system) / (double) ::sysconf (_SC_CLK_TCK);
}

/** A memory figure of a process in MB from /proc (VmRSS: resident now, VmHWM: its peak). */
double readMemoryMegabytes (pid_t pid, const std::string& field = "VmRSS:")
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/status");

    for (std::string line; std::getline (file, line);)
        if (line.rfind (field, 0) == 0)
            return std::stod (line.substr (field.size())) / 1024.0;

    return 0;
}

/** The requests the channels tab makes on every beat (peak and mean-square meters, and on
    ZTQ units the "device status" read); the rest are a page's own.
*/
bool isMeterRequest (const velto::emu::RequestRecord& request)
{
    constexpr uint8_t unitEntity = 161, firstMeterSelector = 160, lastMeterSelector = 163, deviceStatusSelector = 144;
    return (request.entity == unitEntity && request.selector >= firstMeterSelector && request.selector <= lastMeterSelector)
        || request.selector == deviceStatusSelector;
}

/** What one idle run of a program measured. */
struct IdleRun
{
    double cpuPercent = 0, memoryMegabytes = 0, peakMegabytes = 0;
    double requestsPerSecond = 0, pageRequestsPerSecond = 0; // all its driver requests; those not of the meters
};

/** Starts the subject, waits for its window and for the start-up work to settle, measures
    it idle for the given seconds, then ends it.
*/
IdleRun measureIdle (UserSession& session, const Subject& subject, std::chrono::seconds settle, int seconds)
{
    auto process = session.start (subject);
    const auto pid = process->getProcessId();
    const auto started = Clock::now();

    while (velto::test::countShownWindows (subject.windowName) < 1 && process->isRunning() && Clock::now() - started < 60s)
        std::this_thread::sleep_for (10ms);

    std::this_thread::sleep_for (settle);
    session.emulator().clearRequestLog();
    const auto cpuBefore = readCpuSeconds (pid);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto cpu = readCpuSeconds (pid) - cpuBefore;
    const std::chrono::duration<double> wall = Clock::now() - wallBefore;

    int requests = 0, pageRequests = 0;

    for (const auto& request : session.emulator().requestLog())
    {
        if (request.processId == pid)
        {
            ++requests;
            pageRequests += isMeterRequest (request) ? 0 : 1;
        }
    }

    IdleRun run;
    run.cpuPercent = 100.0 * cpu / wall.count();
    run.memoryMegabytes = readMemoryMegabytes (pid);
    run.peakMegabytes = readMemoryMegabytes (pid, "VmHWM:");
    run.requestsPerSecond = requests / wall.count();
    run.pageRequestsPerSecond = pageRequests / wall.count();
    session.end (subject, *process);
    return run;
}

void printStartUp (const std::vector<Subject>& subjects, int runs)
{
    std::printf ("Start-up to the main window on the screen, %d runs each (ms):\n", runs);
    std::vector<double> medians;

    for (const auto& subject : subjects)
    {
        UserSession session;
        std::vector<double> times;
        int failed = 0;

        for (int run = 0; run < runs; ++run)
        {
            if (const auto time = measureStartUp (session, subject); time >= 0)
                times.push_back (time);
            else
                ++failed;
        }

        if (times.empty())
        {
            std::printf ("  %-24s no run showed a window\n", subject.label);
            return;
        }

        std::sort (times.begin(), times.end());
        medians.push_back (times[times.size() / 2]);
        std::printf ("  %-24s median %7.1f   best %7.1f", subject.label, times[times.size() / 2], times.front());
        if (failed > 0)
            std::printf ("   (%d runs showed no window)", failed);
        std::printf ("\n");
    }

    std::printf ("  ratio of the medians     %7.2f\n", medians[0] / medians[1]);
}

void printStressRun (const std::vector<Subject>& subjects, int runs)
{
    std::atomic<bool> spinning{true};
    std::vector<std::thread> spinners (std::max (1u, std::thread::hardware_concurrency()));

    for (auto& spinner : spinners)
        spinner = std::thread ([&spinning]
                               { while (spinning.load (std::memory_order_relaxed)) {} });

    std::printf ("Fresh starts while %zu spinning threads keep every core busy, %d runs each:\n", spinners.size(), runs);

    for (const auto& subject : subjects)
    {
        int shown = 0, killed = 0;

        for (int run = 0; run < runs; ++run)
        {
            UserSession session; // new settings: no stored window position
            int signal = 0;
            shown += measureStartUp (session, subject, &signal) >= 0 ? 1 : 0;
            killed += signal != 0 ? 1 : 0;
        }

        std::printf ("  %-24s %3d of %d showed their window, %d died by a signal\n", subject.label, shown, runs, killed);
    }

    spinning = false;

    for (auto& spinner : spinners)
        spinner.join();

    std::printf ("Goal: no start dies. One the X server refused a connection ends with exit code 1 (the\n"
                 "control panel) or runs without a window (the minimal one); each is described on stderr.\n");
}

void printIdleCost (const std::vector<Subject>& subjects, int seconds)
{
    std::printf ("Idle over %d s after the window is up (CPU as %% of one core, memory now and at its peak):\n", seconds);
    std::vector<double> cpuFigures;

    for (const auto& subject : subjects)
    {
        UserSession session;
        const auto run = measureIdle (session, subject, 2s, seconds); // 2 s: start-up work settles
        cpuFigures.push_back (run.cpuPercent);
        std::printf ("  %-24s CPU %6.2f %%   memory %6.1f MB (peak %6.1f MB)   requests per heartbeat tick %5.2f\n",
                     subject.label, run.cpuPercent, run.memoryMegabytes, run.peakMegabytes, run.requestsPerSecond / ticksPerSecond);
    }

    std::printf ("  the program above the bare window: CPU %6.2f %%\n", cpuFigures[0] - cpuFigures[1]);
    std::printf ("Goal: at most 1 %% of one core above the bare window and 60 MB; 4 requests per tick on the default\n"
                 "unit (peaks and mean squares, one request per direction) plus the combination page's poll (six\n"
                 "register reads every 100 ms, whatever tab shows: 3 per tick). Under Xvfb the bare window already\n"
                 "costs about 1.2 %%: JUCE's repaint timer falls back to 100 Hz when the display reports no refresh\n"
                 "rate.\n");
}

struct PageRun
{
    const char* profile;
    const char* tab;
    std::string windowName;
    const char* builtRate; // the page's own requests per second it is built for
};

void printPageCosts (int seconds)
{
    const PageRun runs[] = {
        {"default", "Channels", "Velto QVM-AC", "-"},
        {"default", "QVM-C", "Velto QVM-AC", "60"},
        {"ztq", "AUX", "Velto ZTQ", "10"},
        {"tdm", "TDM", "Velto QVM-TA", "0"},
    };

    std::printf ("Each page open, idle over %d s after the window is up:\n", seconds);
    std::printf ("  %-8s %-9s %7s %9s %14s %11s %7s\n", "unit", "tab", "CPU %", "peak MB", "page req./s", "built for", "ratio");

    for (const auto& run : runs)
    {
        UserSession session (run.profile, run.tab);
        const Subject subject {"VeltoControlPanel", VELTO_PANEL_PROGRAM, run.windowName};
        const auto figures = measureIdle (session, subject, 3s, seconds); // 3 s: the module reads of start-up end
        const auto built = std::atof (run.builtRate);
        const auto ratio = built > 0 ? juce::String (figures.pageRequestsPerSecond / built, 3) : juce::String ("-");
        std::printf ("  %-8s %-9s %7.2f %9.1f %14.1f %11s %7s\n", run.profile, run.tab, figures.cpuPercent,
                     figures.peakMegabytes, figures.pageRequestsPerSecond, run.builtRate, ratio.toRawUTF8());
    }

    std::printf ("Goal: a page's own requests never above the rate it is built for (a poll waits 100 whole ms\n"
                 "since the last accepted beat, so the rate can only fall). The combination page polls from\n"
                 "its creation, so its requests count on the default unit's \"Channels\" tab too.\n");
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";

    if (velto::test::countShownWindows ("") < 0 || (mode != "startup" && mode != "idle" && mode != "pages" && mode != "stress"))
    {
        std::fprintf (stderr, "usage, on a display (e.g. under xvfb-run): panel_window_bench startup [runs] | idle [seconds] | pages [seconds] | stress [runs]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce; // the settings file is written through JUCE
    const std::vector<Subject> subjects = {
        {"VeltoControlPanel", VELTO_PANEL_PROGRAM, "Velto QVM-AC"}, // titled after the default unit
        {"minimal JUCE window", VELTO_MINIMAL_WINDOW_PROGRAM, "Minimal JUCE window"},
    };

    if (mode == "startup")
        printStartUp (subjects, argc > 2 ? std::max (1, std::atoi (argv[2])) : 10);
    else if (mode == "pages")
        printPageCosts (argc > 2 ? std::max (1, std::atoi (argv[2])) : 10);
    else if (mode == "stress")
        printStressRun (subjects, argc > 2 ? std::max (1, std::atoi (argv[2])) : 20);
    else
        printIdleCost (subjects, argc > 2 ? std::max (1, std::atoi (argv[2])) : 10);

    return 0;
}
