#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Reads the wall-clock time in milliseconds since 1970.

    Classes that stamp or measure with the wall clock (the heartbeat, the diagnostic
    log) take one of these, so tests can hand them chosen times instead of sleeping.
    An empty function stands for the system clock.
*/
using WallClock = std::function<juce::int64()>;

/** Returns the given clock, or the system's wall clock when it is empty. */
inline WallClock orSystemWallClock (WallClock clock)
{
    if (clock)
        return clock;

    return []
    { return juce::Time::currentTimeMillis(); };
}
