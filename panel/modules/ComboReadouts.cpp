/*
 * Turns the combination module's raw register words into display text. Each sensor field is
 * compared against its no-reading value before it is scaled. Current is scaled by a range and also
 * flagged when it exceeds that range's full scale. A serial number is shown in hex.
 */
#include "ComboReadouts.h"

#include <cmath>

namespace Map = CombinationRegisterMap;

namespace ComboReadouts
{
const char* const noReadingText = "----";

juce::String formatMeasuredVoltage (juce::uint16 word)
{
    return juce::String (Map::measuredMillivolts (word)) + " mV";
}

juce::String formatPressure (juce::uint16 word)
{
    const auto pressure = Map::pressureField (word);
    // The literal is wrapped in juce::String so that both branches of the conditional have the
    // same type.
    return pressure == Map::noPressure ? juce::String (noReadingText) : juce::String (pressure) + " hPa";
}

juce::String formatTemperature (juce::uint16 word)
{
    const auto code = Map::temperatureField (word);

    if (code == Map::noTemperature)
        return noReadingText;

    const auto degreeSign = juce::String::charToString ((juce::juce_wchar) 0x00B0);
    // One step is 1/16 degree, shown with one decimal: a code of 403 gives 25.1875, shown as
    // "25.2".
    return juce::String (code * 0.0625, 1) + " " + degreeSign + "C";
}

juce::String formatHumidity (juce::uint16 word)
{
    const auto humidity = Map::humidityField (word);
    return humidity == Map::noHumidity ? juce::String (noReadingText) : juce::String (humidity) + " %";
}

Current formatCurrent (juce::uint16 word, const Map::CurrentRange& range)
{
    const auto amperes = Map::currentCount (word) * range.ampsPerStep;

    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const auto shown = (juce::int64) std::nearbyint (amperes * range.displayMultiplier);
    // The comparison is strict, so a current exactly at full scale is not flagged as over range.
    return {juce::String (shown) + " " + range.units, amperes > range.fullScaleAmps};
}

juce::String formatSerialNumber (juce::uint16 highWord, juce::uint16 lowWord)
{
    const auto serial = Map::serialNumber (highWord, lowWord);

    if (serial == Map::noSerialNumber)
        return {};

    // paddedLeft only adds zeros up to eight digits; a longer hex string is kept whole.
    return juce::String::toHexString ((juce::int64) serial).toUpperCase().paddedLeft ('0', 8);
}
} // namespace ComboReadouts
