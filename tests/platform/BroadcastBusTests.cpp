#include "helpers/TempFolder.h"
#include "platform/BroadcastBus.h"
#include "platform/RuntimeFolder.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using velto::BroadcastBus;
using velto::BroadcastReceiver;
using velto::test::TempFolder;

namespace
{
/** What the next datagrams read report as their sender, in place of the kernel's word. */
enum class Forgery
{
    otherUser,    // a user other than this process's
    noCredentials // no credentials at all
};

std::mutex forgeriesLock;
std::deque<Forgery> forgeries;
} // namespace

// The test program's own recvmsg, to which the bus's receiver is bound: it reads from the
// kernel and, while forgeries are queued, changes what the datagram says of its sender. So
// the sender check meets texts of another user without the rights to send as one.
extern "C" ssize_t recvmsg (int descriptor, msghdr* message, int flags)
{
    const auto size = static_cast<ssize_t> (::syscall (SYS_recvmsg, descriptor, message, flags));
    std::lock_guard<std::mutex> guard (forgeriesLock);

    if (size < 0 || forgeries.empty())
        return size;

    const auto forgery = forgeries.front();
    forgeries.pop_front();

    if (forgery == Forgery::noCredentials)
    {
        message->msg_controllen = 0;
        return size;
    }

    for (auto* header = CMSG_FIRSTHDR (message); header != nullptr; header = CMSG_NXTHDR (message, header))
    {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS)
        {
            ucred credentials;
            std::memcpy (&credentials, CMSG_DATA (header), sizeof (credentials));
            credentials.uid = ::geteuid() + 1;
            std::memcpy (CMSG_DATA (header), &credentials, sizeof (credentials));
        }
    }

    return size;
}

namespace
{
/** Forks a listener that reports through its exit status whether the text arrived. */
pid_t startListeningProcess (const std::string& folder, const std::string& expected, int readyPipe)
{
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        BroadcastReceiver receiver (folder);
        const char ready = receiver.isOpen() ? 1 : 0;
        [[maybe_unused]] auto written = ::write (readyPipe, &ready, 1);
        std::string text;
        ::_exit (receiver.receive (text, 5000) && text == expected ? 0 : 1);
    }

    return pid;
}

int exitStatusOf (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

TEST (BroadcastBus, ReachesEveryListeningProcess)
{
    TempFolder folder;
    int pipes[2];
    ASSERT_EQ (::pipe (pipes), 0);

    const pid_t first = startListeningProcess (folder.getPath(), "Velto QVM control change", pipes[1]);
    const pid_t second = startListeningProcess (folder.getPath(), "Velto QVM control change", pipes[1]);
    char ready[2] = {};
    ASSERT_EQ (::read (pipes[0], ready, 1) + ::read (pipes[0], ready + 1, 1), 2);
    EXPECT_EQ (ready[0] + ready[1], 2);

    EXPECT_EQ (BroadcastBus::send ("Velto QVM control change", folder.getPath()), 2);
    EXPECT_EQ (exitStatusOf (first), 0);
    EXPECT_EQ (exitStatusOf (second), 0);
    ::close (pipes[0]);
    ::close (pipes[1]);
}

TEST (BroadcastBus, FolderDeeperThanASocketAddressStillCarriesTexts)
{
    // A checkout's test folders can be nested deep enough that the socket's full path
    // no longer fits a socket address.
    TempFolder folder;
    const auto deep = folder.getPath() + "/" + std::string (120, 'd');
    ASSERT_EQ (::mkdir (deep.c_str(), 0700), 0);

    BroadcastReceiver receiver (deep);
    ASSERT_TRUE (receiver.isOpen()) << receiver.getError();
    EXPECT_GT (receiver.getSocketPath().size(), sizeof (sockaddr_un::sun_path));

    EXPECT_EQ (BroadcastBus::send ("Velto QVM control change", deep), 1);
    std::string text;
    EXPECT_TRUE (receiver.receive (text, 1000));
    EXPECT_EQ (text, "Velto QVM control change");
}

TEST (BroadcastBus, SocketOfADeadProcessIsSkippedAndRemoved)
{
    TempFolder folder;
    BroadcastReceiver alive (folder.getPath());
    ASSERT_TRUE (alive.isOpen()) << alive.getError();

    int pipes[2];
    ASSERT_EQ (::pipe (pipes), 0);
    const pid_t dying = ::fork();

    if (dying == 0)
    {
        BroadcastReceiver receiver (folder.getPath());
        const char ready = 1;
        [[maybe_unused]] auto written = ::write (pipes[1], &ready, 1);
        ::pause();
        ::_exit (0);
    }

    char ready = 0;
    ASSERT_EQ (::read (pipes[0], &ready, 1), 1);
    ::kill (dying, SIGKILL); // no destructor runs: the socket file stays behind
    exitStatusOf (dying);

    EXPECT_EQ (BroadcastBus::send ("hello", folder.getPath()), 1);
    std::string text;
    EXPECT_TRUE (alive.receive (text, 1000));
    EXPECT_EQ (text, "hello");

    // Only the live listener's socket is left.
    EXPECT_EQ (BroadcastBus::send ("again", folder.getPath()), 1);
    int sockets = 0;
    for (auto* dir = ::opendir (folder.getPath().c_str()); dir != nullptr; dir = nullptr)
    {
        while (auto* entry = ::readdir (dir))
            sockets += std::string (entry->d_name).find (".sock") != std::string::npos ? 1 : 0;
        ::closedir (dir);
    }
    EXPECT_EQ (sockets, 1);
    ::close (pipes[0]);
    ::close (pipes[1]);
}

TEST (BroadcastBus, TextFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to send as another user";

    TempFolder folder ("/tmp"); // every parent must let the other user pass
    BroadcastReceiver receiver (folder.getPath());
    ASSERT_TRUE (receiver.isOpen()) << receiver.getError();

    // Open the way for the other user; only the credentials check can stop its text now.
    ::chmod (folder.getPath().c_str(), 0755);
    ::chmod (receiver.getSocketPath().c_str(), 0777);

    const pid_t intruder = ::fork();

    if (intruder == 0)
    {
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);

        const int sender = ::socket (AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", receiver.getSocketPath().c_str());
        const auto sent = ::sendto (sender, "exit", 4, 0, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        ::_exit (sent == 4 ? 0 : 3);
    }

    ASSERT_EQ (exitStatusOf (intruder), 0);
    ::chmod (folder.getPath().c_str(), 0700);
    EXPECT_EQ (BroadcastBus::send ("from the owner", folder.getPath()), 1);

    std::string text;
    ASSERT_TRUE (receiver.receive (text, 1000));
    EXPECT_EQ (text, "from the owner");
    EXPECT_FALSE (receiver.receive (text, 0));
}

TEST (BroadcastBus, TextsFromAnotherUserOrWithoutCredentialsAreRefused)
{
    // Runs as any user: the test's recvmsg reports the first two texts as another user's
    // and as one without credentials.
    TempFolder folder;
    BroadcastReceiver receiver (folder.getPath());
    ASSERT_TRUE (receiver.isOpen()) << receiver.getError();

    for (const auto* text : {"from another user", "without credentials", "from the owner"})
        ASSERT_EQ (BroadcastBus::send (text, folder.getPath()), 1);

    {
        std::lock_guard<std::mutex> guard (forgeriesLock);
        forgeries = {Forgery::otherUser, Forgery::noCredentials};
    }

    std::string text;
    ASSERT_TRUE (receiver.receive (text, 1000));
    EXPECT_EQ (text, "from the owner");
    EXPECT_FALSE (receiver.receive (text, 0));

    std::lock_guard<std::mutex> guard (forgeriesLock);
    EXPECT_TRUE (forgeries.empty()) << "the receiver read the texts some other way";
}

TEST (RuntimeFolder, RefusesAFolderOthersCanEnter)
{
    TempFolder folder;
    const auto path = folder / "bus";
    std::string error;

    ASSERT_TRUE (velto::RuntimeFolder::ensurePrivate (path, error)) << error;
    struct stat info
    {
    };
    ASSERT_EQ (::stat (path.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    ::chmod (path.c_str(), 0755);
    EXPECT_FALSE (velto::RuntimeFolder::ensurePrivate (path, error));
    EXPECT_FALSE (error.empty());
    EXPECT_EQ (BroadcastBus::send ("x", path), -1);
    EXPECT_FALSE (BroadcastReceiver (path).isOpen());
}

TEST (RuntimeFolder, FollowsXdgRuntimeDir)
{
    TempFolder folder;
    const char* old = std::getenv ("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv ("XDG_RUNTIME_DIR", folder.getPath().c_str(), 1);

    std::string error;
    EXPECT_EQ (velto::RuntimeFolder::locate (error), folder / "velto");

    if (old != nullptr)
        ::setenv ("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
}
