#pragma once

#include <string>

namespace velto
{

/**
    An exclusive lock that every process of the user shares by naming the same
    lock file, "<name>.lock" in the user's private runtime folder.

    Held with flock() on an open descriptor: the kernel releases it when the holder
    dies, so a crash never leaves a stale lock. Two FileLock objects on the same
    file exclude each other even inside one process, so the lock is not re-entrant:
    a holder that asks again on another object waits for itself until the time
    limit. Not thread-safe; give each thread its own object or guard it.
*/
class FileLock
{
public:
    /** Names the lock; nothing is opened until acquire(). An empty folder means the
        user's runtime folder; a given one must be private to the user as well.
    */
    explicit FileLock (std::string name, std::string folder = {});

    /** Releases the lock when held and closes the file. */
    ~FileLock();

    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;

    /** Takes the lock, waiting while another holder has it, for at most timeoutMs
        (0: one try). Returns false with getError() set when the lock file cannot be
        used or the time ran out; true at once when this object holds it already.
    */
    bool acquire (int timeoutMs);

    /** Gives the lock up; the file stays open for the next acquire(). */
    void release();

    /** True while this object holds the lock. */
    bool isHeld() const noexcept { return held; }

    /** Why the last acquire() failed; empty after a successful one. */
    const std::string& getError() const noexcept { return error; }

private:
    bool open();

    std::string name, folder, path, error;
    int descriptor = -1;
    bool held = false;
};

} // namespace velto
