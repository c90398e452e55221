#include "MeasurementUnit.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double sqrtTwo = 1.4142135623730951;

constexpr double decibelReferences[MeasurementUnit::numDecibelReferences] = {
    1.0,
    sqrtTwo,            // dBV: 1 V RMS as a sine's peak
    1.0954451150103321, // dBu: 0.775 V RMS as a sine's peak
    2e-05,              // 20 uPa
    1.0                 // dBFS
};
} // namespace

double MeasurementUnit::getDecibelReference() const noexcept
{
    const auto index = getReferenceIndex();

    // The index comes from a stored 64-bit word; an unknown one must not index past the table.
    if (index < 0 || index >= numDecibelReferences)
        return 1.0;

    return decibelReferences[index];
}

UnitValue makeUnitValue (double number, MeasurementUnit unit) noexcept
{
    switch (unit.getKind())
    {
        case MeasurementUnit::Kind::percent:
            return {unit, number * 0.01};
        case MeasurementUnit::Kind::rms:
            return {unit, number * sqrtTwo};
        case MeasurementUnit::Kind::decibel:
            return {unit, std::pow (10.0, number * 0.05) * unit.getDecibelReference()};
        case MeasurementUnit::Kind::linear:
            break;
    }

    return {unit, number};
}

double UnitValue::toNumber() const noexcept
{
    switch (unit.getKind())
    {
        case MeasurementUnit::Kind::percent:
            return value * 100.0;
        case MeasurementUnit::Kind::rms:
            return value / sqrtTwo;
        case MeasurementUnit::Kind::decibel:
            if (value <= 0.0)
                return -std::numeric_limits<double>::infinity();
            return 20.0 * std::log10 (value / unit.getDecibelReference());
        case MeasurementUnit::Kind::linear:
            break;
    }

    return value;
}
