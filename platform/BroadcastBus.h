#pragma once

#include <string>

namespace velto
{

/**
    Broadcasts short texts to every listening process of the same user.

    Each listener owns one Unix datagram socket ("bus-<pid>-<n>.sock") in the
    user's private runtime folder. A send walks the folder and delivers to each
    socket; a socket whose process died is removed on the way. JUCE's own
    inter-process broadcast does nothing on Linux, hence this layer.
*/
class BroadcastBus
{
public:
    /** Sends a text to every live listener in the folder (empty: the user's runtime folder).
        Returns the number of listeners reached, or -1 when the folder is refused.
    */
    static int send (const std::string& text, const std::string& folder = {});

    /** The largest text a listener accepts; longer texts are cut by the kernel. */
    static constexpr size_t maxTextSize = 65536;
};

/**
    One listening end of the broadcast bus.

    Texts arrive in the order sent. The sender's user is checked on every datagram
    with the kernel's credentials; a text from any other user is dropped. Not
    thread-safe: read it from one thread, or poll getDescriptor() and then receive().
*/
class BroadcastReceiver
{
public:
    /** Opens a socket in the folder (empty: the user's runtime folder). Check isOpen(). */
    explicit BroadcastReceiver (const std::string& folder = {});

    /** Closes the socket and removes its file. */
    ~BroadcastReceiver();

    BroadcastReceiver (const BroadcastReceiver&) = delete;
    BroadcastReceiver& operator= (const BroadcastReceiver&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }
    const std::string& getError() const noexcept { return error; }
    const std::string& getSocketPath() const noexcept { return socketPath; }

    /** The socket, readable when a text waits. */
    int getDescriptor() const noexcept { return descriptor; }

    /** Takes the next text from this user, waiting up to timeoutMs (negative: forever).
        Returns false when none arrived in time. Texts from other users are dropped
        without ending the wait.
    */
    bool receive (std::string& text, int timeoutMs = 0);

private:
    enum class Read
    {
        text,
        refused,
        none
    };
    Read readOne (std::string& text);

    int descriptor = -1;
    std::string socketPath, error;
};

} // namespace velto
