#pragma once

#include <cstddef>
#include <string>

namespace velto
{

/**
    Reads a whole file that must be a regular file of at most maxBytes.

    Whatever the path names, the read neither blocks nor takes memory without end:
    the file is opened without blocking (a named pipe with no writer does not
    stall), a device, pipe or folder is refused before any byte is read (a link to
    /dev/zero or /dev/urandom included), the size is checked before reading, and at
    most maxBytes + 1 bytes are ever read, so a file that grows meanwhile is refused
    too. Returns false with a short reason in error ("not a regular file", "larger
    than N bytes" or the system's text). When tooLarge is given it tells whether the
    refusal was for the size alone, for callers that word that case their own way.
*/
bool readRegularFile (const std::string& path, size_t maxBytes, std::string& content, std::string& error, bool* tooLarge = nullptr);

/**
    Whether a new file can be created in a folder: creates a hidden file of its own there
    and removes it again, so a read-only file system or a full one counts too, which
    the folder's permissions would not tell. Returns false with the system's text in
    error.
*/
bool canCreateFileIn (const std::string& folder, std::string& error);

} // namespace velto
