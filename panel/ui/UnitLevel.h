#pragma once

#include "device/MeasurementUnit.h"

//==============================================================================
/**
    The reference amplitudes of the decibel units, by reference index, in single
    precision as the meters use them: 1.0; 1.4142135 (1 V RMS as a sine's peak, dBV);
    1.0954452 (0.775 V RMS as a sine's peak, dBu); 2e-05 (20 uPa); 1.0 (full scale,
    dBFS).
*/
extern const float levelReferences[MeasurementUnit::numDecibelReferences];

//==============================================================================
/**
    A level as the meters hold it: the linear amount in the unit's dimension (a peak
    in volts or amperes, or a fraction of full scale) together with the unit it is
    shown in.

    This is the single-precision twin of the device layer's UnitValue, which VeltoAPI
    returns to its callers and keeps in double precision.
*/
struct UnitLevel
{
    MeasurementUnit unit;
    float value = 0.0f;

    /** The amount as a number in the unit: times 100 for percent, times 0.70710677 for
        RMS, decibels against the unit's reference for decibel units (levels of zero or
        less read as the smallest normal float, about -759 dB), unchanged otherwise.
    */
    float toNumber() const noexcept;
};

/** Makes a level from a number in a unit: times 0.01 for percent, times 1.4142135 for
    RMS, 10^(number / 20) times the unit's reference for decibel units, the number
    itself for linear units. A reference index outside the table counts as 1.0.
*/
UnitLevel makeUnitLevel (float number, MeasurementUnit unit) noexcept;
