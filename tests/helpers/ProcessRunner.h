#pragma once

#include <map>
#include <string>
#include <vector>

namespace velto::test
{

/** What a finished child process printed and how it ended. */
struct ProcessOutcome
{
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;   /**< the exit code as the shell sees it (0..255), or -1 when killed */
    bool timedOut = false; /**< true when the runner killed the child at its time limit */

    /** Standard output split into lines (without their line ends). */
    std::vector<std::string> lines() const;
};

/** How long a child may run before the runner kills it: far above what any program a
    test starts needs, even in a sanitizer build on a loaded machine, and well below the
    time limit of the test around it, so a hung program fails its test with its output.
*/
constexpr int defaultProcessTimeLimitMs = 60000;

/** Runs a program to its end with the given arguments, extra environment variables
    and working folder (empty: the current one), collecting both output streams.

    The child runs in a process group of its own. When it has not ended after
    timeLimitMs, the whole group is killed, the outcome is marked timedOut, and the
    current test fails with the program's name and everything it printed.
*/
ProcessOutcome runProcess (const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment = {},
                           const std::string& workingFolder = {},
                           int timeLimitMs = defaultProcessTimeLimitMs);

/** In a forked child: adds the environment variables and replaces the child with the
    program; ends the child with 127 when the program cannot be started.
*/
[[noreturn]] void execProgram (const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment);

} // namespace velto::test
