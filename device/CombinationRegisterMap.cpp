/*
 * Encodes and decodes the combination module's register words declared in the header, without
 * talking to the unit. Each field is packed with a mask: the DC power word keeps two switch bits
 * above a 13-bit target, the over-current word keeps a 4-bit range index above a 12-bit count, and
 * each sensor word marks "no reading" with its field all ones. The four current ranges live in one
 * static table that findCurrentRange indexes, and every conversion between counts and amperes goes
 * through it, so an index outside 0 to 3 gives 0 or nothing.
 */
#include "CombinationRegisterMap.h"

#include <cmath>

namespace CombinationRegisterMap
{
namespace
{
    constexpr juce::uint16 fiveVoltBit = 0x8000;
    constexpr juce::uint16 variableBit = 0x4000;
    // targetMask spans bits 0-12, so it also covers bit 13; encoding leaves that bit clear because
    // a limited target of at most 5000 never reaches 8192.
    constexpr juce::uint16 targetMask = 0x1FFF;
    constexpr juce::uint16 countMask = 0x0FFF;

    const CurrentRange* getCurrentRanges()
    {
        // The micro ranges are labelled with the Greek letter mu (U+03BC), not the micro sign.
        const auto micro = juce::String::charToString ((juce::juce_wchar) 0x03BC) + "A";

        // Built once on the first call and kept for the program's life, so pointers from
        // findCurrentRange stay valid; the entries are in range-index order 0 to 3.
        static const CurrentRange ranges[numCurrentRanges] = {
            {"250 " + micro, micro, 0.00025, 6.25e-8, 1000000.0},
            {"1250 " + micro, micro, 0.00125, 3.125e-7, 1000000.0},
            {"250 mA", "mA", 0.25, 6.25e-5, 1000.0},
            {"1250 mA", "mA", 1.25, 3.125e-4, 1000.0},
        };

        return ranges;
    }

    juce::uint16 withBit (juce::uint16 word, juce::uint16 bit, bool on) noexcept
    {
        return (juce::uint16) (on ? (word | bit) : (word & ~bit));
    }
} // namespace

juce::String firmwareVersionText (juce::uint16 firmwareWord)
{
    return juce::String::toHexString ((int) firmwareWord);
}

//==============================================================================
juce::uint16 encodeDCPower (const DCPower& power) noexcept
{
    // Limiting comes before masking, so 3300 mV with only the 5 V supply on gives 0x0CE4 | 0x8000
    // = 0x8CE4, and 9000 mV is written as 5000.
    auto word = (juce::uint16) (limitTargetMillivolts (power.targetMillivolts) & targetMask);
    word = withBit (word, variableBit, power.variableOn);
    return withBit (word, fiveVoltBit, power.fiveVoltOn);
}

DCPower decodeDCPower (juce::uint16 word) noexcept
{
    DCPower power;
    power.fiveVoltOn = (word & fiveVoltBit) != 0;
    power.variableOn = (word & variableBit) != 0;
    // The target is taken raw, up to 8191, so a caller sees exactly what the module holds.
    power.targetMillivolts = word & targetMask;
    return power;
}

juce::uint16 withFiveVoltOn (juce::uint16 word, bool on) noexcept { return withBit (word, fiveVoltBit, on); }
juce::uint16 withVariableOn (juce::uint16 word, bool on) noexcept { return withBit (word, variableBit, on); }

juce::uint16 withTargetMillivolts (juce::uint16 word, int millivolts) noexcept
{
    // Only bits 0-12 are replaced; bit 13 and both switch bits come through from the word as read.
    return (juce::uint16) ((word & ~targetMask) | limitTargetMillivolts (millivolts));
}

//==============================================================================
const CurrentRange* findCurrentRange (int index)
{
    return isValidCurrentRange (index) ? getCurrentRanges() + index : nullptr;
}

double ampsPerStep (int rangeIndex)
{
    if (auto* range = findCurrentRange (rangeIndex))
        return range->ampsPerStep;

    return 0.0;
}

std::optional<int> thresholdToCount (int rangeIndex, double amperes, CountRounding rounding)
{
    const auto* range = findCurrentRange (rangeIndex);

    // A negative or non-finite threshold would wrap or be undefined once made an integer.
    if (range == nullptr || !std::isfinite (amperes) || amperes < 0.0)
        return std::nullopt;

    // Limit while still a double: a huge quotient does not fit an int.
    const auto steps = juce::jmin (amperes / range->ampsPerStep, (double) maxThresholdCount);
    // std::nearbyint follows the current rounding mode, halves to even by default; for example,
    // 1.0 A in range 2 is about 16000 steps and is limited to 4080 before either rounding.
    return (int) (rounding == CountRounding::nearest ? std::nearbyint (steps) : std::trunc (steps));
}

juce::uint16 encodeOverCurrent (int rangeIndex, int count) noexcept
{
    // Range 2 with count 4080 gives 0x2000 | 0x0FF0 = 0x2FF0; only the range's low 4 bits are
    // kept.
    return (juce::uint16) (((rangeIndex & 0xF) << 12) | juce::jlimit (0, maxThresholdCount, count));
}

std::optional<juce::uint16> encodeOverCurrent (int rangeIndex, double amperes, CountRounding rounding)
{
    if (auto count = thresholdToCount (rangeIndex, amperes, rounding))
        return encodeOverCurrent (rangeIndex, *count);

    return std::nullopt;
}

juce::uint16 withCurrentRange (juce::uint16 overCurrentWord, int rangeIndex) noexcept
{
    return (juce::uint16) (((rangeIndex & 0xF) << 12) | (overCurrentWord & countMask));
}

juce::uint16 withThresholdCount (juce::uint16 overCurrentWord, int count) noexcept
{
    return (juce::uint16) ((overCurrentWord & ~countMask) | juce::jlimit (0, maxThresholdCount, count));
}

double thresholdAmperes (juce::uint16 overCurrentWord)
{
    // 0x2FF0 gives 4080 × 6.25e-5 = 0.255 A; range bits 4 to 15 find no range and give 0.
    return thresholdCount (overCurrentWord) * ampsPerStep (currentRangeIndex (overCurrentWord));
}

double currentAmperes (juce::uint16 currentWord, int rangeIndex)
{
    return currentCount (currentWord) * ampsPerStep (rangeIndex);
}

//==============================================================================
std::optional<int> decodePressure (juce::uint16 word) noexcept
{
    const auto field = pressureField (word);
    return field == noPressure ? std::nullopt : std::optional<int> (field);
}

std::optional<double> decodeTemperature (juce::uint16 word) noexcept
{
    const auto field = temperatureField (word);
    // Field 400 gives 400 × 0.0625 = 25.0 °C; field 1023 gives nothing.
    return field == noTemperature ? std::nullopt : std::optional<double> (temperatureCelsius (field));
}

std::optional<int> decodeHumidity (juce::uint16 word) noexcept
{
    const auto field = humidityField (word);
    return field == noHumidity ? std::nullopt : std::optional<int> (field);
}

} // namespace CombinationRegisterMap
