/*
 * Builds the unit choices from the dimension of the full-scale level, folding the full-scale
 * amount into each multiplier so a fraction of full scale becomes milliamperes, volts, or a ratio
 * to the 0.775 V dBu reference.
 */
#include "MeterUnitOption.h"

juce::Array<MeterUnitOption> buildMeterUnitOptions (UnitLevel fullScale)
{
    const auto dimension = fullScale.unit.getLinearUnit();
    const auto full = fullScale.toNumber();

    const auto option = [&] (MeasurementUnit unit, const char* label, int itemId, float minimum, float multiplier, int decimals, float offset)
    {
        return MeterUnitOption{fullScale, fullScale, unit, label, itemId, minimum, multiplier, decimals, offset};
    };

    if (dimension == MeasurementUnit::ampere())
        return {option (MeasurementUnit::ampere(), "mA", 20000, 0.0f, full * 1000.0f, 0, 0.0f)};

    if (dimension == MeasurementUnit::volt())
        return {option (MeasurementUnit::volt(), "V", 10000, 0.0f, full, 2, 0.0f),
                option (MeasurementUnit::dBV(), "dBV", 10001, -90.0f, full, 2, 0.0f),
                option (MeasurementUnit::dBu(), "dBu", 10002, -90.0f, full / 0.775f, 2, 0.0f),
                option (MeasurementUnit::dBFS(), "dBFS", 10003, -90.0f, 1.0f, 2, 3.0f)};

    // Any other dimension gets only dBFS and percent, whose multipliers ignore the full-scale
    // amount.
    return {option (MeasurementUnit::dBFS(), "dBFS", 30000, -90.0f, 1.0f, 2, 3.0f),
            option (MeasurementUnit::percent(), "%", 30001, 0.0f, 100.0f, 1, 0.0f)};
}
