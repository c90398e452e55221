#include "LibraryTrust.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace velto
{

namespace
{
    bool isWritableByOwnerOnly (const std::string& path, bool mustBeFile)
    {
        struct stat info {};

        if (::stat (path.c_str(), &info) != 0)
            return false;

        if (mustBeFile && ! S_ISREG (info.st_mode))
            return false;

        return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
} // namespace

bool isTrustedLibraryFile (const std::string& path, const std::string& stopFolder)
{
    if (! isWritableByOwnerOnly (path, true))
        return false;

    const auto stop = withoutTrailingSlash (stopFolder);

    for (auto folder = parentOf (path);; folder = parentOf (folder))
    {
        if (! isWritableByOwnerOnly (folder, false))
            return false;

        if (folder == stop || folder == "/" || folder == ".")
            break;
    }

    char resolved[PATH_MAX] = {};

    if (::realpath (path.c_str(), resolved) == nullptr)
        return false;

    return isWritableByOwnerOnly (resolved, true) && isWritableByOwnerOnly (parentOf (resolved), false);
}

} // namespace velto
