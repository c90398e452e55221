#pragma once

#include "device/CombinationRegisterMap.h"

//==============================================================================
/*
    The texts the combination page shows for the module's register words. A sensor
    field at its all-ones value has no reading and shows noReadingText.
*/
namespace ComboReadouts
{
/** The text of a sensor without a reading. */
extern const char* const noReadingText;

/** Register 5: the measured supply voltage, e.g. "4998 mV". */
juce::String formatMeasuredVoltage (juce::uint16 word);

/** Register 10: "1013 hPa", or "----" for 2047. Bits above bit 10 are ignored. */
juce::String formatPressure (juce::uint16 word);

/** Register 11 in 1/16 degree Celsius with one decimal: "25.0 °C", or "----" for 1023. */
juce::String formatTemperature (juce::uint16 word);

/** Register 12: "45 %", or "----" for 127. */
juce::String formatHumidity (juce::uint16 word);

/** The measured current of register 7 in a range. */
struct Current
{
    juce::String text;      /**< the value in the range's units, rounded (halves to even), e.g. "250 mA" */
    bool overRange = false; /**< above the range's full scale: shown in the warning colour */
};

/** Register 7 in the given range. */
Current formatCurrent (juce::uint16 word, const CombinationRegisterMap::CurrentRange& range);

/** Registers 1 and 2 as eight upper-case hex digits ("00123456"); empty for the serial
    number that stands for none (both words 0xFFFF).
*/
juce::String formatSerialNumber (juce::uint16 highWord, juce::uint16 lowWord);
} // namespace ComboReadouts
