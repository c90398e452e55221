/*
 * Delivers short texts to every listening process of the same user through Unix datagram sockets
 * named bus-<pid>-<n>.sock in a private runtime folder. send() resolves the folder, lists the
 * matching socket files and sends to each without blocking, unlinking sockets that refuse the
 * connection. BroadcastReceiver binds its own socket there with SO_PASSCRED on, so each datagram
 * arrives with the sender's credentials. receive() loops over readOne(), dropping datagrams from
 * other uids and polling until a text comes or the deadline passes; SocketFolder lets both ends
 * reach a path too long for sun_path.
 */
#include "BroadcastBus.h"
#include "RuntimeFolder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velto
{

namespace
{
    constexpr const char* socketPrefix = "bus-";
    constexpr const char* socketSuffix = ".sock";

    // Something must lie between prefix and suffix: "bus-.sock" itself is 9 characters, not more
    // than 4 + 5, so it is rejected, as are "." and "..".
    bool isBusSocketName (const std::string& name)
    {
        const std::string prefix (socketPrefix), suffix (socketSuffix);
        return name.size() > prefix.size() + suffix.size()
               && name.compare (0, prefix.size(), prefix) == 0
               && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    /** Keeps a socket folder open so that a socket whose full path is longer than
        sun_path allows can still be named through /proc/self/fd.
    */
    class SocketFolder
    {
    public:
        // O_PATH opens the folder only to name it; when the open fails, handle stays negative and
        // makeAddress simply fails on long paths.
        explicit SocketFolder (std::string folderPath)
            : path (std::move (folderPath)),
              handle (::open (path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        {
        }

        ~SocketFolder()
        {
            if (handle >= 0)
                ::close (handle);
        }

        SocketFolder (const SocketFolder&) = delete;
        SocketFolder& operator= (const SocketFolder&) = delete;

        std::string fullPath (const std::string& name) const { return path + "/" + name; }

        // Fills address with a NUL-terminated path and returns false when even the /proc/self/fd
        // form does not fit; send() and the receiver's bind both use it, so they agree on the name
        // a socket is reached by.
        bool makeAddress (const std::string& name, sockaddr_un& address) const
        {
            address = {};
            address.sun_family = AF_UNIX;

            auto socketPath = fullPath (name);

            // Deep runtime folders (a test's, or a long XDG_RUNTIME_DIR) exceed the
            // kernel's limit; the folder's descriptor gives a short name for the same file.
            if (socketPath.size() >= sizeof (address.sun_path) && handle >= 0)
                socketPath = "/proc/self/fd/" + std::to_string (handle) + "/" + name;

            if (socketPath.size() >= sizeof (address.sun_path))
                return false;

            // The + 1 copies the terminator; the size check above leaves room for it.
            std::memcpy (address.sun_path, socketPath.c_str(), socketPath.size() + 1);
            return true;
        }

    private:
        std::string path;
        int handle = -1;
    };

    // A given folder must pass the same privacy check as the default one; on refusal the empty
    // result tells callers to stop, with the reason in error.
    std::string resolveFolder (const std::string& folder, std::string& error)
    {
        if (folder.empty())
            return RuntimeFolder::locate (error);

        return RuntimeFolder::ensurePrivate (folder, error) ? folder : std::string();
    }

    // Returns bare names, not paths; an unreadable folder yields an empty list, so send() then
    // reports 0 reached.
    std::vector<std::string> listSocketNames (const std::string& folder)
    {
        std::vector<std::string> names;

        if (auto* dir = ::opendir (folder.c_str()))
        {
            while (auto* entry = ::readdir (dir))
                if (isBusSocketName (entry->d_name))
                    names.push_back (entry->d_name);

            ::closedir (dir);
        }

        return names;
    }
} // namespace

int BroadcastBus::send (const std::string& text, const std::string& folder)
{
    std::string error;
    const auto path = resolveFolder (folder, error);

    if (path.empty())
        return -1;

    // One unbound socket serves every destination in the loop.
    const int sender = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    if (sender < 0)
        return -1;

    const SocketFolder socketFolder (path);
    int reached = 0;

    for (const auto& name : listSocketNames (path))
    {
        sockaddr_un address;

        if (!socketFolder.makeAddress (name, address))
            continue;

        // MSG_DONTWAIT keeps a listener with a full queue from stalling the sender: that send
        // fails and is just not counted. MSG_NOSIGNAL avoids SIGPIPE.
        const auto sent = ::sendto (sender, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&address), sizeof (address));

        // Only ECONNREFUSED removes the file; other failures, such as EAGAIN on a full queue,
        // leave it for the next send.
        if (sent >= 0)
            ++reached;
        else if (errno == ECONNREFUSED)
            ::unlink (socketFolder.fullPath (name).c_str()); // nobody is bound to it any more: its process died
    }

    ::close (sender);
    // Counts successful sends, including one to a receiver of this same process listening in the
    // folder.
    return reached;
}

//==============================================================================
BroadcastReceiver::BroadcastReceiver (const std::string& folder)
{
    // error is the member here, so a refused folder shows in getError() and the receiver stays
    // closed.
    const auto path = resolveFolder (folder, error);

    if (path.empty())
        return;

    // The pid keeps names apart across processes and the counter within one, e.g. bus-1234-0.sock,
    // then bus-1234-1.sock.
    static std::atomic<int> counter{0};
    const auto name = socketPrefix + std::to_string (::getpid()) + "-" + std::to_string (counter++) + socketSuffix;
    const SocketFolder socketFolder (path);
    // socketPath keeps the real path, not the /proc form, so the destructor's unlink and the error
    // texts use a name valid outside this process.
    socketPath = socketFolder.fullPath (name);

    sockaddr_un address;

    if (!socketFolder.makeAddress (name, address))
    {
        error = "Socket path too long: " + socketPath;
        return;
    }

    descriptor = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;

    // SO_PASSCRED is set before bind so the kernel attaches SCM_CREDENTIALS to each datagram that
    // readOne() checks. A leftover file is unlinked first because bind fails on an existing socket
    // file; the comma operator keeps only bind's result.
    if (descriptor < 0
        || ::setsockopt (descriptor, SOL_SOCKET, SO_PASSCRED, &on, sizeof (on)) != 0
        || (::unlink (socketPath.c_str()), ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address))) != 0)
    {
        error = "Cannot listen on " + socketPath + ": " + std::strerror (errno);

        if (descriptor >= 0)
            ::close (descriptor);

        // With -1, isOpen() is false and the destructor skips the unlink.
        descriptor = -1;
    }
}

BroadcastReceiver::~BroadcastReceiver()
{
    // Only an open receiver unlinks, so a failed constructor does not remove the file at
    // socketPath here.
    if (descriptor >= 0)
    {
        ::close (descriptor);
        ::unlink (socketPath.c_str());
    }
}

// Takes one datagram without waiting: none when the queue is empty or recvmsg fails, refused for
// missing credentials or another uid, else text. A refused datagram is consumed all the same.
BroadcastReceiver::Read BroadcastReceiver::readOne (std::string& text)
{
    // A datagram longer than maxTextSize is truncated by the kernel to this size.
    std::vector<char> buffer (BroadcastBus::maxTextSize);
    // Sized for exactly one ucred and aligned as cmsghdr needs.
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (ucred))];

    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof (control);

    const auto size = ::recvmsg (descriptor, &message, MSG_DONTWAIT);

    if (size < 0)
        return Read::none;

    for (auto* header = CMSG_FIRSTHDR (&message); header != nullptr; header = CMSG_NXTHDR (&message, header))
    {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS)
        {
            ucred credentials;
            std::memcpy (&credentials, CMSG_DATA (header), sizeof (credentials));

            if (credentials.uid != ::geteuid())
                return Read::refused;

            // text is written only here, so it keeps its old value on none or refused.
            text.assign (buffer.data(), (size_t) size);
            return Read::text;
        }
    }

    return Read::refused; // no credentials: the sender cannot be checked
}

bool BroadcastReceiver::receive (std::string& text, int timeoutMs)
{
    if (descriptor < 0)
        return false;

    using Clock = std::chrono::steady_clock;
    // A negative timeout is clamped only for the deadline; below, remaining stays -1 and poll
    // waits forever.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs < 0 ? 0 : timeoutMs);

    for (;;)
    {
        const auto result = readOne (text);

        if (result == Read::text)
            return true;

        // The refused datagram is already gone, so the next one is read at once without polling.
        if (result == Read::refused)
            continue;

        int remaining = -1;

        // Example: timeoutMs 0 sets the deadline to now, so after one empty read left is 0 and
        // receive returns false: a single non-blocking check.
        if (timeoutMs >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

            if (left <= 0)
                return false;

            remaining = (int) left;
        }

        pollfd fd{descriptor, POLLIN, 0};

        // EINTR, readiness and a poll timeout all lead back to readOne, and the deadline check
        // then decides.
        if (::poll (&fd, 1, remaining) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace velto
