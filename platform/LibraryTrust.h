#pragma once

#include <string>

namespace velto
{

/**
    Whether a shared library file may be loaded without handing the user's rights
    to someone else.

    A library that another user can replace, or that lies in a folder where another
    user can swap it, would run that user's code in our process. So the file, every
    folder from its own up to stopFolder, and the file and folder a link leads to
    must be writable by their owner alone. Whatever cannot be checked is not trusted.
*/
bool isTrustedLibraryFile (const std::string& path, const std::string& stopFolder);

} // namespace velto
