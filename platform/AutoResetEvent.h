#pragma once

#include <chrono>
#include <vector>

namespace velto
{

/**
    An auto-reset event on an eventfd: signalling sets it, and the one wait that
    sees it set also resets it.

    A signal made before anyone waits is kept until the next wait, so a waiter
    never misses it. The descriptor can be handed to the driver library, which
    sets the event by writing to it. Plain POSIX, usable from any thread.
*/
class AutoResetEvent
{
public:
    /** Creates the event, unset. Throws std::system_error when no descriptor can be had. */
    AutoResetEvent();
    ~AutoResetEvent();

    AutoResetEvent (const AutoResetEvent&) = delete;
    AutoResetEvent& operator= (const AutoResetEvent&) = delete;

    /** Sets the event; setting it again before a wait has no further effect. */
    void signal();

    /** Clears the event without waiting. */
    void reset();

    /** Waits until the event is set, then resets it. A negative timeout waits forever.
        Returns false on time-out.
    */
    bool wait (int timeoutMs = -1);

    /** Waits until one of the events is set and resets only that one.
        Returns the index of the first set event in the list, or -1 on time-out.
    */
    static int waitForAny (const std::vector<AutoResetEvent*>& events, int timeoutMs = -1);

    /** The eventfd, for the driver library or a poll() of the caller's own. */
    int getDescriptor() const noexcept { return descriptor; }

private:
    bool tryConsume();

    int descriptor = -1;
};

} // namespace velto
