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
    int exitStatus = -1; /**< the exit code as the shell sees it (0..255), or -1 when killed */

    /** Standard output split into lines (without their line ends). */
    std::vector<std::string> lines() const;
};

/** Runs a program to its end with the given arguments, extra environment variables
    and working folder (empty: the current one), collecting both output streams.
*/
ProcessOutcome runProcess (const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment = {},
                           const std::string& workingFolder = {});

} // namespace velto::test
