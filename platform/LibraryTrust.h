#pragma once

#include <string>

namespace velto
{

/**
    Whether a shared library file may be loaded without handing the user's rights
    to someone else.

    A library that another user can replace, or that lies in a folder where another
    user can swap it, would run that user's code in our process. So the file, every
    folder from its own up to stopFolder, and every file a link on the way leads to
    (with the folder holding it) must be owned by root or by the current user and
    writable by their owner alone. Whatever cannot be checked is not trusted.

    When the file is refused and reason is given, it receives a short text saying
    which path failed and why, for a log line.
*/
bool isTrustedLibraryFile (const std::string& path, const std::string& stopFolder, std::string* reason = nullptr);

} // namespace velto
