/*
    The control panel's window figures on the display it runs on (the scripts
    startup_time.sh and idle_cost.sh run it under Xvfb), each next to the same figure of
    the smallest JUCE window program (minimal_window_bench) on the same machine and display:

      panel_window_bench startup [runs]   time from the process start to its main window
                                          on the screen (median and best of the runs)
      panel_window_bench idle [seconds [rounds]]
                                          CPU time used while idle on the "Channels" tab
                                          with the meters moving, over that many seconds
                                          (default 10) in alternating rounds (default 3):
                                          % of one core, its ratio to the bare window's,
                                          thread wake-ups and driver requests per second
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
    window, on its "Channels" tab; its heartbeat runs throughout. The machine is shared,
    so the idle figures are ratios within one round, and their median over the rounds.
    With VELTO_PANEL_BASELINE_PROGRAM naming another build of VeltoControlPanel (an older
    one, say), each round measures it too, so before and after come from one run.
*/
#include "helpers/ProgramProcess.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"

#include "driver/EmulatorControl.h"
#include "helpers/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    explicit UserSession (const std::string& profile = "default", const juce::String& tab = "Channels", bool metersMoving = false)
        : emulatorFolder ({profile})
    {
        emulatorFolder.emulator().setMetersMoving (metersMoving);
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

/** User plus system CPU time of a process in seconds, from /proc: the scheduler's own
    nanosecond count of every thread where the kernel keeps one, else the clock ticks
    of /proc/<pid>/stat (a hundredth of a second each).
*/
double readCpuSeconds (pid_t pid)
{
    double nanoseconds = 0;
    bool counted = false;
    std::error_code error;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/task", error))
    {
        std::ifstream file (task.path() / "schedstat");
        double running = 0;

        if (file >> running)
        {
            nanoseconds += running;
            counted = true;
        }
    }

    if (counted)
        return nanoseconds / 1e9;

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

/** Voluntary context switches of all the threads of a process so far: each is one
    wake-up of a thread that waited.
*/
long long readWakeUps (pid_t pid)
{
    long long total = 0;
    std::error_code error;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/task", error))
    {
        std::ifstream file (task.path() / "status");

        for (std::string line; std::getline (file, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stoll (line.substr (line.find (':') + 1));
    }

    return total;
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
    double cpuPercent = 0, memoryMegabytes = 0, peakMegabytes = 0, wakeUpsPerSecond = 0;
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
    const auto wakeUpsBefore = readWakeUps (pid);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto cpu = readCpuSeconds (pid) - cpuBefore;
    const auto wakeUps = readWakeUps (pid) - wakeUpsBefore;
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
    run.wakeUpsPerSecond = (double) wakeUps / wall.count();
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

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/** Rounds of the bare window and each program in turn (the order flips every round, so
    neither always runs first), each idle on the default unit's "Channels" tab with its
    meters moving; every figure of a program is set against the bare window's of the
    same round.
*/
void printIdleCost (const std::vector<Subject>& programs, const Subject& bare, int seconds, int rounds)
{
    std::printf ("Idle on the default unit's \"Channels\" tab, meters moving, %d rounds of %d s after the window is up\n"
                 "(CPU as %% of one core; ratio: to the bare window's CPU in the same round):\n",
                 rounds,
                 seconds);
    std::printf ("  %-5s %-28s %7s %7s %12s %12s %9s\n", "round", "program", "CPU %", "ratio", "wake-ups/s", "requests/s", "peak MB");

    std::vector<Subject> order (programs);
    order.push_back (bare);
    std::vector<std::vector<double>> ratios (programs.size());

    for (int round = 1; round <= rounds; ++round)
    {
        std::map<std::string, IdleRun> runs;

        for (const auto& subject : order)
        {
            // 6 s: start-up work settles, and the tooltip window made when the window
            // appears under the pointer has gone (five seconds without a mouse move).
            UserSession session ("default", "Channels", true);
            runs[subject.label] = measureIdle (session, subject, 6s, seconds);
        }

        const auto bareCpu = runs[bare.label].cpuPercent;

        for (const auto& subject : order)
        {
            const auto& run = runs[subject.label];
            juce::String ratio ("-");

            for (size_t i = 0; i < programs.size(); ++i)
            {
                if (programs[i].label == subject.label && bareCpu > 0)
                {
                    ratios[i].push_back (run.cpuPercent / bareCpu);
                    ratio = juce::String (ratios[i].back(), 2);
                }
            }

            std::printf ("  %-5d %-28s %7.2f %7s %12.1f %12.1f %9.1f\n", round, subject.label, run.cpuPercent, ratio.toRawUTF8(), run.wakeUpsPerSecond, run.requestsPerSecond, run.peakMegabytes);
        }

        std::reverse (order.begin(), order.end());
    }

    for (size_t i = 0; i < programs.size(); ++i)
        std::printf ("  median ratio of %-28s %5.2f\n", programs[i].label, median (ratios[i]));

    std::printf ("Goal: the program at most 1.3 times the bare window's CPU, with the rates the program is built for:\n"
                 "20 meter polls a second (peaks and mean squares, one request per direction: 80 requests a second)\n"
                 "and the combination page's poll (six register reads every 100 ms, whatever tab shows: 60 a second).\n"
                 "Under Xvfb the bare window already wakes about 100 times a second: JUCE's repaint timer falls back\n"
                 "to 100 Hz when the display reports no refresh rate.\n");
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
        const Subject subject{"VeltoControlPanel", VELTO_PANEL_PROGRAM, run.windowName};
        const auto figures = measureIdle (session, subject, 3s, seconds); // 3 s: the module reads of start-up end
        const auto built = std::atof (run.builtRate);
        const auto ratio = built > 0 ? juce::String (figures.pageRequestsPerSecond / built, 3) : juce::String ("-");
        std::printf ("  %-8s %-9s %7.2f %9.1f %14.1f %11s %7s\n", run.profile, run.tab, figures.cpuPercent, figures.peakMegabytes, figures.pageRequestsPerSecond, run.builtRate, ratio.toRawUTF8());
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
        std::fprintf (stderr, "usage, on a display (e.g. under xvfb-run): panel_window_bench startup [runs] | idle [seconds [rounds]] | pages [seconds] | stress [runs]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;                                          // the settings file is written through JUCE
    const Subject panel{"VeltoControlPanel", VELTO_PANEL_PROGRAM, "Velto QVM-AC"}; // titled after the default unit
    const Subject bare{"minimal JUCE window", VELTO_MINIMAL_WINDOW_PROGRAM, "Minimal JUCE window"};
    const auto number = [&] (int index, int fallback)
    { return argc > index ? std::max (1, std::atoi (argv[index])) : fallback; };

    if (mode == "startup")
    {
        printStartUp ({panel, bare}, number (2, 10));
    }
    else if (mode == "pages")
    {
        printPageCosts (number (2, 10));
    }
    else if (mode == "stress")
    {
        printStressRun ({panel, bare}, number (2, 20));
    }
    else
    {
        std::vector<Subject> programs{panel};
        if (const auto* baseline = std::getenv ("VELTO_PANEL_BASELINE_PROGRAM"); baseline != nullptr && *baseline != 0)
            programs.push_back ({"VeltoControlPanel (baseline)", baseline, "Velto QVM-AC"});

        printIdleCost (programs, bare, number (2, 10), number (3, 3));
    }

    return 0;
}
