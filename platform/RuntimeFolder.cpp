/*
 * Picks the per-user runtime folder from XDG_RUNTIME_DIR, or from TMPDIR with /tmp as fallback,
 * and has ensurePrivate() create it as 0700 and verify that it is a directory owned by the
 * effective user with no group or other permission bits.
 */
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{

std::string RuntimeFolder::locate (std::string& error)
{
    std::string path;

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
    {
        path = std::string (runtime) + "/velto";
    }
    else
    {
        const char* temp = std::getenv ("TMPDIR");
        // The uid keeps users apart in a shared temp folder, e.g. /tmp/velto-1000.
        path = std::string (temp != nullptr && *temp != 0 ? temp : "/tmp") + "/velto-" + std::to_string (::geteuid());
    }

    return ensurePrivate (path, error) ? path : std::string();
}

bool RuntimeFolder::ensurePrivate (const std::string& path, std::string& error)
{
    // EEXIST is accepted: an existing path is judged by lstat below.
    if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = "Cannot create " + path + ": " + std::strerror (errno);
        return false;
    }

    struct stat info
    {
    };

    // lstat, not stat, so a symlink fails S_ISDIR instead of being followed.
    if (::lstat (path.c_str(), &info) != 0)
    {
        error = "Cannot read " + path + ": " + std::strerror (errno);
        return false;
    }

    // 077 covers every group and other bit: 0700 passes, 0750 is refused.
    if (!S_ISDIR (info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    {
        error = path + " is not a private folder of this user";
        return false;
    }

    error.clear();
    return true;
}

} // namespace velto
