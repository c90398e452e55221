/*
 * Reads session tree values as an int, a flag or a double, and compares two values by those
 * readings.
 */
#include "SessionValues.h"

#include "TreeValues.h"

#include "session/ValueReaders.h"

#include <cmath>
#include <limits>

int readSessionInt (const juce::var& value) noexcept
{
    // Clamped in 64 bits, so an out-of-range value gives int's minimum or maximum.
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), readWholeNumber (value));
}

bool readSessionFlag (const juce::var& value) noexcept
{
    if (const auto flag = velto::session::readFlag (value))
        return *flag;

    // Only a value the shared reader refuses gets the looser reading.
    return readFlag (value);
}

double readSessionDouble (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
        return (double) value;

    const auto text = value.toString().trim();

    if (!value.isString() || !text.containsAnyOf ("0123456789") || !text.containsOnly ("0123456789+-.eE"))
        return std::numeric_limits<double>::quiet_NaN();

    auto end = text.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (end);
    // All of the text must be read: "1-2" passes the character filter but stops at "-", giving
    // NaN.
    return end.isEmpty() ? number : std::numeric_limits<double>::quiet_NaN();
}

bool isSameSessionValue (const juce::var& first, const juce::var& second)
{
    const auto a = readSessionDouble (first), b = readSessionDouble (second);
    // So 1 and "1.0" match as numbers; text that is not a number compares as text.
    return std::isnan (a) || std::isnan (b) ? first.toString() == second.toString() : a == b;
}
