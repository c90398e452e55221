#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/**
    Conversions between JUCE strings and the driver library's wide texts (UTF-16).

    The driver fills fixed-size buffers and may leave them without a terminating
    zero, so every conversion is bounded by the buffer's size in characters.
*/
namespace DriverText
{
/** The text of a driver buffer, read up to the first zero or maxChars characters. */
juce::String toString (const char16_t* text, size_t maxChars);

/** Copies a text into a driver buffer of maxChars characters, cut to fit and always
    terminated; the rest of the buffer is zero-filled.
*/
void copyTo (const juce::String& text, char16_t* buffer, size_t maxChars);
} // namespace DriverText
