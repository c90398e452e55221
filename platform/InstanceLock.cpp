/*
 * Takes a non-blocking exclusive flock on <name>.lock once, in the constructor; on success the
 * open descriptor is the held lock until the destructor closes it.
 */
#include "InstanceLock.h"
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velto
{

InstanceLock::InstanceLock (const std::string& name, const std::string& folder)
{
    auto path = folder.empty() ? RuntimeFolder::locate (error) : folder;

    if (path.empty() || (!folder.empty() && !RuntimeFolder::ensurePrivate (folder, error)))
        return;

    path += "/" + name + ".lock";
    const int file = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (file < 0)
    {
        error = "Cannot open " + path + ": " + std::strerror (errno);
        return;
    }

    if (::flock (file, LOCK_EX | LOCK_NB) != 0)
    {
        // EWOULDBLOCK means another process holds it: error stays empty, so callers tell a second
        // instance from a real failure.
        if (errno != EWOULDBLOCK)
            error = "Cannot lock " + path + ": " + std::strerror (errno);

        ::close (file);
        return;
    }

    // Set only once locked, so isHeld() reduces to descriptor >= 0.
    descriptor = file;
}

InstanceLock::~InstanceLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing releases the flock
}

} // namespace velto
