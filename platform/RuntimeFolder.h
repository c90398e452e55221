#pragma once

#include <string>

namespace velto
{

/**
    The per-user folder that holds the broadcast sockets and lock files.

    $XDG_RUNTIME_DIR/velto when that variable is set, else velto-<uid> in the
    temporary folder. The folder is created with mode 0700 and refused unless it
    is a real directory owned by the user and closed to everyone else: another
    user who could write there could plant sockets or take the lock.
*/
struct RuntimeFolder
{
    /** Returns the folder's path, creating it when missing; on refusal returns an
        empty path and puts the reason in error.
    */
    static std::string locate (std::string& error);

    /** Checks (and creates, when missing) a given folder by the same rules. */
    static bool ensurePrivate (const std::string& path, std::string& error);
};

} // namespace velto
