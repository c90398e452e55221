// Processes that load the driver library, use it and exit while its watcher thread is
// busy: none may crash at exit, however the exit and the watcher interleave.
#include "PeerProcess.h"

#include "driver/EmulatorControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

using velto::emu::ScopedEmulatorFolder;
using namespace velto::test;

TEST (DriverExit, TwoHundredLoadUseExitCyclesUnderLoadEndCleanly)
{
    ScopedEmulatorFolder folder; // the bus of the peers, and the parent of their state folders
    constexpr int cycles = 200;
    const int cores = int (std::max (2u, std::thread::hardware_concurrency()));
    const auto running = size_t (std::min (2 * cores, 16));
    const char* const variants[] = {"made", "given", "unloaded"};

    // Every core kept busy, so the exits and the watchers are preempted at odd moments.
    std::atomic<bool> loaded{true};
    std::vector<std::thread> load;

    for (int i = 0; i < cores; ++i)
        load.emplace_back ([&loaded]
                           { while (loaded) {} });

    std::deque<std::pair<int, pid_t>> peers;
    std::vector<std::string> failures;

    const auto waitForOldest = [&]
    {
        const auto [cycle, pid] = peers.front();
        peers.pop_front();

        if (const auto status = waitPeer (pid); status != 0)
            failures.push_back ("cycle " + std::to_string (cycle) + " (" + variants[cycle % 3] + "): exit status " + std::to_string (status));
    };

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (peers.size() >= running)
            waitForOldest();

        const auto state = folder.getPath() + "/cycle-" + std::to_string (cycle);
        peers.emplace_back (cycle, startPeer ({"exit-cycle", variants[cycle % 3], state}));
    }

    while (!peers.empty())
        waitForOldest();

    loaded = false;

    for (auto& thread : load)
        thread.join();

    EXPECT_TRUE (failures.empty()) << failures.size() << " of " << cycles << " peers did not exit cleanly, the first: " << failures.front();
}
