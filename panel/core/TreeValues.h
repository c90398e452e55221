#pragma once

#include <juce_core/juce_core.h>

#include <limits>

//==============================================================================
/*
    Reading numbers and flags out of tree properties that may hold anything.

    Session files and hand-edited settings put texts, huge numbers, doubles or
    arrays where a view expects a small int. juce::var's own conversions are not
    safe for every such value (a double beyond the int range, or a text such as
    "-2147483648" or "99999999999", converts with undefined behaviour), so views that
    draw or compute with tree values read them through these instead.
*/

/** The whole number a property value stands for, saturated to the int64 range.

    ints, int64s and bools are taken as they are; a double is cut towards zero (NaN
    gives 0); a text is read like a decimal number in C (leading blanks, an optional
    sign, digits up to the first other character; no digits give 0); anything else
    (void, arrays, objects, binary data, methods) gives 0.
*/
juce::int64 readWholeNumber (const juce::var& value) noexcept;

/** Whether a property value counts as set: a non-zero number, or a text that reads as
    a non-zero number or is "true" in any case. Other kinds follow juce::var's own rule.
*/
bool readFlag (const juce::var& value) noexcept;

/** -value, saturated: the negation of the smallest int64 gives the largest. */
constexpr juce::int64 negateSaturating (juce::int64 value) noexcept
{
    return value == std::numeric_limits<juce::int64>::min() ? std::numeric_limits<juce::int64>::max() : -value;
}
