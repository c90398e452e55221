#pragma once

#include <cstddef>
#include <string>

namespace velto
{

/** What a bounded read of a regular file found (see readRegularFile()). */
struct RegularFileRead
{
    /** True when content holds the whole file. */
    bool ok = false;

    std::string content;

    /** Why not: "not a regular file", "larger than N bytes" or the system's text. */
    std::string error;

    /** The system's error number behind error, taken where the call failed; 0 when the
        file was refused for its kind or its size. Callers tell a failure of the moment
        (EIO, EMFILE, ...) from a file that will never read by it.
    */
    int systemError = 0;

    /** True when the refusal was for the size alone. */
    bool tooLarge = false;
};

/**
    Reads a whole file that must be a regular file of at most maxBytes.

    Whatever the path names, the read neither blocks nor takes memory without end:
    the file is opened without blocking (a named pipe with no writer does not
    stall), a device, pipe or folder is refused before any byte is read (a link to
    /dev/zero or /dev/urandom included), the size is checked before reading, and at
    most maxBytes + 1 bytes are ever read, so a file that grows meanwhile is refused
    too. A path that cannot even be opened but names something other than a regular
    file (a socket, a device without a driver) is "not a regular file" as well.
*/
RegularFileRead readRegularFile (const std::string& path, size_t maxBytes);

/** The same read, its findings handed out one by one. */
bool readRegularFile (const std::string& path, size_t maxBytes, std::string& content, std::string& error, bool* tooLarge = nullptr);

/**
    Whether a new file can be created in a folder: creates a hidden file of its own there
    and removes it again, so a read-only file system or a full one counts too, which
    the folder's permissions would not tell. Returns false with the system's text in
    error.
*/
bool canCreateFileIn (const std::string& folder, std::string& error);

} // namespace velto
