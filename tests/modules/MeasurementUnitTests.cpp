/*
 * Checks MeasurementUnit, a unit packed into one 64-bit word, and makeUnitValue, which turns a
 * number shown in a unit into a stored linear value. Each test runs a table of cases in a loop,
 * with SCOPED_TRACE naming the failing case, and every conversion is read back with toNumber so
 * both directions are checked together.
 */
#include "device/MeasurementUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct FactoryCase
{
    const char* name;
    MeasurementUnit unit;
    juce::uint64 word;
};

TEST (MeasurementUnit, FactoriesHaveTheirWords)
{
    // The getters below read this word's exponents as metre 2, kilogram 1, second -3 and ampere
    // -1. The dBV and dBu words add values in bytes 4 and 5 on top of it, and dBFS adds them to a
    // word with no exponents.
    constexpr auto voltWord = 0xFFFD0102ull;

    const FactoryCase cases[] = {
        {"dimensionless", MeasurementUnit::dimensionless(), 0},
        {"percent", MeasurementUnit::percent(), 0x100000000ull},
        {"volt", MeasurementUnit::volt(), voltWord},
        {"ampere", MeasurementUnit::ampere(), 0x1000000ull},
        {"dBV", MeasurementUnit::dBV(), voltWord | (3ull << 32) | (1ull << 40)},
        {"dBu", MeasurementUnit::dBu(), voltWord | (3ull << 32) | (2ull << 40)},
        {"dBFS", MeasurementUnit::dBFS(), (3ull << 32) | (4ull << 40)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.unit.getBits(), c.word);
        // Each factory must round-trip: fromBits on its word gives back an equal unit.
        EXPECT_EQ (MeasurementUnit::fromBits (c.word), c.unit);
    }

    const auto volt = MeasurementUnit::volt();
    EXPECT_EQ (volt.getMetreExponent(), 2);
    EXPECT_EQ (volt.getKilogramExponent(), 1);
    EXPECT_EQ (volt.getSecondExponent(), -3);
    EXPECT_EQ (volt.getAmpereExponent(), -1);
}

TEST (MeasurementUnit, EqualityIsAllEightBytes)
{
    EXPECT_NE (MeasurementUnit::dBu(), MeasurementUnit::dBV());
    // dBu and dBV differ only in byte 5, and getLinearUnit drops the decibel part, leaving plain
    // volts.
    EXPECT_EQ (MeasurementUnit::dBu().getBits() ^ MeasurementUnit::dBV().getBits(), 3ull << 40);
    EXPECT_EQ (MeasurementUnit::dBV().getLinearUnit(), MeasurementUnit::volt());

    // Bytes 6 and 7 take part too: a word from outside is kept unchanged.
    const auto odd = MeasurementUnit::fromBits (MeasurementUnit::volt().getBits() | (1ull << 56));
    EXPECT_NE (odd, MeasurementUnit::volt());
    EXPECT_EQ (odd.getBits(), MeasurementUnit::volt().getBits() | (1ull << 56));
}

struct ConversionCase
{
    const char* name;
    double number;
    MeasurementUnit unit;
    double linear;
};

TEST (MeasurementUnit, MakeUnitValueConvertsByKind)
{
    const auto rms = MeasurementUnit::volt().withKind (MeasurementUnit::Kind::rms, 0);

    // Decibels go through 10^(n/20), so -20 dBFS is 0.1 and +20 dBV is ten times the 0 dBV value.
    // A volt unit of RMS kind gives the same 1.414 for 1 that 0 dBV does, percent divides by 100,
    // and an unknown kind code passes the number through.
    const ConversionCase cases[] = {
        {"QVM-A full scale", 13.5, MeasurementUnit::volt(), 13.5},
        {"dimensionless one", 1.0, MeasurementUnit::dimensionless(), 1.0},
        {"0 dBu", 0.0, MeasurementUnit::dBu(), 1.0954451150103321},
        {"0 dBV", 0.0, MeasurementUnit::dBV(), 1.4142135623730951},
        {"-20 dBFS", -20.0, MeasurementUnit::dBFS(), 0.1},
        {"+20 dBV", 20.0, MeasurementUnit::dBV(), 14.142135623730951},
        {"50 percent", 50.0, MeasurementUnit::percent(), 0.5},
        {"1 V RMS", 1.0, rms, 1.4142135623730951},
        {"unknown kind is linear", 7.0, MeasurementUnit::volt().withKind ((MeasurementUnit::Kind) 9, 0), 7.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = makeUnitValue (c.number, c.unit);
        EXPECT_EQ (value.unit, c.unit);
        // The linear value is checked to a relative tolerance and the number read back to an
        // absolute one.
        EXPECT_NEAR (value.value, c.linear, 1e-12 * std::abs (c.linear));
        EXPECT_NEAR (value.toNumber(), c.number, 1e-9);
    }
}

TEST (MeasurementUnit, ReferenceIndexOutsideTheTableCountsAsOne)
{
    for (auto index : {5, 6, 127, -1, -128})
    {
        SCOPED_TRACE (index);
        const auto unit = MeasurementUnit::volt().withKind (MeasurementUnit::Kind::decibel, index);
        EXPECT_EQ (unit.getReferenceIndex(), index);
        EXPECT_EQ (unit.getDecibelReference(), 1.0);
        // With a reference of 1, 20 dB is 10^(20/20) = 10.
        EXPECT_DOUBLE_EQ (makeUnitValue (20.0, unit).value, 10.0);
    }

    EXPECT_EQ (MeasurementUnit::fromBits (3ull << 40).withKind (MeasurementUnit::Kind::decibel, 3).getDecibelReference(), 2e-05);
}

TEST (MeasurementUnit, DecibelOfNothingIsMinusInfinity)
{
    const UnitValue nothing{MeasurementUnit::dBFS(), 0.0};
    // The log of zero gives minus infinity, not a finite floor.
    EXPECT_EQ (nothing.toNumber(), -std::numeric_limits<double>::infinity());
}
} // namespace
