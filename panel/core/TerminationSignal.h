#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

//==============================================================================
/**
    Turns SIGTERM, the system's request to end the program, into a call on the message
    thread, where the program can first offer to save its work.

    The signal handler only writes a byte into a pipe; the framework's event loop reads
    the pipe and calls the function. While the object exists SIGTERM no longer ends the
    process by itself; its destructor restores the handler that was there before. At
    most one object may exist at a time. SIGINT keeps the framework's own handling (a
    plain quit).
*/
class TerminationSignal
{
public:
    /** Installs the handler; the function runs on the message thread after a signal
        (signals that arrive together give one call).
    */
    explicit TerminationSignal (std::function<void()> onTermination);

    /** Restores the previous handler and closes the pipe. */
    ~TerminationSignal();

    /** True when the handler is installed. */
    bool isInstalled() const noexcept { return installed; }

private:
    static void handleSignal (int);
    void readPipe();

    std::function<void()> callback;
    int pipeEnds[2] = {-1, -1};
    struct sigaction previousAction
    {
    };
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminationSignal)
};
