#include "Heartbeat.h"

#include <cmath>

//==============================================================================
Heartbeat::Heartbeat (WallClock clockToUse) : clock (orSystemWallClock (std::move (clockToUse)))
{
    activeTicks.ensureStorageAllocated (4);
    start();
}

Heartbeat::~Heartbeat()
{
    stopTimer();
    // A listener that outlives its heartbeat would unregister from a deleted object.
    jassert (listeners.isEmpty());
}

void Heartbeat::start()
{
    if (isTimerRunning())
        return;

    const auto now = clock();
    for (auto* listener : listeners)
        listener->lastTickTime = now;

    startTimer (periodMilliseconds);
}

void Heartbeat::stop()
{
    stopTimer();
}

// JUCE's ListenerList calls its listeners from the last to the first; the heartbeat
// calls them in the order they registered, so it walks its own array. Each running
// tick keeps its place in activeTicks, so a listener removed during the tick moves
// the place instead of being skipped or called after its destruction. Ticks nest
// when a listener runs a modal loop; the room for a few is reserved up front, so a
// tick allocates nothing.
void Heartbeat::timerCallback()
{
    const auto now = clock();
    const auto depth = activeTicks.size();
    activeTicks.add ({0, listeners.size()});

    for (;;)
    {
        auto& position = activeTicks.getReference (depth);
        if (position.next >= position.end)
            break;

        callListener (now, *listeners.getUnchecked (position.next++));
    }

    activeTicks.removeLast();
}

void Heartbeat::callListener (juce::int64 now, ScopedHeartbeatListener& listener)
{
    const auto elapsed = juce::RelativeTime::milliseconds (now - listener.lastTickTime);

    if (listener.heartbeat (elapsed))
        listener.lastTickTime = now;
}

void Heartbeat::addListener (ScopedHeartbeatListener& listener)
{
    listeners.addIfNotAlreadyThere (&listener);
}

void Heartbeat::removeListener (ScopedHeartbeatListener& listener)
{
    const auto index = listeners.indexOf (&listener);
    if (index < 0)
        return;

    listeners.remove (index);

    for (auto& tick : activeTicks)
    {
        if (index < tick.next)
            --tick.next;
        if (index < tick.end)
            --tick.end;
    }
}

//==============================================================================
ScopedHeartbeatListener::ScopedHeartbeatListener (Heartbeat& heartbeatToUse) : owner (heartbeatToUse)
{
    owner.addListener (*this);
}

ScopedHeartbeatListener::~ScopedHeartbeatListener()
{
    owner.removeListener (*this);
}

bool ScopedHeartbeatListener::hasElapsed (juce::RelativeTime elapsed, juce::int64 milliseconds) noexcept
{
    return std::llround (elapsed.inSeconds() * 1000.0) >= milliseconds;
}
