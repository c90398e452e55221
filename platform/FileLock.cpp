/*
 * Implements FileLock. open() finds or checks the folder and opens <name>.lock once, acquire()
 * retries a non-blocking flock with a growing sleep until the deadline, and release() unlocks
 * while keeping the descriptor for the next acquire(). The descriptor and the held flag are the
 * shared state; the destructor's close drops any lock still held.
 */
#include "FileLock.h"
#include "RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace velto
{

FileLock::FileLock (std::string lockName, std::string lockFolder)
    : name (std::move (lockName)), folder (std::move (lockFolder))
{
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing releases the flock
}

bool FileLock::open()
{
    // Opened once; later calls reuse the descriptor.
    if (descriptor >= 0)
        return true;

    const auto base = folder.empty() ? RuntimeFolder::locate (error) : folder;

    // A given folder is checked for privacy here; locate() checks the default one itself.
    if (base.empty() || (!folder.empty() && !RuntimeFolder::ensurePrivate (folder, error)))
        return false;

    path = base + "/" + name + ".lock";
    // O_NOFOLLOW refuses a symlink planted at the lock path; 0600 applies only when the file is
    // created.
    descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (descriptor < 0)
    {
        error = "Cannot open " + path + ": " + std::strerror (errno);
        return false;
    }

    return true;
}

bool FileLock::acquire (int timeoutMs)
{
    if (held)
        return true;

    if (!open())
        return false;

    // flock() has no time limit of its own, so a busy lock is tried again after a
    // short pause that grows, keeping the wait cheap for the common short hold.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    // Pauses run 200, 400, 800 µs and so on, and stop doubling at 10 ms.
    auto pause = std::chrono::microseconds (200);

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            error.clear();
            return true;
        }

        // EINTR counts as busy and is retried; any other error ends the wait at once.
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            error = "Cannot lock " + path + ": " + std::strerror (errno);
            return false;
        }

        // Checked after each try, so timeoutMs 0 still gets exactly one attempt.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            error = "Timed out after " + std::to_string (timeoutMs) + " ms waiting for " + path;
            return false;
        }

        std::this_thread::sleep_for (pause);
        pause = std::min (pause * 2, std::chrono::microseconds (10000));
    }
}

void FileLock::release()
{
    if (!held)
        return;

    ::flock (descriptor, LOCK_UN);
    held = false;
}

} // namespace velto
