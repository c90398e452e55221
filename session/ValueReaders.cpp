/*
 * Turns session values, whether parsed texts or the ints, bools and doubles of a live tree, into
 * checked flags and numbers. Texts are scanned character by character so that nothing may trail a
 * number, and ranges are checked before any cast to int. readFlag and readGainCode build on
 * readWholeNumber and readDecimal.
 */
#include "ValueReaders.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velto::session
{

namespace
{
    bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    /** Skips a run of decimal digits; false when there is none. */
    bool skipDigits (juce::String::CharPointerType& p) noexcept
    {
        const auto start = p;

        while (isDigit (*p))
            ++p;

        return p != start;
    }

    std::optional<int> wholeNumberInRange (long double number, Sign sign) noexcept
    {
        const auto lowest = sign == Sign::allowed ? (long double) std::numeric_limits<int>::min() : 0.0L;

        // Comparing as long double lets an int64 or double beyond the int range fail here instead
        // of being cut by the cast; with Sign::none the bound 0 refuses -3.
        if (number < lowest || number > (long double) std::numeric_limits<int>::max())
            return std::nullopt;

        return (int) number;
    }

    std::optional<int> readWholeNumberText (const juce::String& text, Sign sign)
    {
        auto p = text.getCharPointer();
        const auto negative = *p == '-';

        // With Sign::none even a leading '+' is refused.
        if (*p == '-' || *p == '+')
        {
            if (sign == Sign::none)
                return std::nullopt;

            ++p;
        }

        const auto digits = p;
        juce::int64 magnitude = 0;

        for (; isDigit (*p); ++p)
        {
            magnitude = magnitude * 10 + (*p - '0');

            // Stopping once past INT_MAX + 1 keeps the int64 from overflowing on a long run of
            // digits, yet lets 2147483648 through, so that -2147483648 can still pass the range
            // check.
            if (magnitude > (juce::int64) std::numeric_limits<int>::max() + 1)
                return std::nullopt;
        }

        if (p == digits)
            return std::nullopt;

        // A point may be followed only by zeros: "20.0" and "20." read as 20, while "20.5" leaves
        // the '5' and is refused below.
        if (*p == '.')
            for (++p; *p == '0'; ++p)
            {
            }

        if (!p.isEmpty())
            return std::nullopt;

        return wholeNumberInRange ((long double) (negative ? -magnitude : magnitude), sign);
    }

    /** Whether the whole text is a decimal number as readDecimal() takes it. */
    bool isDecimalText (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();

        if (*p == '-' || *p == '+')
            ++p;

        const auto wholeDigits = skipDigits (p);
        auto fractionDigits = false;

        if (*p == '.')
        {
            ++p;
            fractionDigits = skipDigits (p);
        }

        // A point with digits on neither side, as in "." or "-.", is refused; ".5" and "5." pass.
        if (!wholeDigits && !fractionDigits)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '-' || *p == '+')
                ++p;

            if (!skipDigits (p))
                return false;
        }

        return p.isEmpty();
    }
} // namespace

//==============================================================================
std::optional<bool> readFlag (const juce::var& value)
{
    if (value.isBool())
        return (bool) value;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        for (auto word : {"true", "yes", "on"})
            if (text.equalsIgnoreCase (word))
                return true;

        for (auto word : {"false", "no", "off"})
            if (text.equalsIgnoreCase (word))
                return false;
    }

    // Any whole number, negative included, is on unless it is zero; "2.5" gives nothing.
    if (const auto number = readWholeNumber (value, Sign::allowed))
        return *number != 0;

    return std::nullopt;
}

std::optional<int> readWholeNumber (const juce::var& value, Sign sign)
{
    if (value.isBool())
        return (bool) value ? 1 : 0;

    if (value.isInt() || value.isInt64())
        return wholeNumberInRange ((long double) (juce::int64) value, sign);

    if (value.isDouble())
    {
        const auto number = (double) value;

        // A value such as 20.5 or infinity gives nothing rather than a truncated int.
        if (!std::isfinite (number) || number != std::trunc (number))
            return std::nullopt;

        return wholeNumberInRange ((long double) number, sign);
    }

    if (value.isString())
        return readWholeNumberText (value.toString().trim(), sign);

    return std::nullopt;
}

std::optional<double> readDecimal (const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64())
        return (double) value;

    // Starting from NaN makes a var of any other kind fail the finite test at the end.
    auto number = std::numeric_limits<double>::quiet_NaN();

    if (value.isDouble())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();

        if (!isDecimalText (text))
            return std::nullopt;

        // from_chars reads the same digits whatever the locale and reports an overflow
        // instead of overflowing; it takes no '+'.
        const std::string digits = text.trimCharactersAtStart ("+").toStdString();

        // A text beyond the double range, such as "1e999", gives an error code here and so
        // nothing.
        if (std::from_chars (digits.data(), digits.data() + digits.size(), number).ec != std::errc())
            return std::nullopt;
    }

    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

std::optional<int> readGainCode (const juce::var& value)
{
    const auto gain = readDecimal (value);

    // The gain is at least 0 past this check, so the cast truncates downward: 255.9 gives 255.
    if (!gain || *gain < 0.0 || *gain >= 256.0)
        return std::nullopt;

    return (int) *gain;
}

} // namespace velto::session
