#include "helpers/TempFolder.h"
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using velto::test::TempFolder;

namespace
{
int countEntries (const std::string& folder)
{
    int count = 0;

    if (auto* listing = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (listing))
            count += std::string (entry->d_name) != "." && std::string (entry->d_name) != ".." ? 1 : 0;

        ::closedir (listing);
    }

    return count;
}

/** canCreateFileIn for a user who may not write the folder: nobody when this runs as root
    (root may write anywhere), else the user itself, with the folder made read-only.
*/
bool canCreateFileAsOtherUser (const std::string& folder)
{
    if (::geteuid() != 0)
    {
        ::chmod (folder.c_str(), 0555);
        std::string error;
        const auto created = velto::canCreateFileIn (folder, error);
        ::chmod (folder.c_str(), 0755);
        return created;
    }

    const auto* nobody = ::getpwnam ("nobody");
    const auto child = ::fork();

    if (child == 0)
    {
        if (nobody == nullptr || ::setgroups (0, nullptr) != 0 || ::setgid (nobody->pw_gid) != 0 || ::setuid (nobody->pw_uid) != 0)
            ::_exit (2);

        std::string error;
        ::_exit (velto::canCreateFileIn (folder, error) ? 1 : 0);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return !WIFEXITED (status) || WEXITSTATUS (status) != 0;
}
} // namespace

// Whether a file can be made in a folder is found by making one, which then goes again:
// a missing folder, a file in its place, a file system that takes no file (/proc, even
// for root) and a folder of another user all say no, with the system's reason.
TEST (RegularFile, CanCreateFileInTriesIt)
{
    TempFolder folder;
    std::ofstream (folder / "file") << "not a folder";
    ::chmod (folder.getPath().c_str(), 0755);

    struct Case
    {
        std::string path;
        bool expected;
        const char* reason;
    };

    const Case cases[] = {
        {folder.getPath(), true, ""},
        {folder / "missing", false, "No such file or directory"},
        {folder / "file", false, "Not a directory"},
        {"/proc", false, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        std::string error = "unchanged";
        EXPECT_EQ (velto::canCreateFileIn (c.path, error), c.expected);

        if (c.reason != nullptr)
            EXPECT_EQ (error, c.reason);
        else
            EXPECT_FALSE (error.empty());
    }

    EXPECT_EQ (countEntries (folder.getPath()), 1) << "the check left a file behind";
    EXPECT_FALSE (canCreateFileAsOtherUser (folder.getPath()));
}

// A read says why it failed: a refusal for the file's kind or size carries no system error,
// whatever the path names (a socket cannot even be opened); a failed call carries its own.
TEST (RegularFile, ReadSaysWhyNot)
{
    TempFolder folder;
    std::ofstream (folder / "small") << "four";
    std::ofstream (folder / "large") << "five!";
    ::mkfifo ((folder / "pipe").c_str(), 0600);

    const int listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto socketPath = folder / "socket";
    ASSERT_LT (socketPath.size(), sizeof (address.sun_path));
    std::memcpy (address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ (::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);

    struct Case
    {
        std::string path;
        const char* error;
        int systemError;
        bool tooLarge;
    };

    const Case cases[] = {
        {folder / "small", "", 0, false},
        {folder / "large", "larger than 4 bytes", 0, true},
        {folder.getPath(), "not a regular file", 0, false},
        {folder / "pipe", "not a regular file", 0, false},
        {socketPath, "not a regular file", 0, false},
        {folder / "missing", std::strerror (ENOENT), ENOENT, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto read = velto::readRegularFile (c.path, 4);
        EXPECT_EQ (read.ok, c.systemError == 0 && *c.error == 0);
        EXPECT_EQ (read.content, read.ok ? "four" : "");
        EXPECT_EQ (read.error, c.error);
        EXPECT_EQ (read.systemError, c.systemError);
        EXPECT_EQ (read.tooLarge, c.tooLarge);
    }

    ::close (listening);
}
