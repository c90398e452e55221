/*
 * Tests a lock named "unit" in a folder. acquire takes a timeout in milliseconds, and getError
 * holds the reason for the last failure or stays empty after success. A forked child takes the
 * lock and leaves with _exit, so only process exit lets it go. A folder others can enter is
 * refused before any waiting.
 */
#include "helpers/TempFolder.h"
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using velto::FileLock;
using velto::test::TempFolder;

TEST (FileLock, WaitsForAnotherProcessToLetGo)
{
    TempFolder folder;
    // held tells the parent the child has the lock; letGo tells the child to exit.
    int held[2], letGo[2];
    ASSERT_EQ (::pipe (held), 0);
    ASSERT_EQ (::pipe (letGo), 0);

    const pid_t holder = ::fork();

    if (holder == 0)
    {
        FileLock lock ("unit", folder.getPath());
        const char taken = lock.acquire (0) ? 1 : 0;
        [[maybe_unused]] auto written = ::write (held[1], &taken, 1);
        char ignored = 0;
        [[maybe_unused]] auto got = ::read (letGo[0], &ignored, 1);
        ::_exit (0); // without the destructor: the kernel lets go
    }

    char taken = 0;
    ASSERT_EQ (::read (held[0], &taken, 1), 1);
    ASSERT_EQ (taken, 1);

    FileLock lock ("unit", folder.getPath());
    // The error names the lock file, here folder/unit.lock.
    EXPECT_FALSE (lock.acquire (20));
    EXPECT_EQ (lock.getError(), "Timed out after 20 ms waiting for " + folder.getPath() + "/unit.lock");

    const char go = 1;
    ASSERT_EQ (::write (letGo[1], &go, 1), 1);
    // The long timeout only has to outlast the child's exit after it reads letGo.
    EXPECT_TRUE (lock.acquire (60000)) << lock.getError();
    EXPECT_TRUE (lock.getError().empty());

    // Reaps the child so it is not left as a zombie.
    int status = 0;
    ::waitpid (holder, &status, 0);

    for (int fd : {held[0], held[1], letGo[0], letGo[1]})
        ::close (fd);
}

TEST (FileLock, AFolderOthersCanEnterIsRefused)
{
    TempFolder folder;
    ::chmod (folder.getPath().c_str(), 0777);

    // With the folder at mode 0777, acquire fails at once with that reason.
    FileLock lock ("unit", folder.getPath());
    EXPECT_FALSE (lock.acquire (0));
    EXPECT_EQ (lock.getError(), folder.getPath() + " is not a private folder of this user");
}
