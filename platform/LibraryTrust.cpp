#include "LibraryTrust.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{

namespace
{
    /** Links followed at most, as the kernel does before giving up with ELOOP. */
    constexpr int maxLinkHops = 40;

    enum class Kind
    {
        file,
        folder
    };

    /** Empty when the path (links followed) is of the kind, owned by root or us and
        writable by its owner only; else why not.
    */
    std::string checkEntry (const std::string& path, Kind kind)
    {
        struct stat info = {};

        if (::stat (path.c_str(), &info) != 0)
            return path + " cannot be read";

        if (kind == Kind::file && !S_ISREG (info.st_mode))
            return path + " is not a regular file";

        if (info.st_uid != 0 && info.st_uid != ::geteuid())
            return path + " is owned by another user";

        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return path + " is writable by other users";

        return {};
    }

    std::string parentOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');

        if (slash == std::string::npos)
            return ".";

        return slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    std::string withoutTrailingSlash (std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();

        return path;
    }

    /** The file and the folder that holds it. */
    std::string checkFileAndFolder (const std::string& path)
    {
        auto why = checkEntry (path, Kind::file);
        return why.empty() ? checkEntry (parentOf (path), Kind::folder) : why;
    }

    /** Every file a chain of links passes through on its way from path, each with its folder. */
    std::string checkLinkChain (std::string path)
    {
        for (int hop = 0; hop < maxLinkHops; ++hop)
        {
            struct stat info = {};

            if (::lstat (path.c_str(), &info) != 0)
                return path + " cannot be read";

            if (!S_ISLNK (info.st_mode))
                return {};

            char target[PATH_MAX] = {};
            const auto length = ::readlink (path.c_str(), target, sizeof (target) - 1);

            if (length <= 0)
                return path + " cannot be read";

            const std::string next (target, size_t (length));
            path = next.front() == '/' ? next : parentOf (path) + "/" + next;

            if (auto why = checkFileAndFolder (path); !why.empty())
                return why;
        }

        return path + " is a link too many";
    }

    std::string findDistrust (const std::string& path, const std::string& stopFolder)
    {
        if (auto why = checkEntry (path, Kind::file); !why.empty())
            return why;

        const auto stop = withoutTrailingSlash (stopFolder);

        for (auto folder = parentOf (path);; folder = parentOf (folder))
        {
            if (auto why = checkEntry (folder, Kind::folder); !why.empty())
                return why;

            if (folder == stop || folder == "/" || folder == ".")
                break;
        }

        if (auto why = checkLinkChain (path); !why.empty())
            return why;

        // Links in the folders on the way count as well: the file as finally reached.
        char resolved[PATH_MAX] = {};

        if (::realpath (path.c_str(), resolved) == nullptr)
            return path + " cannot be resolved";

        return checkFileAndFolder (resolved);
    }
} // namespace

bool isTrustedLibraryFile (const std::string& path, const std::string& stopFolder, std::string* reason)
{
    const auto why = findDistrust (path, stopFolder);

    if (reason != nullptr)
        *reason = why;

    return why.empty();
}

} // namespace velto
