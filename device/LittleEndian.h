#pragma once

#include <juce_core/juce_core.h>

/** The byte order of every extension-unit control value: low byte first. */
namespace LittleEndian
{
/** Writes the low byteCount bytes of value, low byte first. */
inline void write (juce::uint32 value, juce::uint8* destination, int byteCount) noexcept
{
    for (int i = 0; i < byteCount; ++i)
        destination[i] = static_cast<juce::uint8> ((value >> (8 * i)) & 0xff);
}

/** Reads byteCount bytes, low byte first (at most 4). */
inline juce::uint32 read (const juce::uint8* source, int byteCount) noexcept
{
    juce::uint32 value = 0;

    for (int i = byteCount; --i >= 0;)
        value = (value << 8) | source[i];

    return value;
}
} // namespace LittleEndian
