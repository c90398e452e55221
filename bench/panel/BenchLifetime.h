#pragma once

#include <juce_events/juce_events.h>

/** Ends a benchmark application after the given number of seconds (0: never; the
    script that measures it kills it).
*/
class BenchLifetime : private juce::Timer
{
public:
    explicit BenchLifetime (double seconds)
    {
        if (seconds > 0.0)
            startTimer (juce::roundToInt (seconds * 1000.0));
    }

private:
    void timerCallback() override { juce::JUCEApplicationBase::quit(); }
};
