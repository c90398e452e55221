/*
    A second process for the driver tests: it loads the driver library like any
    program and makes the requests the test names, then exits 0 when all of them
    succeeded.
*/
#include "ConcurrentWriters.h"
#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using velto::test::LoadedDriver;

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    try
    {
        LoadedDriver driver;

        if (args.size() == 5 && args[0] == "write")
        {
            const int first = std::atoi (args[1].c_str()), threads = std::atoi (args[2].c_str());
            const int writers = std::atoi (args[3].c_str()), rounds = std::atoi (args[4].c_str());
            std::vector<std::thread> running;
            std::vector<int> failures (size_t (threads), 0);

            for (int t = 0; t < threads; ++t)
                running.emplace_back ([&, t] { failures[size_t (t)] = velto::test::runWriter (driver, first + t, writers, rounds); });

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
            return driver.TUSBAUDIO_AudioControlRequestSet (device, 161, 1, 130, uint32_t (std::atoi (args[1].c_str())),
                                                            &gain, 1, nullptr, 1000) == 0 ? 0 : 2;
        }

        if (args.size() == 2 && args[0] == "set-rate")
            return driver.TUSBAUDIO_SetSampleRate (driver.open(), uint32_t (std::atoi (args[1].c_str()))) == 0 ? 0 : 2;

        if (args.size() == 2 && args[0] == "set-asio")
        {
            DriverAsioInstanceInfo info {};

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
