/*
 * Checks how levels in measurement units convert to and from stored values, which meter unit
 * options each full-scale dimension offers, and which skin colour keys each channel type selects.
 * makeUnitLevel turns a number in a unit into a stored value, and toNumber must turn it back
 * within 1e-4. buildMeterUnitOptions lists the options for the dimension of a full-scale level.
 */
#include "core/IdentifierTable.h"
#include "ui/ChannelColours.h"
#include "ui/MeterUnitOption.h"

#include <gtest/gtest.h>

TEST (UnitLevel, ConvertsNumbersByKindInSinglePrecision)
{
    // An RMS volt unit; its stored value is the peak, so 1 V RMS becomes 1 × √2 ≈ 1.4142135.
    const auto rmsVolt = MeasurementUnit::volt().withKind (MeasurementUnit::Kind::rms, 0);
    // Worked cases: 50 % gives 0.5; 0 dBu gives 0.775 × √2 ≈ 1.0954452; and −20 dBFS gives
    // 10^(−20/20) = 0.1.
    const struct
    {
        float number;
        MeasurementUnit unit;
        float value;
    } cases[] = {
        {3.0f, MeasurementUnit::volt(), 3.0f},
        {50.0f, MeasurementUnit::percent(), 0.5f},
        {1.0f, rmsVolt, 1.4142135f},
        {0.0f, MeasurementUnit::dBV(), 1.4142135f},
        {0.0f, MeasurementUnit::dBu(), 1.0954452f},
        {-20.0f, MeasurementUnit::dBFS(), 0.1f},
        {0.0f, MeasurementUnit::volt().withKind (MeasurementUnit::Kind::decibel, 9), 1.0f}, // unknown reference
    };

    for (const auto& c : cases)
    {
        const auto level = makeUnitLevel (c.number, c.unit);
        EXPECT_EQ (level.unit, c.unit);
        EXPECT_FLOAT_EQ (level.value, c.value) << c.number;
        EXPECT_NEAR (level.toNumber(), c.number, 1e-4f) << c.number;
    }

    // Silence in decibels stops at the smallest normal float instead of -infinity.
    EXPECT_NEAR ((UnitLevel{MeasurementUnit::dBFS(), 0.0f}.toNumber()), -759.0f, 1.0f);
}

TEST (MeterUnitOptions, OfferTheUnitsOfTheFullScaleDimension)
{
    struct Expected
    {
        const char* label;
        int itemId;
        float minimum, multiplier;
        int decimals;
        float offset;
        MeasurementUnit unit;
    };

    // Each expected row is compared with the option at the same position, so the order of options
    // is part of the contract.
    const auto check = [] (UnitLevel fullScale, std::initializer_list<Expected> expected)
    {
        const auto options = buildMeterUnitOptions (fullScale);
        ASSERT_EQ (options.size(), (int) expected.size());
        auto option = options.begin();
        for (const auto& e : expected)
        {
            SCOPED_TRACE (e.label);
            EXPECT_EQ (option->label, e.label);
            EXPECT_EQ (option->itemId, e.itemId);
            EXPECT_EQ (option->unit, e.unit);
            EXPECT_FLOAT_EQ (option->minimum, e.minimum);
            EXPECT_FLOAT_EQ (option->multiplier, e.multiplier);
            EXPECT_EQ (option->decimals, e.decimals);
            EXPECT_FLOAT_EQ (option->offset, e.offset);
            // Every option must carry the full-scale value unchanged as both its full scale and
            // its range top, whichever unit it shows.
            EXPECT_EQ (option->fullScale.value, fullScale.value);
            EXPECT_EQ (option->rangeTop.value, fullScale.value);
            ++option;
        }
    };

    // Volts offer four options; the dBu multiplier rescales 8.75 V by 0.775, and only dBFS has an
    // offset of 3.
    check (makeUnitLevel (8.75f, MeasurementUnit::volt()),
           {{"V", 10000, 0.0f, 8.75f, 2, 0.0f, MeasurementUnit::volt()},
            {"dBV", 10001, -90.0f, 8.75f, 2, 0.0f, MeasurementUnit::dBV()},
            {"dBu", 10002, -90.0f, 8.75f / 0.775f, 2, 0.0f, MeasurementUnit::dBu()},
            {"dBFS", 10003, -90.0f, 1.0f, 2, 3.0f, MeasurementUnit::dBFS()}});

    // An ampere full scale offers only milliamps, with a multiplier of 0.177 × 1000 = 177 and no
    // decimals.
    check (makeUnitLevel (0.177f, MeasurementUnit::ampere()),
           {{"mA", 20000, 0.0f, 177.0f, 0, 0.0f, MeasurementUnit::ampere()}});

    // Item ids are numbered from a base for each dimension: 10000 for volts, 20000 for amperes,
    // 30000 for dimensionless.
    check (makeUnitLevel (1.0f, MeasurementUnit::dimensionless()),
           {{"dBFS", 30000, -90.0f, 1.0f, 2, 3.0f, MeasurementUnit::dBFS()},
            {"%", 30001, 0.0f, 100.0f, 1, 0.0f, MeasurementUnit::percent()}});
}

TEST (ChannelColours, FollowTheChannelTypeFamilies)
{
    const auto& id = getIdentifierTable();
    const std::pair<int, juce::Identifier> cases[] = {
        {1, id.DigitalInMeterStartColor},
        {4, id.DigitalInMeterStartColor},
        {10, id.DigitalInMeterStartColor},
        {7, id.DigitalOutMeterStartColor},
        {12, id.DigitalOutMeterStartColor},
        {18, id.DigitalOutMeterStartColor},
        {11, id.AnalogOutMeterStartColor},
        {17, id.AnalogOutMeterStartColor},
        {0, id.AnalogInMeterStartColor},
        {2, id.AnalogInMeterStartColor},
        {9, id.AnalogInMeterStartColor},
    };

    // Each channel type must select the meter start colour of its family; types 0, 2 and 9 fall to
    // the analog input family.
    for (const auto& [type, start] : cases)
        EXPECT_EQ (getChannelColourKeys (type).meterStart, start) << type;

    // Other keys come from the same families: type 13 uses the digital output label and type 3 the
    // analog meter outline.
    EXPECT_EQ (getChannelColourKeys (13).label, id.DigitalOutLabelColor);
    EXPECT_EQ (getChannelColourKeys (3).meterOutline, id.AnalogMeterOutlineColor);
}
