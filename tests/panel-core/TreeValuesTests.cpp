/*
 * Tests the lenient readers that turn any juce::var from a tree into a whole number or a flag, and
 * the TDM frame and word length lookups built on them. Table-driven cases cover saturation at the
 * int64 limits, truncation towards zero, text that parses only partly, and void or array values
 * reading as 0.
 */
#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/TDMBitsPerFrame.h"
#include "panel/core/TreeValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// These are the saturation bounds expected whenever a value lies beyond int64.
constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
constexpr auto int64Min = std::numeric_limits<juce::int64>::min();
} // namespace

// Session files and hand edits put any kind of value where a small int belongs; the
// texts and doubles here overflow int (or int64) in juce::var's own conversions.
TEST (TreeValues, ReadsAWholeNumberFromAnyValue)
{
    struct Case
    {
        const char* name;
        juce::var value;
        juce::int64 expected;
    };
    // For example, 3.9 gives 3 and -3.9 gives -3. 1e300 clamps to int64Max. For "  12abc", the
    // leading blanks are skipped and parsing stops at the first non-digit, giving 12.
    const Case cases[] = {
        {"int", 42, 42},
        {"negative int", -7, -7},
        {"int64", juce::int64 (1) << 40, juce::int64 (1) << 40},
        {"bool", true, 1},
        {"double cut towards zero", 3.9, 3},
        {"negative double cut towards zero", -3.9, -3},
        {"huge double", 1.0e300, int64Max},
        {"huge negative double", -1.0e300, int64Min},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
        {"text", "2000000000", 2000000000},
        {"smallest int as text", "-2147483648", -2147483648LL},
        {"20 digits", "99999999999999999999", int64Max},
        {"20 digits negative", "-99999999999999999999", int64Min},
        {"blanks and a tail", "  12abc", 12},
        {"no digits", "abc", 0},
        {"void", juce::var(), 0},
        {"array", juce::Array<juce::var>{1, 2}, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (readWholeNumber (c.value), c.expected) << c.name;
}

TEST (TreeValues, ReadsAFlagFromAnyValue)
{
    // A flag is not simply the whole number read: 0.5 reads as 0 above but is set here, and "True"
    // is set too.
    EXPECT_TRUE (readFlag (true));
    EXPECT_TRUE (readFlag (2));
    EXPECT_TRUE (readFlag (0.5));
    EXPECT_TRUE (readFlag ("True"));
    EXPECT_TRUE (readFlag ("99999999999999999999"));
    EXPECT_FALSE (readFlag (0.0));
    EXPECT_FALSE (readFlag ("0"));
    EXPECT_FALSE (readFlag ("no"));
    EXPECT_FALSE (readFlag (juce::var()));
}

TEST (TreeValues, NegatesWithoutOverflow)
{
    EXPECT_EQ (negateSaturating (3), -3);
    // Negating int64Min would overflow, so it saturates to int64Max.
    EXPECT_EQ (negateSaturating (int64Min), int64Max);
}

TEST (TDMFrameLength, CountsOnlyTheThreeFrameLengthsAndTwoWordLengths)
{
    struct Case
    {
        const char* name;
        juce::var bitsPerFrame; // void: key missing
        int expected;
    };
    // Only 64, 128 and 256 are kept; a missing key, any other number or an out-of-range double
    // falls back to 256. The int64 case shows the value is not cut to 32 bits before the check,
    // since its low 32 bits equal 64.
    const Case cases[] = {
        {"64", 64, 64},
        {"128", 128, 128},
        {"256", 256, 256},
        {"missing key", juce::var(), 256},
        {"another number", 96, 256},
        {"text", "128", 128},
        {"double", 64.0, 64},
        {"int64 whose low 32 bits are 64", (juce::int64 (1) << 32) + 64, 256},
        {"huge double", 1.0e300, 256},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree controlRegister (ids.ControlRegister);
        if (!c.bitsPerFrame.isVoid())
            controlRegister.setProperty (ids.BitsPerFrame, c.bitsPerFrame, nullptr);
        juce::ValueTree tdm (ids.TDM);
        tdm.appendChild (controlRegister, nullptr);
        EXPECT_EQ (getTDMBitsPerFrame (tdm), c.expected) << c.name;
    }

    EXPECT_EQ (getTDMBitsPerFrame (juce::ValueTree (ids.TDM)), 256) << "no ControlRegister child";
    EXPECT_EQ (getTDMBitsPerFrame (juce::ValueTree()), 256) << "invalid tree";

    // For word length, 24 and 32 are kept, while 16 and a missing key give 32.
    for (const auto& [value, expected] : {std::pair<juce::var, int>{24, 24}, {"24", 24}, {16, 32}, {32, 32}, {juce::var(), 32}})
    {
        juce::ValueTree tdm (ids.TDM);
        tdm.getOrCreateChildWithName (ids.ControlRegister, nullptr).setProperty (ids.BitsPerWord, value, nullptr);
        EXPECT_EQ (getTDMBitsPerWord (tdm), expected) << value.toString();
    }
}
