/*
 * Validates module settings (frame and word size, shift, FSYNC width and position, supply voltage,
 * overcurrent threshold), returning a juce::Result with a message on failure. Threshold limits
 * come from getRangeMaximumAmperes, which clamps a range index into currentRangeMaxima and divides
 * the entry by one million. formatCurrent picks uA, mA or A and rounds the figure for these
 * messages.
 */
#include "ModuleSettingChecks.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace velto::session
{

//==============================================================================
juce::Result ModuleSettingChecks::checkBitsPerFrame (int bitsPerFrame, const juce::String& text)
{
    if (bitsPerFrame == 64 || bitsPerFrame == 128 || bitsPerFrame == 256)
        return juce::Result::ok();

    // text is the setting as the user wrote it, echoed instead of the parsed number.
    return juce::Result::fail ("Invalid bits per frame: " + text);
}

juce::Result ModuleSettingChecks::checkBitsPerWord (int bitsPerWord, int bitsPerFrame, const juce::String& text)
{
    if (bitsPerWord == 32)
        return juce::Result::ok();

    if (bitsPerWord == 24)
        return bitsPerFrame == 256 ? juce::Result::ok() : juce::Result::fail ("24 bits/word only supported for 256 bits/frame");

    return juce::Result::fail ("Invalid bits per word: " + text);
}

juce::Result ModuleSettingChecks::checkShiftBits (int bits, const juce::String& text)
{
    if (bits >= 1 && bits <= 7)
        return juce::Result::ok();

    return juce::Result::fail ("Invalid value for audio data shift: " + text);
}

juce::Result ModuleSettingChecks::checkFsyncWidth (int width, int bitsPerFrame)
{
    // Both bounds are exclusive: with 64 bits per frame, widths 1 to 63 pass.
    if (width > 0 && width < bitsPerFrame)
        return juce::Result::ok();

    return juce::Result::fail ("FSYNC width must be less than the number of bits per frame");
}

juce::Result ModuleSettingChecks::checkFsyncPosition (int position, int bitsPerFrame)
{
    if (position < 0)
        return juce::Result::fail ("FSYNC position must be greater than or equal to zero");

    if (position >= bitsPerFrame)
        return juce::Result::fail ("FSYNC position must be less than the number of bits per frame");

    return juce::Result::ok();
}

//==============================================================================
juce::Result ModuleSettingChecks::checkMillivolts (int millivolts)
{
    // Inclusive range, 600 to 5000 mV.
    if (millivolts >= 600 && millivolts <= 5000)
        return juce::Result::ok();

    return juce::Result::fail ("Variable DC power supply voltage out of range: " + juce::String (millivolts) + " mV");
}

double ModuleSettingChecks::getRangeMaximumAmperes (int rangeIndex)
{
    // An out-of-range index is clamped to the first or last entry rather than refused.
    const auto index = (size_t) juce::jlimit (0, (int) currentRangeMaxima.size() - 1, rangeIndex);
    return currentRangeMaxima[index] / 1000000.0;
}

// The range maximum is scaled by 4080/4000, 2% above it: a maximum of 0.25 A gives 0.255 A, plus
// the 1e-9 relative tolerance.
double ModuleSettingChecks::getThresholdLimitAmperes (int rangeIndex)
{
    // A hair of tolerance, so a threshold read back from the unit and written as text passes.
    return getRangeMaximumAmperes (rangeIndex) / 4000.0 * 4080.0 * (1.0 + 1e-9);
}

juce::Result ModuleSettingChecks::checkThreshold (double amperes, double maximumAmperes)
{
    // NaN and infinities fail isfinite, negatives are refused, and zero passes.
    if (!std::isfinite (amperes) || amperes < 0.0)
        return juce::Result::fail ("Overcurrent threshold of " + juce::String (amperes) + " A is not a current");

    if (amperes > maximumAmperes)
        return juce::Result::fail ("Overcurrent threshold of " + formatCurrent (amperes) + " is too high; maximum DC current measurement is "
                                   + formatCurrent (maximumAmperes) + ".");

    return juce::Result::ok();
}

juce::String ModuleSettingChecks::formatCurrent (double amperes)
{
    // Example: 0.00025 A is below 0.001, so it prints as "250 uA".
    if (amperes < 0.001)
        return toFourSignificantDigits (amperes * 1000000.0) + " uA";

    if (amperes < 1.0)
        return toFourSignificantDigits (amperes * 1000.0) + " mA";

    return toFourSignificantDigits (amperes) + " A";
}

juce::String ModuleSettingChecks::toFourSignificantDigits (double v)
{
    // Zero would make log10 return minus infinity, so it is handled first; non-finite values print
    // as juce::String formats them.
    if (v == 0.0 || !std::isfinite (v))
        return v == 0.0 ? "0.00" : juce::String (v);

    // decimals is 3 minus the digits before the point: 1.25 gives floor(1.097) = 1, decimals 2 and
    // "1.25"; 1234 gives decimals -1, rounds to 1230 and prints with no decimals.
    const auto decimals = 3 - (int) std::floor (std::log10 (std::abs (v)) + 1.0);
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (v * scale) / scale;

    std::ostringstream stream;
    // The classic locale keeps a dot as the decimal separator whatever the user's locale.
    stream.imbue (std::locale::classic());
    // Negative decimals are clamped to 0, since the rounding already removed those digits.
    stream << std::fixed << std::setprecision (juce::jmax (decimals, 0)) << rounded;
    return stream.str();
}

juce::String ModuleSettingChecks::currentRangeName (int rangeIndex)
{
    switch (rangeIndex)
    {
        case 0:
            return "250 uA";
        case 1:
            return "1.25 mA";
        case 2:
            return "250 mA";
        case 3:
            return "1.25 A";
        default:
            return "Unknown current range";
    }
}

} // namespace velto::session
