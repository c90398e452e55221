/*
 * Tests an event that stays set after a signal until exactly one wait takes it. A wait's argument
 * is a timeout in milliseconds. waitForAny returns the list index of the first set event and takes
 * only that one, or returns -1 on timeout. Another thread can also set the event by writing to its
 * descriptor.
 */
#include "platform/AutoResetEvent.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using velto::AutoResetEvent;

TEST (AutoResetEvent, SignalBeforeWaitIsKeptAndResetsAfterOneWait)
{
    AutoResetEvent event;
    event.signal();
    event.signal(); // a second signal before the wait must not count twice

    // The first zero-timeout wait takes the single signal, so the next two find nothing.
    EXPECT_TRUE (event.wait (0));
    EXPECT_FALSE (event.wait (0));
    EXPECT_FALSE (event.wait (20));
}

TEST (AutoResetEvent, WaitForAnyTakesOnlyTheFirstSetEvent)
{
    AutoResetEvent arrival, removal, stop;
    removal.signal();
    stop.signal();

    // With removal (1) and stop (2) set, each call takes the lowest index only, leaving stop for
    // the second call.
    EXPECT_EQ (AutoResetEvent::waitForAny ({&arrival, &removal, &stop}, 0), 1);
    EXPECT_EQ (AutoResetEvent::waitForAny ({&arrival, &removal, &stop}, 0), 2);
    EXPECT_EQ (AutoResetEvent::waitForAny ({&arrival, &removal, &stop}, 10), -1);
}

TEST (AutoResetEvent, WriterOnTheDescriptorWakesAWaiter)
{
    // The driver library sets events by writing to the descriptor from its own thread.
    AutoResetEvent event;
    std::thread writer ([fd = event.getDescriptor()]
                        {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // The writer writes a 64-bit one to the descriptor.
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write (fd, &one, sizeof (one)); });

    EXPECT_TRUE (event.wait (5000));
    writer.join();
    // The wait that woke also took the write, so nothing is left pending.
    EXPECT_FALSE (event.wait (0));
}

TEST (AutoResetEvent, ResetClearsAPendingSignal)
{
    AutoResetEvent event;
    event.signal();
    event.reset();
    EXPECT_FALSE (event.wait (0));
}
