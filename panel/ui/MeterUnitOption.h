#pragma once

#include "UnitLevel.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    One choice of units for a channel's meter and readout, as its units combo box
    offers it: the display unit with its label and item id, where the scale starts,
    how a fraction of full scale becomes a displayed number, and how many decimals
    the readout shows.

    A reading x (a fraction of the channel's full scale) is displayed as
    x * multiplier, or for decibel units as 20 log10 (x * multiplier) + offset.
*/
struct MeterUnitOption
{
    UnitLevel fullScale;     ///< the channel's full-scale level
    UnitLevel rangeTop;      ///< the level the scale must reach
    MeasurementUnit unit;    ///< the display unit
    juce::String label;      ///< the unit's text in readout and combo box
    int itemId = 0;          ///< the combo box item id
    float minimum = 0.0f;    ///< the scale's start, in display units
    float multiplier = 1.0f; ///< turns a fraction of full scale into the displayed amount
    int decimals = 2;        ///< readout decimals; below 1 the readout is a whole number
    float offset = 0.0f;     ///< added to decibel readings
};

/** The unit choices for a channel of a full-scale level, in the order a combo box lists
    them. The dimension of the level decides (kind and reference are ignored):
    - ampere: "mA" alone, in whole milliamperes;
    - volt: "V", "dBV", "dBu" and "dBFS";
    - anything else: "dBFS" and "%".
    Every option's full scale and range top are the given level.
*/
juce::Array<MeterUnitOption> buildMeterUnitOptions (UnitLevel fullScale);
