/*
 * Tests a per-name, per-folder lock that is held from construction. A second holder of the same
 * name is refused, while another name is independent. The lock is freed by destruction or by the
 * holder's process exit.
 */
#include "helpers/TempFolder.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using velto::InstanceLock;
using velto::test::TempFolder;

TEST (InstanceLock, OnlyOneHolderUntilReleased)
{
    TempFolder folder;
    {
        InstanceLock first ("Velto Control Panel", folder.getPath());
        ASSERT_TRUE (first.isHeld()) << first.getError();

        InstanceLock second ("Velto Control Panel", folder.getPath());
        EXPECT_FALSE (second.isHeld());
        // An empty error marks the refusal as plain contention, not a failure to set up the lock.
        EXPECT_TRUE (second.getError().empty());

        InstanceLock other ("Another Program", folder.getPath());
        EXPECT_TRUE (other.isHeld());
    }

    InstanceLock afterRelease ("Velto Control Panel", folder.getPath());
    EXPECT_TRUE (afterRelease.isHeld());
}

TEST (InstanceLock, ADeadHolderLeavesNoStaleLock)
{
    TempFolder folder;
    const pid_t holder = ::fork();

    if (holder == 0)
    {
        InstanceLock lock ("Velto Control Panel", folder.getPath());
        ::_exit (lock.isHeld() ? 0 : 1); // exits without the destructor
    }

    int status = 0;
    ::waitpid (holder, &status, 0);
    // The child's exit status tells whether it really held the lock.
    ASSERT_EQ (WEXITSTATUS (status), 0);

    InstanceLock lock ("Velto Control Panel", folder.getPath());
    EXPECT_TRUE (lock.isHeld());
}
