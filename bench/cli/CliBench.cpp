// Runs typical veltocli commands against a fresh emulated unit (analog + combination
// module) and prints, per command, the median wall time of several runs without the
// waits VeltoAPI makes on purpose, and the driver control requests one run made next
// to the least the command needs. The runs use private runtime, state and settings
// folders, so nothing reaches the user's own units, bus or settings.
//
// How the least number of requests is derived: from what the command must do, export by
// export, as VeltoAPI is made to serve each one; a read or write is one request, and the
// library keeps no register between two export calls (only the TDM module caches, and no
// command here touches one). Each command's minimum is the sum of the needs listed with
// it below, after the requests of VeltoAPI's start-up that every command makes.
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
/** Requests a command cannot do without, and why. */
struct Need
{
    int requests;
    const char* why;
};

int sumOf (const std::vector<Need>& needs)
{
    int sum = 0;

    for (const auto& need : needs)
        sum += need.requests;

    return sum;
}

/** What every command with a unit asks before its own work: QVM_initialize builds the unit,
    which reads the module types to make its module objects and, to give each its actual
    type, the actual module types (firmware 0x4820 and later); then QVM_initialize reads the
    actual module types once more to make the module parameter objects.
*/
const std::vector<Need> startUp{{1, "module types GET (unit object)"}, {1, "actual module types GET (unit object)"}, {1, "actual module types GET (VeltoAPI start-up)"}};

struct Command
{
    const char* label;
    std::vector<std::string> arguments;
    std::vector<Need> ownNeeds; ///< what the command's own work needs, after the start-up

    int minimumRequests() const { return sumOf (startUp) + sumOf (ownNeeds); }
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

Measurement measure (velto::emu::Emulator& emulator, const Command& command, const std::string& workFolder, int runs)
{
    const auto skippedWaitsFile = workFolder + "/skipped-waits";
    const std::vector<std::string> environment{std::string ("LD_PRELOAD=") + VELTO_SKIP_WAITS_LIBRARY,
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

    // Private folders for this process and every veltocli it starts.
    const auto root = makeFolder ("velto-cli-bench");
    const auto stateFolder = root + "/emulator", workFolder = root + "/work";

    for (const auto* name : {"emulator", "work", "runtime", "state", "config"})
        mkdir ((root + "/" + name).c_str(), 0700);

    setenv ("VELTO_EMU_STATE_DIR", stateFolder.c_str(), 1);
    setenv ("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv ("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);

    velto::emu::Emulator emulator (stateFolder);
    emulator.reset (std::vector<std::string>{"default"});
    emulator.setMetersMoving (false);

    // A session file to load, with a voltage the load accepts (a fresh module holds 0 mV).
    const std::vector<Command> setUp{{"set-up", {"c", "--variable-dc-mv=3300"}, {}}};

    // The unit: a QVM-A (inputs 1-4 with gain and constant-current controls) and a QVM-C
    // (inputs 5-8: they report both controls, but their gain is fixed). The combination
    // module's six session rows are, in file order, fields of registers 3, 4, 6, 6, 4, 4.
    const std::vector<Command> commands{
        {"gain change", {"mic", "--input=1", "--gain=20"}, {{1, "gain SET"}}},
        {"status read", {"c", "--aux-in"}, {{1, "register 6 GET: the default of the current-maximum option reads the range, used or not"}, {1, "register 3 GET: the AUX input"}}},
        {"config save", {"config", "--save=bench"}, {{8, "gain GET, one per input"}, {8, "constant-current GET, one per input"}, {6, "register GET, one per combination row: each export call reads its register"}, {1, "clock source GET"}}},
        {"config load", {"config", "--load=bench"}, {{4, "gain SET, inputs 1-4"}, {4, "gain GET, inputs 5-8: VeltoAPI refuses their fixed gain without a request, and the load reads it to keep a matching value"}, {8, "constant-current SET, one per input"}, {12, "register GET and SET, one pair per combination row: each row is a setter call of its own, which reads, changes and writes its register at once"}, {1, "clock source SET"}}},
    };

    for (const auto& command : setUp)
        measure (emulator, command, workFolder, 1);

    std::printf ("veltocli commands on an emulated QVM unit (analog + combination module), median of %d runs\n", runs);
    std::printf ("%-12s %10s %14s %9s %8s\n", "command", "wall ms", "waits out ms", "requests", "minimum");

    for (const auto& command : commands)
    {
        const auto m = measure (emulator, command, workFolder, runs);
        std::printf ("%-12s %10.1f %14.0f %9zu %8d\n", command.label, m.milliseconds, m.skippedWaitMilliseconds, m.requests, command.minimumRequests());
    }

    std::printf ("(wall ms excludes the waits VeltoAPI makes on purpose; \"waits out ms\" is how much was left out)\n\n");
    std::printf ("the minimum is the sum of the start-up of every command:\n");

    for (const auto& need : startUp)
        std::printf ("  %2d  %s\n", need.requests, need.why);

    for (const auto& command : commands)
    {
        std::printf ("and for %s:\n", command.label);

        for (const auto& need : command.ownNeeds)
            std::printf ("  %2d  %s\n", need.requests, need.why);
    }

    std::system (("rm -rf '" + root + "'").c_str());
    return 0;
}
