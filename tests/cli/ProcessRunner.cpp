/*
 * Runs a program as a child process with fork and execv and sends its standard output and standard
 * error into two pipes. The parent reads both pipes together with poll until each reaches end of
 * file, so a child that fills one pipe cannot stall while the parent waits on the other. It then
 * waits for the child and records how it ended. ProcessOutcome::lines splits the collected
 * standard output afterwards.
 */
#include "ProcessRunner.h"

#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::test
{

// std::getline drops each '\n' and still keeps a last line that has no line end, so "a\nb" gives
// two lines and empty output gives none.
std::vector<std::string> ProcessOutcome::lines() const
{
    std::vector<std::string> result;
    std::istringstream stream (standardOutput);

    for (std::string line; std::getline (stream, line);)
        result.push_back (line);

    return result;
}

ProcessOutcome runProcess (const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& workingFolder)
{
    int outPipe[2], errPipe[2];

    // If either pipe cannot be made, the default outcome comes back: empty streams and exitStatus
    // -1.
    if (::pipe (outPipe) != 0 || ::pipe (errPipe) != 0)
        return {};

    const auto pid = ::fork();

    // Child side: after dup2 the pipe ends are closed, so only descriptors 1 and 2 refer to the
    // pipes.
    if (pid == 0)
    {
        ::dup2 (outPipe[1], STDOUT_FILENO);
        ::dup2 (errPipe[1], STDERR_FILENO);
        ::close (outPipe[0]);
        ::close (errPipe[0]);
        ::close (outPipe[1]);
        ::close (errPipe[1]);

        // These variables go on top of the inherited environment, and the third argument 1
        // overwrites a variable that is already set.
        for (const auto& [name, value] : environment)
            ::setenv (name.c_str(), value.c_str(), 1);

        // A failed chdir or execv exits with 127, which the parent reports as exitStatus 127.
        if (! workingFolder.empty() && ::chdir (workingFolder.c_str()) != 0)
            ::_exit (127);

        // argv[0] is the program path itself, and execv does no PATH search, so program must be a
        // path to the file.
        std::vector<char*> argv { const_cast<char*> (program.c_str()) };

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);
        ::execv (program.c_str(), argv.data());
        ::_exit (127);
    }

    ::close (outPipe[1]);
    ::close (errPipe[1]);

    ProcessOutcome outcome;
    // Index 0 is standard output and index 1 is standard error, in both fds and sinks.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &outcome.standardOutput, &outcome.standardError };
    int open = 2;

    while (open > 0)
    {
        if (::poll (fds, 2, -1) < 0)
            break;

        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;

            char buffer[4096];
            const auto got = ::read (fds[i].fd, buffer, sizeof (buffer));

            // A read of 0 (end of file) or an error closes that stream, and its fd becomes -1 so
            // poll ignores it from then on.
            if (got > 0)
            {
                sinks[i]->append (buffer, (size_t) got);
            }
            else
            {
                ::close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    ::waitpid (pid, &status, 0);
    // A child ended by a signal is not WIFEXITED and gets -1.
    outcome.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return outcome;
}

} // namespace velto::test
