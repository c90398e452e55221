/*
 * Checks the encode and decode helpers of four register maps against fixed 16-bit words. These
 * cover the combination module's aux, DC power, over-current, current, sensor and identity
 * registers, the headphone impedance select, the TDM control and frame-sync registers, and the ZTQ
 * Analog aux lines. Each case pairs settings with a word. Decoding is checked on every case, but
 * encoding only where the word round-trips, because some words carry meaningless bits or codes the
 * encoder never writes.
 */
#include "device/CombinationRegisterMap.h"
#include "device/HeadphoneRegisterMap.h"
#include "device/TDMRegisterMap.h"
#include "device/ZTQAnalogRegisterMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace Combo = CombinationRegisterMap;
namespace TDM = TDMRegisterMap;

//==============================================================================
TEST (CombinationRegisterMap, AuxRegister)
{
    // The high byte holds the aux outputs and the low byte the inputs; withAuxOutputs replaces
    // only the high byte.
    constexpr juce::uint16 word = 0x5A0F;
    EXPECT_EQ (Combo::auxOutputs (word), 0x5A);
    EXPECT_EQ (Combo::auxInputs (word), 0x0F);
    EXPECT_EQ (Combo::auxWordForOutputs (0x5A), 0x5A00);
    EXPECT_EQ (Combo::withAuxOutputs (0x000F, 0x5A), word);
}

struct PowerCase
{
    Combo::DCPower power;
    juce::uint16 word;
};

TEST (CombinationRegisterMap, DCPowerRegister)
{
    // Bits 15 and 14 carry the two flags and the low bits the target, e.g. 3300 mV is 0xCE4.
    // Targets are held to 600..5000 mV, so 100 encodes as 600 (0x258) and 6000 as 5000 (0x1388).
    const PowerCase cases[] = {
        {{true, false, 3300}, 0x8CE4},
        {{false, false, 100}, 0x0258},
        {{false, false, 6000}, 0x1388},
        {{false, true, 600}, 0x4258},
        {{true, true, 5000}, 0xD388},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        EXPECT_EQ (Combo::encodeDCPower (c.power), c.word);

        // Decoding cannot recover a target that encoding limited, so the expectation is limited in
        // the same way.
        auto limited = c.power;
        limited.targetMillivolts = Combo::limitTargetMillivolts (limited.targetMillivolts);
        EXPECT_EQ (Combo::decodeDCPower (c.word), limited);
    }

    // The field setters keep bit 13 and everything they do not own.
    EXPECT_EQ (Combo::withTargetMillivolts (0x2000, 100), 0x2258);
    // 9000 mV is limited to 5000 (0x1388), and the top three bits of 0xE000 stay set.
    EXPECT_EQ (Combo::withTargetMillivolts (0xE000, 9000), 0xF388);
    EXPECT_EQ (Combo::withFiveVoltOn (0x2258, true), 0xA258);
    EXPECT_EQ (Combo::withFiveVoltOn (0xA258, false), 0x2258);
    EXPECT_EQ (Combo::withVariableOn (0x8CE4, true), 0xCCE4);
    // The measured reading is the low 13 bits, with the top three bits dropped.
    EXPECT_EQ (Combo::measuredMillivolts (0xFCE4), 0x1CE4);
}

TEST (CombinationRegisterMap, CurrentRangesTable)
{
    // The Greek mu, U+03BC, not the micro sign U+00B5, which a check below rules out.
    const auto mu = juce::String::charToString ((juce::juce_wchar) 0x03BC);
    const char* names[] = {"250 ", "1250 ", "250 mA", "1250 mA"};

    for (int index = 0; index < Combo::numCurrentRanges; ++index)
    {
        const auto* range = Combo::findCurrentRange (index);
        ASSERT_NE (range, nullptr);
        EXPECT_DOUBLE_EQ (range->ampsPerStep, range->fullScaleAmps / 4000.0);
        // Ranges alternate: even indices show 250 and odd ones 1250 in their display unit, and a
        // step is one 4000th of full scale.
        EXPECT_DOUBLE_EQ (range->fullScaleAmps * range->displayMultiplier, index % 2 == 0 ? 250.0 : 1250.0);
        EXPECT_TRUE (range->name.startsWith (names[index]));
    }

    EXPECT_EQ (Combo::findCurrentRange (0)->units, mu + "A");
    EXPECT_EQ (Combo::findCurrentRange (1)->name, "1250 " + mu + "A");
    EXPECT_FALSE (Combo::findCurrentRange (0)->units.containsChar ((juce::juce_wchar) 0x00B5));
    EXPECT_EQ (Combo::findCurrentRange (4), nullptr);
    EXPECT_EQ (Combo::findCurrentRange (-1), nullptr);
    // An index outside the four ranges gives zero amps per step instead of failing.
    EXPECT_EQ (Combo::ampsPerStep (7), 0.0);
}

struct ThresholdCase
{
    int range;
    double amperes;
    Combo::CountRounding rounding;
    std::optional<juce::uint16> word;
};

TEST (CombinationRegisterMap, OverCurrentThreshold)
{
    constexpr auto nearest = Combo::CountRounding::nearest;
    constexpr auto truncate = Combo::CountRounding::truncate;
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // The range sits in the top four bits and the count in the low twelve, so 0x2640 is range 2
    // with 1600 counts. Range 2 steps are 6.25e-5 A (0.1 A is 1600 counts), and range 3 steps are
    // 3.125e-4 A (1 A is 3200 counts). Counts are held to 4080, 0xFF0.
    const ThresholdCase cases[] = {
        {2, 0.1, nearest, 0x2640},  // 1600 counts
        {2, 1.0, nearest, 0x2FF0},  // limited to 4080 counts, 0.255 A
        {3, 1.0, truncate, 0x3C80}, // 3200 counts
        {3, 10.0, truncate, 0x3FF0},
        {2, 0.000093749, nearest, 0x2001}, // 1.49998 counts
        {2, 0.000093751, nearest, 0x2002},
        {2, 0.000093751, truncate, 0x2001},
        {0, 1e300, nearest, 0x0FF0}, // too big for an int until limited
        {1, 0.0, nearest, 0x1000},
        // Refused instead of wrapping into the register.
        {2, -0.001, nearest, std::nullopt},
        {2, -1e-12, truncate, std::nullopt},
        {2, nan, nearest, std::nullopt},
        {2, inf, truncate, std::nullopt},
        {2, -inf, nearest, std::nullopt},
        {4, 0.1, nearest, std::nullopt},
        {-1, 0.1, truncate, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.range) + " " + juce::String (c.amperes));
        EXPECT_EQ (Combo::encodeOverCurrent (c.range, c.amperes, c.rounding), c.word);
    }

    // Halves go to the even count when rounding.
    EXPECT_EQ (Combo::thresholdToCount (2, 2.5 * 6.25e-5, nearest), 2);
    // Here 2.5 steps round to 2 and 3.5 steps to 4.
    EXPECT_EQ (Combo::thresholdToCount (2, 3.5 * 6.25e-5, nearest), 4);

    EXPECT_DOUBLE_EQ (Combo::thresholdAmperes (0x2FF0), 0.255);
    EXPECT_DOUBLE_EQ (Combo::thresholdAmperes (0x2640), 0.1);
    // Range 7 is not in the table, so the threshold reads as 0 A.
    EXPECT_EQ (Combo::thresholdAmperes (0x7640), 0.0);
    EXPECT_EQ (Combo::currentRangeIndex (0x2640), 2);
    EXPECT_EQ (Combo::thresholdCount (0x2640), 1600);

    // With whole-number arguments the count is held to 0..4080 rather than refused: 5000 becomes
    // 0xFF0 and -3 becomes 0.
    EXPECT_EQ (Combo::encodeOverCurrent (1, 5000), 0x1FF0);
    EXPECT_EQ (Combo::encodeOverCurrent (1, -3), 0x1000);
    EXPECT_EQ (Combo::withCurrentRange (0x2640, 3), 0x3640);
    // 4095 is limited to 4080 and -1 to 0, while the range nibble stays.
    EXPECT_EQ (Combo::withThresholdCount (0x2640, 4095), 0x2FF0);
    EXPECT_EQ (Combo::withThresholdCount (0x2640, -1), 0x2000);
}

TEST (CombinationRegisterMap, CurrentRegister)
{
    // Bit 15 flags over-current and the low bits hold the count. 0x123 is 291 counts, and 291
    // times range 3's 3.125e-4 A is 0.0909375 A.
    EXPECT_TRUE (Combo::isOverCurrent (0x8123));
    EXPECT_EQ (Combo::currentCount (0x8123), 0x123);
    EXPECT_DOUBLE_EQ (Combo::currentAmperes (0x8123, 3), 0.0909375);

    // 0xFFFF means there is no reading, and then the over-current bit is not taken as set.
    EXPECT_FALSE (Combo::hasCurrentReading (0xFFFF));
    EXPECT_FALSE (Combo::isOverCurrent (0xFFFF));
    EXPECT_FALSE (Combo::isOverCurrent (0x0123));
    // A count of 4001 is past the 4000-step full scale but is still converted as given: 4001 ×
    // 6.25e-5 = 0.2500625 A.
    EXPECT_DOUBLE_EQ (Combo::currentAmperes (4001, 2), 0.2500625);
    // A range outside the table gives 0 A.
    EXPECT_EQ (Combo::currentAmperes (0x0123, 9), 0.0);
}

TEST (CombinationRegisterMap, SensorsAndIdentity)
{
    // Pressure uses the low 11 bits, with 2047 meaning no reading. Temperature counts sixteenths
    // of a degree (400 is 25.0), with 1023 meaning none. Humidity uses the low 7 bits, with 127
    // meaning none. Bits above each field are ignored.
    EXPECT_EQ (Combo::decodePressure (2047), std::nullopt);
    EXPECT_EQ (Combo::decodePressure (2046), 2046);
    EXPECT_EQ (Combo::decodePressure (0xF800 | 1013), 1013);
    EXPECT_EQ (Combo::decodeTemperature (400), 25.0);
    EXPECT_EQ (Combo::decodeTemperature (0), 0.0);
    EXPECT_EQ (Combo::decodeTemperature (1022), 63.875);
    EXPECT_EQ (Combo::decodeTemperature (1023), std::nullopt);
    EXPECT_EQ (Combo::decodeHumidity (45), 45);
    EXPECT_EQ (Combo::decodeHumidity (127), std::nullopt);
    EXPECT_EQ (Combo::decodeHumidity (0xFF80 | 45), 45);

    // The serial number is the high word followed by the low word; both at 0xFFFF mean there is no
    // serial number.
    EXPECT_EQ (Combo::serialNumber (0x0012, 0x3456), 0x00123456u);
    EXPECT_EQ (Combo::serialNumber (0xFFFF, 0xFFFF), Combo::noSerialNumber);
    // The version text is the word in lower-case hex without leading zeros.
    EXPECT_EQ (Combo::firmwareVersionText (0x0120), "120");
    EXPECT_EQ (Combo::firmwareVersionText (0xFFFF), "ffff");
}

//==============================================================================
TEST (HeadphoneRegisterMap, ImpedanceSelection)
{
    namespace HP = HeadphoneRegisterMap;

    // Any nonzero code decodes as 2. Encoding gives 0 for 1 and 1 for every other value tried.
    // limitImpedanceSelect holds values to 1..2, so 0 becomes 1 and 5 becomes 2.
    EXPECT_EQ (HP::decodeImpedanceSelect (0), 1);
    EXPECT_EQ (HP::decodeImpedanceSelect (1), 2);
    EXPECT_EQ (HP::decodeImpedanceSelect (5), 2);
    EXPECT_EQ (HP::encodeImpedanceSelect (1), 0);
    EXPECT_EQ (HP::encodeImpedanceSelect (2), 1);
    EXPECT_EQ (HP::encodeImpedanceSelect (7), 1);
    EXPECT_EQ (HP::encodeImpedanceSelect (0), 1);
    EXPECT_EQ (HP::encodeImpedanceSelect (HP::limitImpedanceSelect (0)), 0);
    EXPECT_EQ (HP::limitImpedanceSelect (5), 2);
}

//==============================================================================
struct ControlCase
{
    juce::uint16 word;
    TDM::ControlSettings settings;
    bool roundTrips;
};

TEST (TDMRegisterMap, ControlRegister)
{
    //                  word     bpw  bpf  sink  shift bits delay sclk  debug 3.3V
    const ControlCase cases[] = {
        {0x020F, {32, 256, true, false, 1, false, false, false, false}, true},
        {0x800E, {24, 256, false, false, 1, false, false, false, true}, true},
        {0x7287, {32, 64, true, true, 7, false, false, false, false}, true},
        {0x000E, {24, 256, false, false, 1, false, false, false, false}, true},
        {0x0006, {32, 64, false, false, 1, false, false, false, false}, false},  // 24-bit code needs 256-bit frames
        {0x0002, {24, 256, false, false, 1, false, false, false, false}, false}, // frame code 0 reads as 256
        {0x2CB3, {32, 256, false, true, 2, true, true, true, false}, false},     // bit 11 has no meaning
        {0x0B0B, {32, 128, true, false, 1, false, false, false, false}, false},  // bits 8 and 11 have no meaning
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.word));
        // The last four words decode but do not round-trip: a 24-bit word code forces 256-bit
        // frames, frame code 0 reads as 256, and bits without meaning are lost on encode.
        EXPECT_EQ (TDM::decodeControl (c.word), c.settings);

        if (c.roundTrips)
        {
            EXPECT_EQ (TDM::encodeControl (c.settings), c.word);
        }
    }

    // The default settings, and the shift amount limited while on and zero while off.
    EXPECT_EQ (TDM::encodeControl ({}), 0x020F);
    // 512 bits per frame has no code and is written with 256's code, and a shift of 0 becomes 1
    // while shifting is on.
    EXPECT_EQ (TDM::encodeControl ({32, 512, false, true, 9, false, false, false, false}), 0x708F);
    EXPECT_EQ (TDM::encodeControl ({32, 256, false, false, 5, false, false, false, false}), 0x000F);
    EXPECT_EQ (TDM::encodeControl ({32, 128, true, true, 0, true, true, true, true}), 0x96BB);
}

TEST (TDMRegisterMap, FieldsAndCodes)
{
    // Field edits keep every other bit, including those without meaning.
    constexpr juce::uint16 word = 0x0D4F;
    EXPECT_EQ (TDM::frameLengthField.with (word, 1), 0x0D47);
    // 13 keeps only its low three bits, which give 5, in bits 12 to 14.
    EXPECT_EQ (TDM::shiftAmountField.with (word, 13), 0x5D4F); // low 3 bits of the value
    EXPECT_EQ (TDM::logicLevelField.with (word, 1), 0x8D4F);
    // 0x140 keeps only its low byte, 0x40, in the width field.
    EXPECT_EQ (TDM::fsyncWidthField.with (0x2001, 0x140), 0x4001);
    EXPECT_EQ (TDM::fsyncPositionField.get (0x2001), 1);
    EXPECT_EQ (TDM::fsyncWidthField.get (0x2001), 32);
    // A shift field of zero reads as a one-bit shift.
    EXPECT_EQ (TDM::shiftBits (0x0000), 1);
    EXPECT_EQ (TDM::shiftBits (0x7000), 7);

    // Every code that decodes must encode back to the same code.
    for (int code = 0; code < 4; ++code)
    {
        if (auto frameBits = TDM::bitsPerFrameForCode (code))
        {
            EXPECT_EQ (TDM::codeForBitsPerFrame (*frameBits), code);
        }

        if (auto wordBits = TDM::bitsPerWordForCode (code))
        {
            EXPECT_EQ (TDM::codeForBitsPerWord (*wordBits), code);
        }
    }

    EXPECT_EQ (TDM::bitsPerFrameForCode (0), std::nullopt);
    EXPECT_EQ (TDM::bitsPerWordForCode (1), std::nullopt);
    EXPECT_EQ (TDM::codeForBitsPerWord (16), std::nullopt);
    EXPECT_EQ (TDM::codeForBitsPerFrame (512), std::nullopt);
}

struct FsyncCase
{
    juce::uint16 word;
    int frame;
    TDM::FsyncSettings settings;
};

TEST (TDMRegisterMap, FsyncRegister)
{
    // Position is held below the frame length and width to at most half the frame, with a width of
    // 0 read as 1. For example, 0x5050 in a 64-bit frame gives 63 and 32.
    const FsyncCase decodes[] = {
        {0x2001, 256, {1, 32}},
        {0x0000, 256, {0, 1}},
        {0x0005, 128, {5, 1}},
        {0x5050, 64, {63, 32}},
        {0xFFFF, 128, {127, 64}},
    };

    for (const auto& c : decodes)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.word));
        EXPECT_EQ (TDM::decodeFsync (c.word, c.frame), c.settings);
    }

    EXPECT_EQ (TDM::encodeFsync ({1, 32}, 256), 0x2001);
    // A zero width is written as 1 and a negative position as 0, and 300, 300 in a 128-bit frame
    // is written as 127 and 64.
    EXPECT_EQ (TDM::encodeFsync ({0, 0}, 256), 0x0100);
    EXPECT_EQ (TDM::encodeFsync ({-4, 40}, 64), 0x2000);
    EXPECT_EQ (TDM::encodeFsync ({300, 300}, 128), 0x407F);
    EXPECT_EQ (TDM::encodeFsync ({6, 4}, 100), 0x0406); // an unknown frame length counts as 256
}

//==============================================================================
TEST (ZTQAnalogRegisterMap, AuxLines)
{
    namespace ZTQ = ZTQAnalogRegisterMap;

    EXPECT_EQ (ZTQ::withLine (0x01, 2, true), 0x05);
    EXPECT_EQ (ZTQ::withLine (0x05, 0, false), 0x04);
    EXPECT_EQ (ZTQ::withLine (0x05, 9, true), 0x05);
    EXPECT_TRUE (ZTQ::isLineOn (0x08, 3));
    EXPECT_FALSE (ZTQ::isLineOn (0x08, 2));
    EXPECT_FALSE (ZTQ::isLineOn (0xFF, -1));
}
} // namespace
