#pragma once

#include "WallClock.h"

#include <juce_events/juce_events.h>

class ScopedHeartbeatListener;

//==============================================================================
/**
    The one periodic tick of the control panel's views.

    Views that poll the unit (meters, clock status, module sensors) run no timers of
    their own: they derive from ScopedHeartbeatListener and are called on every tick
    with the time since they last accepted one, and decide for themselves whether to
    act. One timer serves every view, however many there are.

    The heartbeat starts in its constructor. It must outlive every listener registered
    with it. Everything runs on the message thread.
*/
class Heartbeat : public juce::Timer
{
public:
    /** The tick period. */
    static constexpr int periodMilliseconds = 50;

    /** Creates the heartbeat and starts it. The clock is read once per tick; tests
        pass their own, the program leaves it empty for the system clock.
    */
    explicit Heartbeat (WallClock clock = {});

    /** Stops the timer. Every listener must be gone by now. */
    ~Heartbeat() override;

    //==============================================================================
    /** Starts ticking unless already running. Each registered listener is stamped
        with the current time, so its first tick reports about one period; while
        running, a call changes nothing and the listeners keep their times.
    */
    void start();

    /** Stops ticking. The listeners keep their times, so the first tick after the
        next start() follows the stamp that start() gives them.
    */
    void stop();

    /** True between start() and stop(). */
    bool isRunning() const noexcept { return isTimerRunning(); }

    /** One tick: reads the clock once and calls every listener in the order they
        registered. A listener removed during the tick (by itself or by another
        listener) is not called afterwards; one added during the tick waits for the
        next. The timer calls this; tests call it directly to drive ticks.
    */
    void timerCallback() override;

    /** The number of registered listeners. */
    int getNumListeners() const noexcept { return listeners.size(); }

private:
    friend class ScopedHeartbeatListener;
    struct TickPosition
    {
        int next = 0; // index of the next listener to call
        int end = 0;  // listeners from here on were added during the tick
    };

    void addListener (ScopedHeartbeatListener& listener);
    void removeListener (ScopedHeartbeatListener& listener);
    void callListener (juce::int64 now, ScopedHeartbeatListener& listener);

    WallClock clock;
    juce::Array<ScopedHeartbeatListener*> listeners;
    juce::Array<TickPosition> activeTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Heartbeat)
};

//==============================================================================
/**
    Base of every view that polls on the heartbeat: registers with the heartbeat for
    its own lifetime.

    A listener constructed while the heartbeat runs has never accepted a tick, so
    its first call reports the time since 1970 and any interval test passes at once.
*/
class ScopedHeartbeatListener
{
public:
    /** Registers with the heartbeat, which must outlive this listener. */
    explicit ScopedHeartbeatListener (Heartbeat& heartbeatToUse);

    /** Unregisters, also in the middle of a tick. */
    virtual ~ScopedHeartbeatListener();

    /** Called on the message thread on every tick with the time since this listener
        last returned true. Return true to accept the tick (the time restarts from
        now), false to let it keep growing.
    */
    virtual bool heartbeat (juce::RelativeTime elapsed) = 0;

    /** True once elapsed holds at least the given whole number of milliseconds. The
        elapsed time is made from a whole number of milliseconds, and this compares
        that number exactly (multiplying the seconds back and cutting off the
        fraction can come out one short).
    */
    static bool hasElapsed (juce::RelativeTime elapsed, juce::int64 milliseconds) noexcept;

    /** The heartbeat this listener is registered with. */
    Heartbeat& getHeartbeat() const noexcept { return owner; }

private:
    friend class Heartbeat;

    Heartbeat& owner;
    juce::int64 lastTickTime = 0; // wall-clock milliseconds of the last accepted tick

    JUCE_DECLARE_NON_COPYABLE (ScopedHeartbeatListener)
};
