/*
    Cost of one request through the emulating driver library, as the layers
    above see it: median and 99th percentile of many single calls, in microseconds.
*/
#include "tests/driver/LoadedDriver.h"

#include "driver/EmulatorControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
// Times each call on its own and sorts the times, so the median is element size/2 and p99 is
// element size*99/100 (with 20000 calls, element 10000 and 19800); a nonzero return counts as a
// failure, but its time is still kept.
void measure (const char* name, int count, const std::function<uint32_t()>& call)
{
    std::vector<double> micros;
    micros.reserve (size_t (count));
    int failures = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        failures += call() != 0 ? 1 : 0;
        micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (micros.begin(), micros.end());
    std::printf ("%-34s median %8.2f us   p99 %8.2f us   (%d calls%s)\n", name, micros[micros.size() / 2], micros[micros.size() * 99 / 100], count, failures != 0 ? ", SOME FAILED" : "");
}
} // namespace

int main()
{
    // The emulator folder, holding one "default" unit, lives until main returns, so every
    // measurement below talks to the same emulated unit.
    velto::emu::ScopedEmulatorFolder folder ({"default"});
    auto& driver = velto::test::driver();
    const auto device = driver.open();
    constexpr int count = 20000;

    uint8_t gain = 10;
    uint8_t reply[64] = {};
    uint16_t value = 0;

    measure ("control GET (MIC gain)", count, [&]
             { return driver.TUSBAUDIO_AudioControlRequestGet (device, 161, 1, 130, 0, reply, 1, nullptr, 1000); });

    measure ("control SET (MIC gain)", count, [&]
             {
        // Alternates between 10 and 100, so every SET writes a value that differs from the one the
        // unit holds.
        gain = gain == 10 ? 100 : 10;
        return driver.TUSBAUDIO_AudioControlRequestSet (device, 161, 1, 130, 0, &gain, 1, nullptr, 1000); });

    measure ("control SET (module register)", count, [&]
             {
        // Increments so each write carries a new low byte; the second byte stays fixed.
        ++value;
        uint8_t bytes[2] = { uint8_t (value), 0x8C };
        return driver.TUSBAUDIO_AudioControlRequestSet (device, 164, 1, 131, 4, bytes, 2, nullptr, 1000); });

    measure ("control GET (input peak meters)", count, [&]
             { return driver.TUSBAUDIO_AudioControlRequestGet (device, 161, 1, 161, 0, reply, 32, nullptr, 1000); });

    measure ("enumeration (enumerate + count)", count, [&]
             {
        const auto status = driver.TUSBAUDIO_EnumerateDevices();
        // Also counted as a failure unless exactly one unit is listed.
        return status != 0 ? status : (driver.TUSBAUDIO_GetDeviceCount() == 1 ? 0u : 1u); });

    return 0;
}
