/*
    Cost of one heartbeat tick with 1, 10 and 100 listeners (median and 99th
    percentile), and the heap allocations a tick makes (there should be none).
*/
#include "panel/core/Heartbeat.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<long> allocations{0};

/** Stands for a polling view: acts every 250 ms, as the clock status rows do. */
struct PollingView : ScopedHeartbeatListener
{
    using ScopedHeartbeatListener::ScopedHeartbeatListener;

    bool heartbeat (juce::RelativeTime elapsed) override
    {
        if (!hasElapsed (elapsed, 250))
            return false;

        ++polls;
        return true;
    }

    long polls = 0;
};

void measure (int listenerCount)
{
    constexpr int ticks = 20000;
    juce::int64 now = 1'700'000'000'000;
    Heartbeat heartbeat ([&now]
                         { return now; });
    heartbeat.stop(); // ticks come from here only

    std::vector<std::unique_ptr<PollingView>> views;
    for (int i = 0; i < listenerCount; ++i)
        views.push_back (std::make_unique<PollingView> (heartbeat));

    heartbeat.timerCallback(); // first tick outside the figures

    std::vector<double> nanos;
    nanos.reserve (ticks);
    const auto allocationsBefore = allocations.load();

    for (int i = 0; i < ticks; ++i)
    {
        now += Heartbeat::periodMilliseconds;
        const auto start = std::chrono::steady_clock::now();
        heartbeat.timerCallback();
        nanos.push_back (std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count());
    }

    const auto allocationsPerTick = double (allocations.load() - allocationsBefore) / ticks;
    std::sort (nanos.begin(), nanos.end());
    std::printf ("tick with %3d listeners   median %8.0f ns   p99 %8.0f ns   %6.1f ns per listener   %.3f allocations per tick\n",
                 listenerCount,
                 nanos[nanos.size() / 2],
                 nanos[nanos.size() * 99 / 100],
                 nanos[nanos.size() / 2] / listenerCount,
                 allocationsPerTick);
}
} // namespace

// Counts every heap allocation of the program.
void* operator new (std::size_t size)
{
    ++allocations;
    if (auto* memory = std::malloc (size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (int count : {1, 10, 100})
        measure (count);

    return 0;
}
