#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velto::test
{

/**
    A program started in the background, as a user starts the control panel: it runs
    in a process group of its own with extra environment variables, and everything it
    prints goes into a file the test reads while it runs.

    The destructor kills the whole group when the program still runs, so nothing
    outlives the test.
*/
class ProgramProcess
{
public:
    ProgramProcess (const std::string& program,
                    const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const std::string& outputFile);
    ~ProgramProcess();

    ProgramProcess (const ProgramProcess&) = delete;
    ProgramProcess& operator= (const ProgramProcess&) = delete;

    pid_t getProcessId() const noexcept { return pid; }

    /** True until the program has ended. */
    bool isRunning();

    /** Waits for the end; returns the exit code, or -1 when it did not end in time or
        was ended by a signal.
    */
    int waitForExit (std::chrono::milliseconds limit);

    /** The signal that ended the program, or 0. */
    int getTerminatingSignal() const noexcept { return terminatingSignal; }

    /** Everything printed so far. */
    std::string readOutput() const;

    /** Waits until the output holds the text at least count times; false at the limit. */
    bool waitForOutput (const std::string& text, std::chrono::milliseconds limit, int count = 1);

    /** How often the output holds the text. */
    int countInOutput (const std::string& text) const;

private:
    pid_t pid = -1;
    std::string outputPath;
    bool ended = false;
    int exitCode = -1, terminatingSignal = 0;
};

/** The number of top-level windows of that name that are on the screen, read from the X
    server of $DISPLAY (the UTF-8 name first, then the plain one); -1 without a display.
*/
int countShownWindows (const std::string& name);

} // namespace velto::test
