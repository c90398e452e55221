#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

//==============================================================================
/**
    The module registers of the combination I/O module ("QVM-C", type code 7) and
    how their words encode its settings and readings.

    Pure encode and decode functions, shared by the control panel's configuration,
    VeltoAPI's module parameters and VeltoCLI; none of them talks to the unit. The
    registers are 16-bit module registers read and written with the unit's
    "module register" request.
*/
namespace CombinationRegisterMap
{
//==============================================================================
/** Register indices. */
enum Register
{
    firmwareVersionRegister = 0, /**< read: module firmware version (0xFFFF: none or no reading) */
    serialHighRegister = 1,      /**< read: bits 16-31 of the serial number */
    serialLowRegister = 2,       /**< read: bits 0-15 of the serial number */
    auxRegister = 3,             /**< bits 0-7 AUX inputs (read only), bits 8-15 AUX outputs */
    dcPowerRegister = 4,         /**< target millivolts, variable supply on, 5 V supply on */
    measuredVoltageRegister = 5, /**< read: bits 0-12 millivolts */
    overCurrentRegister = 6,     /**< bits 12-15 current range, bits 0-11 threshold count */
    currentRegister = 7,         /**< bits 0-11 current count, bit 15 over-current; write 0 to clear */
    pressureRegister = 10,       /**< read: bits 0-10 hectopascals */
    temperatureRegister = 11,    /**< read: bits 0-9 in 1/16 degree Celsius */
    humidityRegister = 12        /**< read: bits 0-6 percent */
};

/** The registers the module has, 0 to 12 (8 and 9 are read but have no meaning). */
constexpr int numRegisters = 13;

/** The word a register reads as when it could not be read, and the firmware word of a module without valid firmware. */
constexpr juce::uint16 noReading = 0xFFFF;

//==============================================================================
/** The firmware version as shown: lower-case hexadecimal without leading zeros ("ffff" for none). */
juce::String firmwareVersionText (juce::uint16 firmwareWord);

/** The 32-bit serial number from registers 1 and 2. */
constexpr juce::uint32 serialNumber (juce::uint16 highWord, juce::uint16 lowWord) noexcept
{
    return ((juce::uint32) highWord << 16) | lowWord;
}

/** The serial number that stands for none; it is not shown. */
constexpr juce::uint32 noSerialNumber = 0xFFFFFFFF;

//==============================================================================
/** The eight AUX inputs of register 3, bit n = input n. */
constexpr juce::uint8 auxInputs (juce::uint16 auxWord) noexcept { return (juce::uint8) (auxWord & 0xFF); }
/** The eight AUX outputs of register 3, bit n = output n. */
constexpr juce::uint8 auxOutputs (juce::uint16 auxWord) noexcept { return (juce::uint8) (auxWord >> 8); }
/** Register 3 for writing the outputs alone (the input bits are read only and sent as 0). */
constexpr juce::uint16 auxWordForOutputs (juce::uint8 outputs) noexcept { return (juce::uint16) (outputs << 8); }
/** Register 3 with the outputs replaced and the input bits kept as read. */
constexpr juce::uint16 withAuxOutputs (juce::uint16 auxWord, juce::uint8 outputs) noexcept
{
    return (juce::uint16) ((outputs << 8) | (auxWord & 0x00FF));
}

//==============================================================================
/** The range of the variable supply's target voltage; values outside are written as the nearer end. */
constexpr int minTargetMillivolts = 600;
constexpr int maxTargetMillivolts = 5000;

/** Limits a target voltage to what the supply can make. */
constexpr int limitTargetMillivolts (int millivolts) noexcept
{
    return std::clamp (millivolts, minTargetMillivolts, maxTargetMillivolts);
}

/** The DC power control word (register 4). */
struct DCPower
{
    bool fiveVoltOn = false;    /**< bit 15 */
    bool variableOn = false;    /**< bit 14 */
    int targetMillivolts = 600; /**< bits 0-12 */

    bool operator== (const DCPower& other) const noexcept
    {
        return fiveVoltOn == other.fiveVoltOn && variableOn == other.variableOn && targetMillivolts == other.targetMillivolts;
    }
};

/** Register 4 for the settings, the target limited to 600..5000 mV and bit 13 clear. */
juce::uint16 encodeDCPower (const DCPower& power) noexcept;
/** The settings held in register 4 (the target as the module holds it, not limited). */
DCPower decodeDCPower (juce::uint16 word) noexcept;

/** Register 4 with the 5 V supply switched, every other bit kept. */
juce::uint16 withFiveVoltOn (juce::uint16 word, bool on) noexcept;
/** Register 4 with the variable supply switched, every other bit kept. */
juce::uint16 withVariableOn (juce::uint16 word, bool on) noexcept;
/** Register 4 with a new target (limited to 600..5000 mV), bits 13-15 kept. */
juce::uint16 withTargetMillivolts (juce::uint16 word, int millivolts) noexcept;

/** The measured supply voltage of register 5 in millivolts. */
constexpr int measuredMillivolts (juce::uint16 word) noexcept { return word & 0x1FFF; }

//==============================================================================
/** One DC current measurement range: its labels, full scale and the value of one count in registers 6 and 7. */
struct CurrentRange
{
    juce::String name;  /**< e.g. "250 mA" (the micro ranges use the Greek letter mu, U+03BC) */
    juce::String units; /**< "μA" or "mA" */
    double fullScaleAmps;
    double ampsPerStep;       /**< full scale / 4000 */
    double displayMultiplier; /**< turns amperes into the unit of the label */
};

constexpr int numCurrentRanges = 4;

/** The highest threshold count, 102 % of full scale. */
constexpr int maxThresholdCount = 4080;

/** Whether a range index exists (0 to 3). */
constexpr bool isValidCurrentRange (int index) noexcept { return index >= 0 && index < numCurrentRanges; }

/** The range of an index, or nullptr when it does not exist. */
const CurrentRange* findCurrentRange (int index);

/** The value of one count of a range in amperes; 0 for a range that does not exist. */
double ampsPerStep (int rangeIndex);

/** The current range index in bits 12-15 of register 6. */
constexpr int currentRangeIndex (juce::uint16 overCurrentWord) noexcept { return overCurrentWord >> 12; }
/** The threshold count in bits 0-11 of register 6. */
constexpr int thresholdCount (juce::uint16 overCurrentWord) noexcept { return overCurrentWord & 0xFFF; }

/** How a threshold in amperes becomes a count: the control panel rounds (halves to even), VeltoAPI truncates. */
enum class CountRounding
{
    nearest,
    truncate
};

/** The threshold count for a threshold in amperes, limited to 0..4080.
    Returns nothing for a range that does not exist or for a threshold that is
    negative or not a finite number, so such a value can never wrap into the
    register.
*/
std::optional<int> thresholdToCount (int rangeIndex, double amperes, CountRounding rounding);

/** Register 6 for a range and a count (the count limited to 0..4080; the range's low 4 bits). */
juce::uint16 encodeOverCurrent (int rangeIndex, int count) noexcept;

/** Register 6 for a range and a threshold in amperes; nothing when thresholdToCount() refuses. */
std::optional<juce::uint16> encodeOverCurrent (int rangeIndex, double amperes, CountRounding rounding);

/** Register 6 with a new range, the threshold count kept. */
juce::uint16 withCurrentRange (juce::uint16 overCurrentWord, int rangeIndex) noexcept;

/** Register 6 with a new threshold count (limited to 0..4080), the range kept. */
juce::uint16 withThresholdCount (juce::uint16 overCurrentWord, int count) noexcept;

/** The threshold of register 6 in amperes (0 for a range that does not exist). */
double thresholdAmperes (juce::uint16 overCurrentWord);

//==============================================================================
/** The word that clears the over-current flag when written to register 7. */
constexpr juce::uint16 clearOverCurrentWord = 0;

/** The over-current flag of register 7 in place (0 or 0x8000). */
constexpr juce::uint16 overCurrentFlag = 0x8000;

/** Whether register 7 holds a reading (0xFFFF means none). */
constexpr bool hasCurrentReading (juce::uint16 currentWord) noexcept { return currentWord != noReading; }

/** Whether register 7 reports an over-current; a word without a reading never does. */
constexpr bool isOverCurrent (juce::uint16 currentWord) noexcept
{
    return hasCurrentReading (currentWord) && (currentWord & overCurrentFlag) != 0;
}

/** The measured DC current count in bits 0-11 of register 7. */
constexpr int currentCount (juce::uint16 currentWord) noexcept { return currentWord & 0xFFF; }

/** The measured DC current in amperes, in steps of the given range (0 for a range that does not exist). */
double currentAmperes (juce::uint16 currentWord, int rangeIndex);

//==============================================================================
/** The field values that mean "no reading" for the three sensors. */
constexpr int noPressure = 2047;
constexpr int noTemperature = 1023;
constexpr int noHumidity = 127;

/** The pressure field of register 10 in hectopascals (2047: no reading). */
constexpr int pressureField (juce::uint16 word) noexcept { return word & 0x7FF; }
/** The temperature field of register 11 in 1/16 degree Celsius (1023: no reading). */
constexpr int temperatureField (juce::uint16 word) noexcept { return word & 0x3FF; }
/** The humidity field of register 12 in percent (127: no reading). */
constexpr int humidityField (juce::uint16 word) noexcept { return word & 0x7F; }

/** The temperature of a temperature field in degrees Celsius. */
constexpr double temperatureCelsius (int field) noexcept { return field * 0.0625; }

/** The pressure in hectopascals, or nothing without a reading. */
std::optional<int> decodePressure (juce::uint16 word) noexcept;
/** The temperature in degrees Celsius, or nothing without a reading. */
std::optional<double> decodeTemperature (juce::uint16 word) noexcept;
/** The relative humidity in percent, or nothing without a reading. */
std::optional<int> decodeHumidity (juce::uint16 word) noexcept;

} // namespace CombinationRegisterMap
