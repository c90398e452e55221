#pragma once

#include <string>

namespace velto
{

/**
    A lock that only one process of the user can hold at a time.

    A lock file "<name>.lock" in the user's private runtime folder, held with
    flock(): the kernel releases it when the holder dies, so no stale lock can
    block the next start. A second start learns it is second from isHeld() and
    hands its command line over on the broadcast bus.
*/
class InstanceLock
{
public:
    /** Tries to take the lock (folder empty: the user's runtime folder). */
    explicit InstanceLock (const std::string& name, const std::string& folder = {});

    /** Releases the lock when held. */
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    /** True when this object holds the lock. */
    bool isHeld() const noexcept { return descriptor >= 0; }

    /** Why the lock could not be taken, or empty when another process holds it or it is held. */
    const std::string& getError() const noexcept { return error; }

private:
    int descriptor = -1;
    std::string error;
};

} // namespace velto
