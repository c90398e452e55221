/*
 * Tests isTrustedLibraryFile, which accepts a candidate only if it is a regular file. The file,
 * every link on the way to it, and each folder from there up to the stop folder must not be group-
 * or other-writable. As the root-only test shows, they must also not be owned by another user.
 * Folders above the stop folder are not checked. An optional string receives the reason for a
 * refusal.
 */
#include "helpers/TempFolder.h"
#include "platform/LibraryTrust.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using velto::isTrustedLibraryFile;
using velto::test::TempFolder;

namespace
{
// Writes a small file and sets its mode; the default 0644 lets only the owner write.
std::string makeFile (const std::string& path, mode_t mode = 0644)
{
    std::ofstream (path) << "library";
    ::chmod (path.c_str(), mode);
    return path;
}
} // namespace

TEST (LibraryTrust, OnlyFilesAndFoldersThatOthersCannotWriteAreTrusted)
{
    // Every folder starts at 0755 and the file at 0644, so only each case's change can cause a
    // refusal.
    TempFolder root;
    ::chmod (root.getPath().c_str(), 0755);
    const auto folder = root / "Velto QVM";
    ::mkdir (folder.c_str(), 0755);
    const auto deeper = folder + "/x64";
    ::mkdir (deeper.c_str(), 0755);
    const auto library = makeFile (deeper + "/libveltoqvmapi_x64.so");

    EXPECT_TRUE (isTrustedLibraryFile (library, root.getPath()));

    struct Case
    {
        std::string path;
        mode_t mode;
        bool isFolder;
    };
    // Each case opens one place to group or others writing, 0664 for the group and 0646 for
    // others, then puts back the usual mode.
    for (const auto& change : {Case{library, 0664, false}, Case{library, 0646, false}, Case{deeper, 0775, true}, Case{folder, 0757, true}})
    {
        ::chmod (change.path.c_str(), change.mode);
        EXPECT_FALSE (isTrustedLibraryFile (library, root.getPath())) << change.path;
        ::chmod (change.path.c_str(), change.isFolder ? 0755 : 0644);
    }

    // Folders above the stop folder are not the search's business.
    ::chmod (root.getPath().c_str(), 0777);
    // The 0777 root lies above this stop folder, so it no longer counts; with root as the stop
    // folder it does.
    EXPECT_TRUE (isTrustedLibraryFile (library, folder));
    EXPECT_FALSE (isTrustedLibraryFile (library, root.getPath()));
}

TEST (LibraryTrust, ALinkMustNotLeadWhereOthersCanWrite)
{
    TempFolder root;
    // chmod follows mkdir because the umask can strip bits from the mode mkdir is given.
    const auto open = root / "open";
    ::mkdir (open.c_str(), 0777);
    ::chmod (open.c_str(), 0777);
    const auto target = makeFile (open + "/libreal.so");
    const auto link = root / "libveltoqvmapi_x64.so";
    ASSERT_EQ (::symlink (target.c_str(), link.c_str()), 0);

    EXPECT_FALSE (isTrustedLibraryFile (link, root.getPath()));
    EXPECT_FALSE (isTrustedLibraryFile (root / "missing.so", root.getPath()));
    EXPECT_FALSE (isTrustedLibraryFile (open, root.getPath())); // a folder is no library
}

TEST (LibraryTrust, WhatAnotherUserOwnsIsRefusedAllTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root; run the tests as root to check that a library "
                        "planted by another user, or in a folder or behind a link of another user, is refused";

    const uid_t otherUser = 65534; // nobody
    TempFolder root;
    ::chmod (root.getPath().c_str(), 0755);
    const auto folder = root / "Velto QVM";
    ::mkdir (folder.c_str(), 0755);
    const auto library = makeFile (folder + "/libveltoqvmapi_x64.so");

    // A chain of links: the library found is a link into a second folder, whose link leads on to the file.
    const auto hop = root / "hop";
    const auto real = root / "real";
    ::mkdir (hop.c_str(), 0755);
    ::mkdir (real.c_str(), 0755);
    const auto target = makeFile (real + "/libreal.so");
    // linked leads to hop/libhop.so, which leads on to real/libreal.so, so the check has to follow
    // two links.
    ASSERT_EQ (::symlink (target.c_str(), (hop + "/libhop.so").c_str()), 0);
    const auto linked = folder + "/libVeltoAPI.so";
    ASSERT_EQ (::symlink ((hop + "/libhop.so").c_str(), linked.c_str()), 0);

    ASSERT_TRUE (isTrustedLibraryFile (library, root.getPath()));
    ASSERT_TRUE (isTrustedLibraryFile (linked, root.getPath()));

    struct Case
    {
        std::string candidate, givenAway;
    };
    // Each case gives one file or folder on a path to the other user, expects a refusal naming
    // ownership, and gives it back to root.
    for (const auto& c : {Case{library, library}, Case{library, folder}, Case{library, root.getPath()}, Case{linked, hop}, Case{linked, target}, Case{linked, real}})
    {
        ASSERT_EQ (::chown (c.givenAway.c_str(), otherUser, (gid_t) -1), 0);
        std::string reason;
        EXPECT_FALSE (isTrustedLibraryFile (c.candidate, root.getPath(), &reason)) << c.givenAway;
        EXPECT_NE (reason.find (" is owned by another user"), std::string::npos) << reason;
        ::chown (c.givenAway.c_str(), 0, (gid_t) -1);
    }
}
