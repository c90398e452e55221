#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::test
{

namespace
{
    using Clock = std::chrono::steady_clock;

    /** A descriptor that becomes readable when the child ends (-1 where the kernel has none). */
    int openProcessDescriptor (pid_t pid)
    {
#ifdef SYS_pidfd_open
        return static_cast<int> (::syscall (SYS_pidfd_open, pid, 0));
#else
        (void) pid;
        return -1;
#endif
    }

    int remainingMs (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }

    /** Reads whatever the pipes hold now; closes a pipe at its end. Returns the pipes still open. */
    int drain (pollfd* fds, std::string* const* sinks)
    {
        int open = 0;

        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0)
                continue;

            char buffer[4096];
            const auto got = ::read (fds[i].fd, buffer, sizeof (buffer));

            if (got > 0)
                sinks[i]->append (buffer, static_cast<size_t> (got));

            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            {
                ::close (fds[i].fd);
                fds[i].fd = -1;
            }
            else
            {
                ++open;
            }
        }

        return open;
    }

    std::string describe (const std::string& program, const std::vector<std::string>& arguments)
    {
        std::string text = program;

        for (const auto& argument : arguments)
            text += " " + argument;

        return text;
    }
} // namespace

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
                           const std::string& workingFolder,
                           int timeLimitMs)
{
    int outPipe[2], errPipe[2];

    if (::pipe2 (outPipe, O_CLOEXEC) != 0)
        return {};

    if (::pipe2 (errPipe, O_CLOEXEC) != 0)
    {
        ::close (outPipe[0]);
        ::close (outPipe[1]);
        return {};
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeLimitMs);
    const auto pid = ::fork();

    if (pid == 0)
    {
        // Its own process group, so the runner can stop whatever the program started too.
        ::setpgid (0, 0);
        ::dup2 (outPipe[1], STDOUT_FILENO);
        ::dup2 (errPipe[1], STDERR_FILENO);

        if (!workingFolder.empty() && ::chdir (workingFolder.c_str()) != 0)
            ::_exit (127);

        execProgram (program, arguments, environment);
    }

    ::close (outPipe[1]);
    ::close (errPipe[1]);

    ProcessOutcome outcome;

    if (pid < 0)
    {
        ::close (outPipe[0]);
        ::close (errPipe[0]);
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }

    ::setpgid (pid, pid); // also here, so the group exists whichever of the two runs first
    ::fcntl (outPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl (errPipe[0], F_SETFL, O_NONBLOCK);

    const int ended = openProcessDescriptor (pid);
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {ended, POLLIN, 0}};
    std::string* const sinks[2] = {&outcome.standardOutput, &outcome.standardError};
    int status = 0;
    bool reaped = false;

    // Until the child has ended and both pipes are closed, or the limit is reached. The
    // process descriptor wakes the wait when the child ends; without one (an old kernel)
    // the end is checked at least every 50 ms once the pipes are closed.
    for (;;)
    {
        if (!reaped && ::waitpid (pid, &status, WNOHANG) == pid)
            reaped = true;

        if (reaped && fds[0].fd < 0 && fds[1].fd < 0)
            break;

        const auto left = remainingMs (deadline);

        if (left == 0)
        {
            outcome.timedOut = true;
            break;
        }

        const bool watchEnd = ended >= 0 && !reaped;
        const bool pipesOpen = fds[0].fd >= 0 || fds[1].fd >= 0;
        const int ready = ::poll (fds, watchEnd ? 3 : 2, watchEnd || pipesOpen ? left : std::min (left, 50));

        if (ready < 0 && errno != EINTR)
            break;

        drain (fds, sinks);
    }

    if (outcome.timedOut)
    {
        ::kill (-pid, SIGKILL);
        ::kill (pid, SIGKILL);

        if (!reaped)
            ::waitpid (pid, &status, 0);

        drain (fds, sinks); // what it wrote before it died
    }
    else if (!reaped)
    {
        ::waitpid (pid, &status, 0); // only after a failed poll
    }

    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0)
            ::close (fds[i].fd);

    if (ended >= 0)
        ::close (ended);

    outcome.exitStatus = !outcome.timedOut && WIFEXITED (status) ? WEXITSTATUS (status) : -1;

    if (outcome.timedOut)
        ADD_FAILURE() << describe (program, arguments) << " still ran after " << timeLimitMs << " ms and was killed.\n"
                      << "It printed on standard output:\n"
                      << outcome.standardOutput
                      << "\nand on standard error:\n"
                      << outcome.standardError;

    return outcome;
}

void execProgram (const std::string& program,
                  const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment)
{
    for (const auto& [name, value] : environment)
        ::setenv (name.c_str(), value.c_str(), 1);

    std::vector<char*> argv{const_cast<char*> (program.c_str())};

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);
    ::execv (program.c_str(), argv.data());
    ::_exit (127);
}

} // namespace velto::test
