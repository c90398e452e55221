#pragma once

#include "LoadedDriver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace velto::test
{

/** Starts driver_test_peer (beside the test program) with the arguments; returns its pid, or -1. */
inline pid_t startPeer (const std::vector<std::string>& arguments)
{
    const auto program = programFolder() + "/driver_test_peer";
    std::vector<char*> argv{const_cast<char*> (program.c_str())};

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);
    pid_t pid = -1;
    return ::posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

/** Waits for a peer and returns its exit code (-1 when it did not exit normally). A peer
    still running after the time limit is killed, and the test fails.
*/
inline int waitPeer (pid_t pid, int timeLimitMs = 60000)
{
    if (pid < 0)
        return -1;

    if (const int ended = static_cast<int> (::syscall (SYS_pidfd_open, pid, 0)); ended >= 0)
    {
        pollfd end{ended, POLLIN, 0};
        int ready = 0;

        while ((ready = ::poll (&end, 1, timeLimitMs)) < 0 && errno == EINTR)
            continue;

        if (ready == 0)
        {
            ::kill (pid, SIGKILL);
            ADD_FAILURE() << "driver_test_peer " << pid << " still ran after " << timeLimitMs << " ms and was killed";
        }

        ::close (ended);
    }

    int status = 0;

    if (::waitpid (pid, &status, 0) != pid)
        return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

inline int runPeer (const std::vector<std::string>& arguments)
{
    return waitPeer (startPeer (arguments));
}

} // namespace velto::test
