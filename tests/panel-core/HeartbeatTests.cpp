#include "panel/core/Heartbeat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr juce::int64 clockStart = 1'700'000'000'000; // milliseconds since 1970

/** Records what it is told; answers and acts as the test says. */
struct Recorder : ScopedHeartbeatListener
{
    Recorder (Heartbeat& heartbeat, std::vector<juce::String>* callOrder = nullptr, juce::String nameToUse = {})
        : ScopedHeartbeatListener (heartbeat), order (callOrder), name (std::move (nameToUse))
    {
    }

    bool heartbeat (juce::RelativeTime elapsed) override
    {
        elapsedMilliseconds.push_back (std::llround (elapsed.inSeconds() * 1000.0));
        if (order != nullptr)
            order->push_back (name);
        if (onTick)
            onTick();
        return accept;
    }

    std::vector<juce::int64> elapsedMilliseconds;
    std::vector<juce::String>* order;
    juce::String name;
    std::function<void()> onTick;
    bool accept = true;
};

/** A heartbeat on a clock the test sets. */
class HeartbeatTicks : public ::testing::Test
{
protected:
    juce::int64 now = clockStart;
    Heartbeat heartbeat{[this]
                        { return now; }};

    void tickAt (juce::int64 time)
    {
        now = time;
        heartbeat.timerCallback();
    }
};
} // namespace

TEST_F (HeartbeatTicks, ListenerJoiningARunningHeartbeatFirstSeesTheTimeSince1970)
{
    EXPECT_TRUE (heartbeat.isRunning());
    Recorder listener (heartbeat);

    tickAt (clockStart + 10);
    tickAt (clockStart + 60);

    EXPECT_EQ (listener.elapsedMilliseconds, (std::vector<juce::int64>{clockStart + 10, 50}));
}

// start() stamps the listeners that are there; while running it changes nothing.
TEST_F (HeartbeatTicks, StartStampsListenersOnlyWhenStopped)
{
    struct Case
    {
        const char* name;
        bool stopFirst;
        juce::int64 expectedSecondElapsed;
    };

    for (const auto& c : {Case{"restart after stop", true, 50}, Case{"start while running", false, 100}})
    {
        SCOPED_TRACE (c.name);
        Recorder listener (heartbeat);
        tickAt (now + 1000); // accepted: the listener's time is now

        if (c.stopFirst)
        {
            heartbeat.stop();
            EXPECT_FALSE (heartbeat.isRunning());
        }

        now += 50;
        heartbeat.start();
        EXPECT_TRUE (heartbeat.isRunning());
        tickAt (now + 50);

        EXPECT_EQ (listener.elapsedMilliseconds.back(), c.expectedSecondElapsed);
    }
}

TEST_F (HeartbeatTicks, ListenerRegisteredBeforeTheFirstStartGetsTheStartTime)
{
    heartbeat.stop();
    Recorder listener (heartbeat);

    now = clockStart + 5000;
    heartbeat.start();
    tickAt (now + 50);

    EXPECT_EQ (listener.elapsedMilliseconds, std::vector<juce::int64>{50});
}

TEST_F (HeartbeatTicks, DecliningATickLetsTheTimeGrow)
{
    Recorder listener (heartbeat);
    tickAt (clockStart); // accepted

    listener.accept = false;
    tickAt (clockStart + 50);
    tickAt (clockStart + 100);
    listener.accept = true;
    tickAt (clockStart + 150);
    tickAt (clockStart + 200);

    EXPECT_EQ (listener.elapsedMilliseconds, (std::vector<juce::int64>{clockStart, 50, 100, 150, 50}));
}

// Listeners are called in the order they registered; one deleted during a tick is not
// called afterwards, one added during a tick waits for the next, and removing one that
// was already called skips nobody.
TEST_F (HeartbeatTicks, ListenersComeAndGoDuringATick)
{
    std::vector<juce::String> order;
    auto first = std::make_unique<Recorder> (heartbeat, &order, "first");
    Recorder second (heartbeat, &order, "second");
    auto third = std::make_unique<Recorder> (heartbeat, &order, "third");
    Recorder fourth (heartbeat, &order, "fourth");
    std::unique_ptr<Recorder> added;

    tickAt (clockStart);
    EXPECT_EQ (order, (std::vector<juce::String>{"first", "second", "third", "fourth"}));

    // A view deleted from another view's call, and one created there.
    second.onTick = [&]
    {
        added = std::make_unique<Recorder> (heartbeat, &order, "added");
        third.reset();
    };
    order.clear();
    tickAt (clockStart + 50);
    EXPECT_EQ (order, (std::vector<juce::String>{"first", "second", "fourth"}));

    second.onTick = nullptr;
    fourth.onTick = [&]
    { first.reset(); };
    order.clear();
    tickAt (clockStart + 100);
    EXPECT_EQ (order, (std::vector<juce::String>{"first", "second", "fourth", "added"}));
    EXPECT_EQ (added->elapsedMilliseconds, std::vector<juce::int64>{clockStart + 100});
    EXPECT_EQ (heartbeat.getNumListeners(), 3);
}

// A tick inside a tick (a listener that runs a modal loop): a listener deleted in the
// inner tick is skipped by the outer one too.
TEST_F (HeartbeatTicks, NestedTickKeepsTheOuterPlace)
{
    std::vector<juce::String> order;
    Recorder first (heartbeat, &order, "first");
    Recorder second (heartbeat, &order, "second");
    auto third = std::make_unique<Recorder> (heartbeat, &order, "third");

    bool nested = false;
    first.onTick = [&]
    {
        if (!std::exchange (nested, true))
            heartbeat.timerCallback();
    };
    second.onTick = [&]
    { third.reset(); };

    tickAt (clockStart);
    EXPECT_EQ (order, (std::vector<juce::String>{"first", "first", "second", "second"}));
}

// The elapsed time is whole milliseconds; the test compares them exactly, where
// cutting off elapsed x 1000 would come out one short for many values.
TEST (HeartbeatInterval, ElapsedCountsWholeMillisecondsExactly)
{
    for (juce::int64 milliseconds = 0; milliseconds < 200'000; ++milliseconds)
    {
        const auto elapsed = juce::RelativeTime::milliseconds (milliseconds);
        ASSERT_TRUE (ScopedHeartbeatListener::hasElapsed (elapsed, milliseconds)) << milliseconds;
        ASSERT_FALSE (ScopedHeartbeatListener::hasElapsed (elapsed, milliseconds + 1)) << milliseconds;
    }

    EXPECT_TRUE (ScopedHeartbeatListener::hasElapsed (juce::RelativeTime::milliseconds (clockStart), 250));
}
