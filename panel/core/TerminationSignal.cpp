/*
 * Installs a SIGTERM handler that writes a byte into a non-blocking pipe; the event loop's
 * callback on the read end empties it and calls the stored function on the message thread.
 */
#include "TerminationSignal.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Where the handler writes; -1 while no TerminationSignal exists.
std::atomic<int> signalWriteEnd{-1};
} // namespace

TerminationSignal::TerminationSignal (std::function<void()> onTermination)
    : callback (std::move (onTermination))
{
    jassert (signalWriteEnd.load() < 0); // one at a time

    // Non-blocking ends keep the handler from stalling on a full pipe and let readPipe() stop once
    // it is empty.
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    signalWriteEnd = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int)
                                              { readPipe(); });

    struct sigaction action
    {
    };
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = ::sigaction (SIGTERM, &action, &previousAction) == 0;
}

TerminationSignal::~TerminationSignal()
{
    if (installed)
        ::sigaction (SIGTERM, &previousAction, nullptr);

    if (pipeEnds[0] >= 0)
    {
        // Cleared before the descriptors close, so a late signal writes to no closed or reused
        // descriptor.
        signalWriteEnd = -1;
        juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
    }
}

void TerminationSignal::handleSignal (int)
{
    // Only async-signal-safe calls here.
    const auto savedErrno = errno;
    const char byte = 1;

    if (const auto descriptor = signalWriteEnd.load(); descriptor >= 0)
        [[maybe_unused]]
        const auto written = ::write (descriptor, &byte, 1);

    errno = savedErrno;
}

void TerminationSignal::readPipe()
{
    char buffer[64];
    bool signalled = false;

    // Reads until the pipe is empty, so signals that arrived together give one call.
    while (::read (pipeEnds[0], buffer, sizeof (buffer)) > 0)
        signalled = true;

    if (signalled && callback)
        callback();
}
