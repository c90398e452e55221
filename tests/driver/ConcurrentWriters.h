#pragma once

#include "LoadedDriver.h"

#include <array>
#include <cstdint>

namespace velto::test
{

/** The one-byte controls that concurrent writers share out on a "mic" unit (14 inputs). */
struct SharedControl
{
    uint32_t entity, selector, channel;
};

constexpr int sharedControlCount = 4 * 14;

inline SharedControl sharedControl (int index)
{
    static constexpr std::array<std::array<uint32_t, 2>, 4> controls{{{161, 130}, {161, 131}, {176, 48}, {176, 50}}};
    const auto& c = controls[size_t (index / 14)];
    return {c[0], c[1], uint32_t (index % 14)};
}

/** The byte a writer puts into a control in a round. */
inline uint8_t writtenValue (int writer, int round, int index)
{
    return uint8_t (1 + ((writer * 31 + round * 7 + index) % 250));
}

/** Writes every control the writer owns (index % writers == writer), round after round.
    Returns the number of failed requests.
*/
inline int runWriter (LoadedDriver& driver, int writer, int writers, int rounds)
{
    DriverHandle device = 0;

    if (driver.TUSBAUDIO_EnumerateDevices() != 0 || driver.TUSBAUDIO_OpenDeviceByIndex (0, &device) != 0)
        return 1;

    int failures = 0;

    for (int round = 0; round < rounds; ++round)
    {
        for (int index = writer; index < sharedControlCount; index += writers)
        {
            const auto control = sharedControl (index);
            uint8_t value = writtenValue (writer, round, index);

            if (driver.TUSBAUDIO_AudioControlRequestSet (device, control.entity, 1, control.selector, control.channel, &value, 1, nullptr, 1000) != 0)
                ++failures;
        }
    }

    return failures;
}

} // namespace velto::test
