#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The ZTQ analog module (type code 14, in a ZTQ unit) has no module register: its
    AUX lines are two unit controls of the ZTQ unit's extension unit 176, channel 0,
    one byte each, bit n = line n. The unit has four lines in each direction.
*/
namespace ZTQAnalogRegisterMap
{
constexpr juce::uint8 entityId = 176;
constexpr int channel = 0;
constexpr int numBytes = 1;

/** "ZTQ AUX out": the AUX output lines, read and written. */
constexpr juce::uint8 auxOutSelector = 112;
constexpr const char* auxOutName = "ZTQ AUX out";

/** "ZTQ AUX in": the AUX input lines, read only. */
constexpr juce::uint8 auxInSelector = 113;
constexpr const char* auxInName = "ZTQ AUX in";

/** The AUX lines of the unit in each direction, 0 to 3. */
constexpr int numAuxLines = 4;

/** Whether line n is set in an AUX byte (false for a line outside 0 to 7). */
constexpr bool isLineOn (int lines, int line) noexcept
{
    return line >= 0 && line < 8 && ((lines >> line) & 1) != 0;
}

/** The AUX byte with line n set or cleared; a line outside 0 to 7 changes nothing. */
constexpr juce::uint8 withLine (int lines, int line, bool on) noexcept
{
    if (line < 0 || line >= 8)
        return (juce::uint8) lines;

    return (juce::uint8) (on ? (lines | (1 << line)) : (lines & ~(1 << line)));
}

} // namespace ZTQAnalogRegisterMap
