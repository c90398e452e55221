/*
    A second process for the driver tests: it loads the driver library like any
    program and makes the requests the test names, then exits 0 when all of them
    succeeded.
*/
#include "ConcurrentWriters.h"
#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"
#include "platform/AutoResetEvent.h"
#include "platform/BroadcastBus.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using velto::test::LoadedDriver;

namespace
{
// The last exit handler to run: a host whose own work at exit takes a while, as any
// exit can on a loaded machine. Registered before the library is loaded, it runs after
// the library's static objects are destroyed and before the library's unload handler.
void holdAtExit()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
}

void announceChangesForever (const std::string& bus)
{
    std::thread ([bus]
                 {
            for (;;)
            {
                velto::BroadcastBus::send ("notify", bus);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            } })
        .detach();
}

/** Waits until the file exists again; false after 10 s. */
bool waitForFile (const std::string& path)
{
    for (int waited = 0; waited < 10000; ++waited)
    {
        if (::access (path.c_str(), F_OK) == 0)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

/**
    Loads the library, uses it with its watcher thread running, and returns so that
    the process exits while the watcher is busy: a thread keeps announcing changes on
    the bus, and the state folder is gone, so the watcher reads the state again and
    again through the whole exit, each time building a default unit from the profile
    table. Variants: "made" lets the library make the first state (the table exists
    before the watcher starts); "given" finds the state made and lets the watcher make
    the table, waiting until it rebuilt a removed state; "unloaded" is "made" and
    unloads the library before exiting. Returns 0 when every step succeeded; a crash
    at exit ends the process otherwise.
*/
int runExitCycle (const std::string& variant, const std::string& folder)
{
    std::atexit (holdAtExit);
    ::setenv ("VELTO_EMU_STATE_DIR", folder.c_str(), 1);

    std::string bus;
    {
        velto::emu::Emulator emulator (folder);
        bus = emulator.getBusFolder();

        if (variant == "given")
            emulator.reset (std::vector<std::string>{"default"});
    }

    LoadedDriver driver;
    velto::AutoResetEvent arrival, removal;
    uint8_t types = 0;

    if (driver.TUSBAUDIO_RegisterPnpNotification (arrival.getDescriptor(), removal.getDescriptor(), nullptr, 0, 0) != 0
        || driver.TUSBAUDIO_AudioControlRequestGet (driver.open(), 161, 1, 138, 0, &types, 1, nullptr, 1000) != 0)
        return 2;

    announceChangesForever (bus);
    const auto state = folder + "/state.txt";

    if (variant == "given" && (::unlink (state.c_str()) != 0 || !waitForFile (state)))
        return 4;

    // Out of the watcher's way first: it may be writing a new state into the folder.
    const auto gone = folder + ".gone";
    std::error_code error;

    if (::rename (folder.c_str(), gone.c_str()) != 0)
        return 5;

    for (int attempt = 0; std::filesystem::remove_all (gone, error) == std::uintmax_t (-1); ++attempt)
        if (attempt == 10)
            return 6;

    if (variant == "unloaded")
        ::dlclose (driver.handle);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    try
    {
        if (args.size() == 3 && args[0] == "exit-cycle")
            return runExitCycle (args[1], args[2]);

        LoadedDriver driver;

        if (args.size() == 5 && args[0] == "write")
        {
            const int first = std::atoi (args[1].c_str()), threads = std::atoi (args[2].c_str());
            const int writers = std::atoi (args[3].c_str()), rounds = std::atoi (args[4].c_str());
            std::vector<std::thread> running;
            std::vector<int> failures (size_t (threads), 0);

            for (int t = 0; t < threads; ++t)
                running.emplace_back ([&, t]
                                      { failures[size_t (t)] = velto::test::runWriter (driver, first + t, writers, rounds); });

            for (auto& thread : running)
                thread.join();

            for (auto failed : failures)
                if (failed != 0)
                    return 2;

            return 0;
        }

        if (args.size() == 3 && args[0] == "set-gain")
        {
            const auto device = driver.open();
            uint8_t gain = uint8_t (std::atoi (args[2].c_str()));
            return driver.TUSBAUDIO_AudioControlRequestSet (device, 161, 1, 130, uint32_t (std::atoi (args[1].c_str())), &gain, 1, nullptr, 1000) == 0 ? 0 : 2;
        }

        if (args.size() == 2 && args[0] == "set-rate")
            return driver.TUSBAUDIO_SetSampleRate (driver.open(), uint32_t (std::atoi (args[1].c_str()))) == 0 ? 0 : 2;

        if (args.size() == 2 && args[0] == "set-asio")
        {
            DriverAsioInstanceInfo info{};

            if (driver.TUSBAUDIO_GetASIOInstanceInfo (0, &info) != 0)
                return 2;

            return driver.TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId, uint32_t (std::atoi (args[1].c_str())), 0) == 0 ? 0 : 2;
        }

        if (args.size() == 2 && args[0] == "unplug")
        {
            velto::emu::Emulator().unplug (uint32_t (std::atoi (args[1].c_str())));
            return 0;
        }

        if (args.size() == 2 && args[0] == "plug")
        {
            velto::emu::Emulator().plug (velto::emu::profile (args[1]));
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "driver_test_peer: %s\n", e.what());
        return 3;
    }

    std::fprintf (stderr, "driver_test_peer: bad arguments\n");
    return 1;
}
