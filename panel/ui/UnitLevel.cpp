/*
 * Converts between a number shown in a measurement unit and the linear level the meters hold, with
 * one scaling per unit kind and its inverse. Decibel kinds look up their reference in the table by
 * the unit's index.
 */
#include "UnitLevel.h"

#include <cmath>

const float levelReferences[MeasurementUnit::numDecibelReferences] = {1.0f, 1.4142135f, 1.0954452f, 2e-05f, 1.0f};

namespace
{
// The index is a byte of a stored unit word; an unknown one must not read past the table.
float getLevelReference (MeasurementUnit unit) noexcept
{
    const auto index = unit.getReferenceIndex();
    return index >= 0 && index < MeasurementUnit::numDecibelReferences ? levelReferences[index] : 1.0f;
}
} // namespace

UnitLevel makeUnitLevel (float number, MeasurementUnit unit) noexcept
{
    switch (unit.getKind())
    {
        case MeasurementUnit::Kind::percent:
            return {unit, number * 0.01f};
        case MeasurementUnit::Kind::rms:
            return {unit, number * 1.4142135f};
        case MeasurementUnit::Kind::decibel:
            // For example, -20 dB against reference 1.0 gives 10^-1 = 0.1; against reference
            // 1.4142135 it gives 0.14142135.
            return {unit, std::pow (10.0f, number / 20.0f) * getLevelReference (unit)};
        case MeasurementUnit::Kind::linear:
            break;
    }

    return {unit, number};
}

float UnitLevel::toNumber() const noexcept
{
    switch (unit.getKind())
    {
        case MeasurementUnit::Kind::percent:
            return value * 100.0f;
        case MeasurementUnit::Kind::rms:
            return value * 0.70710677f;
        case MeasurementUnit::Kind::decibel:
            // The clamp keeps log10 away from zero and negative values; 0.1 against reference 1.0
            // reads back as -20.
            return 20.0f * std::log10 (std::max (value / getLevelReference (unit), 1.1754944e-38f));
        case MeasurementUnit::Kind::linear:
            break;
    }

    return value;
}
