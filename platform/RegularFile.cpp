/*
 * Reads a whole regular file under hard limits on its kind and size, and probes whether a folder
 * accepts new files. readRegularFile opens without blocking, checks type and size with fstat on
 * the open descriptor, then reads at most one byte past the limit; the overload with
 * out-parameters wraps it. Descriptor closes each opened file on every return path.
 */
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

RegularFileRead readRegularFile (const std::string& path, size_t maxBytes)
{
    RegularFileRead read;

    // errno goes into the result where the call failed: later calls may change it.
    const auto failWith = [&read] (int systemError, std::string text)
    {
        read.content.clear();
        read.systemError = systemError;
        // A system error wins over the text, so error is strerror whenever systemError is
        // non-zero.
        read.error = systemError != 0 ? std::strerror (systemError) : std::move (text);
        return read;
    };

    const Descriptor file{::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};

    if (file.fd < 0)
    {
        // Saved before stat(), which may overwrite errno.
        const int openError = errno;
        struct stat info = {};

        // stat only refines the message: a path that cannot be opened but names a non-regular file
        // reports its kind instead of the open error.
        if (::stat (path.c_str(), &info) == 0 && !S_ISREG (info.st_mode))
            return failWith (0, "not a regular file");

        return failWith (openError, {});
    }

    struct stat info = {};

    // fstat on the descriptor checks the very file opened, not whatever the path names afterwards.
    if (::fstat (file.fd, &info) != 0)
        return failWith (errno, {});

    if (!S_ISREG (info.st_mode))
        return failWith (0, "not a regular file");

    // Example: with maxBytes 100, a 101-byte file is refused here before any read.
    if (info.st_size < 0 || (unsigned long long) info.st_size > maxBytes)
    {
        read.tooLarge = true;
        return failWith (0, tooLargeText (maxBytes));
    }

    read.content.reserve ((size_t) info.st_size);
    char buffer[16384];

    // The size may change after the check: never read more than one byte past the limit.
    while (read.content.size() <= maxBytes)
    {
        // At most maxBytes + 1 in total: with maxBytes 100 and 100 bytes read, wanted is 1, so a
        // file that grew shows up as 101 bytes.
        const auto wanted = std::min (sizeof (buffer), maxBytes + 1 - read.content.size());
        const auto n = ::read (file.fd, buffer, wanted);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return failWith (errno, {});

        if (n == 0)
            break;

        read.content.append (buffer, size_t (n));
    }

    if (read.content.size() > maxBytes)
    {
        read.tooLarge = true;
        return failWith (0, tooLargeText (maxBytes));
    }

    read.ok = true;
    return read;
}

bool readRegularFile (const std::string& path, size_t maxBytes, std::string& content, std::string& error, bool* tooLarge)
{
    auto read = readRegularFile (path, maxBytes);
    content = std::move (read.content);
    error = std::move (read.error);

    if (tooLarge != nullptr)
        *tooLarge = read.tooLarge;

    return read.ok;
}

bool canCreateFileIn (const std::string& folder, std::string& error)
{
    std::string probe = folder + "/.write-check-XXXXXX";
    // mkostemp replaces XXXXXX with a unique suffix and creates the file exclusively, so no
    // existing file is touched.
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
