#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace velto::session
{

/** The value rules of the module settings and the texts that report a broken one.

    VeltoCLI's module commands check what a user typed with these, and both programs'
    session-file loaders check what a file holds with the same functions, so a value
    refused on the command line never reaches a unit from a file either, whichever
    program loads it. Pure functions: no request, so the checks run without a unit.
*/
struct ModuleSettingChecks
{
    //==============================================================================
    // TDM module

    /** 64, 128 or 256, else "Invalid bits per frame: <text>". */
    static juce::Result checkBitsPerFrame (int bitsPerFrame, const juce::String& text);

    /** 32, or 24 with 256 bits per frame; the texts of the tdm command otherwise. */
    static juce::Result checkBitsPerWord (int bitsPerWord, int bitsPerFrame, const juce::String& text);

    /** 1 to 7, else "Invalid value for audio data shift: <text>". */
    static juce::Result checkShiftBits (int bits, const juce::String& text);

    /** Above 0 and below the frame length. */
    static juce::Result checkFsyncWidth (int width, int bitsPerFrame);

    /** From 0 to below the frame length. */
    static juce::Result checkFsyncPosition (int position, int bitsPerFrame);

    //==============================================================================
    // Combination module

    /** The maxima of the four DC current measurement ranges, in microamperes. */
    static constexpr std::array<int, 4> currentRangeMaxima{250, 1250, 250000, 1250000};

    /** The largest microampere figure the measurement-maximum option takes. */
    static constexpr int largestRequestedMicroamps = 1280000;

    /** 600 to 5000 mV, else "Variable DC power supply voltage out of range: <n> mV". */
    static juce::Result checkMillivolts (int millivolts);

    /** The maximum of a range in amperes; an index above 3 counts as 3, a negative one as 0. */
    static double getRangeMaximumAmperes (int rangeIndex);

    /** The highest over-current threshold a range can hold, in amperes: the threshold
        register counts up to 4080 steps of 1/4000 of the range's maximum.
    */
    static double getThresholdLimitAmperes (int rangeIndex);

    /** A threshold (amperes) the unit can take in a range: not negative and not above
        the range's maximum; otherwise the too-high text of the c command.
    */
    static juce::Result checkThreshold (double amperes, double maximumAmperes);

    /** Amperes as "250 uA", "1.25 mA", "1.25 A": four significant digits and a unit. */
    static juce::String formatCurrent (double amperes);

    /** v rounded to four significant digits in fixed notation ("0.00" for 0). */
    static juce::String toFourSignificantDigits (double v);

    /** "250 uA", "1.25 mA", "250 mA", "1.25 A", else "Unknown current range". */
    static juce::String currentRangeName (int rangeIndex);
};

} // namespace velto::session
