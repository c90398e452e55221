#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{

namespace
{
    /** Closes a descriptor when it goes out of scope. */
    struct Descriptor
    {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
    };

    std::string tooLargeText (size_t maxBytes)
    {
        return "larger than " + std::to_string (maxBytes) + " bytes";
    }
} // namespace

bool readRegularFile (const std::string& path, size_t maxBytes, std::string& content, std::string& error, bool* tooLarge)
{
    content.clear();

    if (tooLarge != nullptr)
        *tooLarge = false;

    const Descriptor file{::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};

    if (file.fd < 0)
    {
        error = std::strerror (errno);
        return false;
    }

    struct stat info = {};

    if (::fstat (file.fd, &info) != 0)
    {
        error = std::strerror (errno);
        return false;
    }

    if (!S_ISREG (info.st_mode))
    {
        error = "not a regular file";
        return false;
    }

    if (info.st_size < 0 || (unsigned long long) info.st_size > maxBytes)
    {
        error = tooLargeText (maxBytes);

        if (tooLarge != nullptr)
            *tooLarge = true;

        return false;
    }

    content.reserve ((size_t) info.st_size);
    char buffer[16384];

    // The size may change after the check: never read more than one byte past the limit.
    while (content.size() <= maxBytes)
    {
        const auto wanted = std::min (sizeof (buffer), maxBytes + 1 - content.size());
        const auto n = ::read (file.fd, buffer, wanted);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            error = std::strerror (errno);
            content.clear();
            return false;
        }

        if (n == 0)
            break;

        content.append (buffer, size_t (n));
    }

    if (content.size() > maxBytes)
    {
        error = tooLargeText (maxBytes);
        content.clear();

        if (tooLarge != nullptr)
            *tooLarge = true;

        return false;
    }

    error.clear();
    return true;
}

bool canCreateFileIn (const std::string& folder, std::string& error)
{
    std::string probe = folder + "/.write-check-XXXXXX";
    const Descriptor file{::mkostemp (probe.data(), O_CLOEXEC)};

    if (file.fd < 0)
    {
        error = std::strerror (errno);
        return false;
    }

    ::unlink (probe.c_str());
    error.clear();
    return true;
}

} // namespace velto
