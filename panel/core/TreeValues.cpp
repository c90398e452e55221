/*
 * Converts tree property values of any kind into saturated int64s and flags, without undefined
 * conversions.
 */
#include "TreeValues.h"

#include <cmath>
#include <cstdlib>

namespace
{
juce::int64 readWholeNumber (const juce::String& text) noexcept
{
    // strtoll saturates at the int64 limits instead of overflowing.
    return (juce::int64) std::strtoll (text.toRawUTF8(), nullptr, 10);
}

juce::int64 readWholeNumber (double number) noexcept
{
    if (std::isnan (number))
        return 0;

    // 2^63 is exact as a double; the largest int64 is not.
    constexpr double twoPow63 = 9223372036854775808.0;
    // For example, 1e19 gives the int64 maximum, while -2.7 passes both checks and is cut to -2.
    if (number >= twoPow63)
        return std::numeric_limits<juce::int64>::max();
    if (number < -twoPow63)
        return std::numeric_limits<juce::int64>::min();
    return (juce::int64) number;
}
} // namespace

juce::int64 readWholeNumber (const juce::var& value) noexcept
{
    // These kinds already fit an int64, so the plain conversion is exact.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;
    if (value.isDouble())
        return readWholeNumber ((double) value);
    if (value.isString())
        return readWholeNumber (value.toString());
    return 0;
}

bool readFlag (const juce::var& value) noexcept
{
    // A text counts if its leading number is non-zero, so "2abc" is set, or if it trims to "true",
    // so " TRUE " is set.
    if (value.isString())
        return readWholeNumber (value.toString()) != 0 || value.toString().trim().equalsIgnoreCase ("true");
    if (value.isDouble())
        return (double) value != 0.0;
    return (bool) value;
}
