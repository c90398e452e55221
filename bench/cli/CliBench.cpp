// Runs typical veltocli commands against a fresh emulated unit (analog + combination
// module) and prints, per command, the median wall time of several runs without the
// waits VeltoAPI makes on purpose, and the driver control requests one run made next
// to the least the command needs.
#include "driver/EmulatorControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
struct Command
{
    const char* label;
    std::vector<std::string> arguments;
    int minimumRequests;
    const char* minimumReason;
};

struct Measurement
{
    double milliseconds = 0.0;
    double skippedWaitMilliseconds = 0.0;
    size_t requests = 0;
};

std::string makeFolder (const char* name)
{
    std::string pattern = (getenv ("TMPDIR") != nullptr ? std::string (getenv ("TMPDIR")) : "/tmp") + "/" + name + "-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot make a temporary folder");

    return pattern;
}

double readSkippedMilliseconds (const std::string& path)
{
    std::ifstream in (path);
    double total = 0.0;

    for (long long nanoseconds = 0; in >> nanoseconds;)
        total += (double) nanoseconds / 1.0e6;

    return total;
}

/** Runs veltocli once with its output discarded; returns the wall time in milliseconds. */
double runOnce (const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& workFolder)
{
    std::vector<std::string> argumentTexts{VELTO_CLI_PROGRAM};
    argumentTexts.insert (argumentTexts.end(), arguments.begin(), arguments.end());

    std::vector<char*> argv, envp;

    for (auto& text : argumentTexts)
        argv.push_back (text.data());

    argv.push_back (nullptr);
    auto environmentTexts = environment;

    for (char** e = environ; *e != nullptr; ++e)
        environmentTexts.emplace_back (*e);

    for (auto& text : environmentTexts)
        envp.push_back (text.data());

    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np (&actions, workFolder.c_str());

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;

    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error ("cannot start veltocli");

    int status = 0;
    waitpid (child, &status, 0);
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy (&actions);
    return elapsed;
}

Measurement measure (velto::emu::Emulator& emulator, const Command& command, const std::string& stateFolder, const std::string& workFolder, int runs)
{
    const auto skippedWaitsFile = workFolder + "/skipped-waits";
    const std::vector<std::string> environment{"VELTO_EMU_STATE_DIR=" + stateFolder,
                                               std::string ("LD_PRELOAD=") + VELTO_SKIP_WAITS_LIBRARY,
                                               "VELTO_BENCH_SKIPPED_WAITS=" + skippedWaitsFile};
    std::vector<double> times;
    Measurement result;

    for (int run = 0; run < runs; ++run)
    {
        std::remove (skippedWaitsFile.c_str());
        emulator.clearRequestLog();
        times.push_back (runOnce (command.arguments, environment, workFolder));
        result.requests = emulator.requestLog().size();
        result.skippedWaitMilliseconds = readSkippedMilliseconds (skippedWaitsFile);
    }

    std::sort (times.begin(), times.end());
    result.milliseconds = times[times.size() / 2];
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 7;
    const auto stateFolder = makeFolder ("velto-cli-bench-state");
    const auto workFolder = makeFolder ("velto-cli-bench-work");

    velto::emu::Emulator emulator (stateFolder);
    emulator.reset (std::vector<std::string>{"default"});
    emulator.setMetersMoving (false);

    // A session file to load, with a voltage the load accepts (a fresh module holds 0 mV).
    const std::vector<Command> setUp{{"set-up", {"c", "--variable-dc-mv=3300"}, 0, ""}};

    const std::vector<Command> commands{
        {"gain change", {"mic", "--input=1", "--gain=20"}, 2, "module types GET, gain SET"},
        {"status read", {"c", "--aux-in"}, 2, "module types GET, AUX register GET"},
        {"config save", {"config", "--save=bench"}, 21, "module types, 8 gains, 8 constant-current states, combination registers 3, 4, 6, clock source: all GET"},
        {"config load", {"config", "--load=bench"}, 21, "module types GET; 8 gains, 8 constant-current states, combination registers 3, 4, 6 (each written whole), clock source: all SET"},
    };

    for (const auto& command : setUp)
        measure (emulator, command, stateFolder, workFolder, 1);

    std::printf ("veltocli commands on an emulated QVM unit (analog + combination module), median of %d runs\n", runs);
    std::printf ("%-12s %10s %14s %9s %8s  %s\n", "command", "wall ms", "waits out ms", "requests", "minimum", "the minimum is");

    for (const auto& command : commands)
    {
        const auto m = measure (emulator, command, stateFolder, workFolder, runs);
        std::printf ("%-12s %10.1f %14.0f %9zu %8d  %s\n", command.label, m.milliseconds, m.skippedWaitMilliseconds, m.requests, command.minimumRequests, command.minimumReason);
    }

    std::printf ("(wall ms excludes the waits VeltoAPI makes on purpose; \"waits out ms\" is how much was left out)\n");
    std::system (("rm -rf '" + stateFolder + "' '" + workFolder + "'").c_str());
    return 0;
}
