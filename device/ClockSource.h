#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    One clock source a unit can run from: the id the unit's clock-source control
    takes, and the name shown to the user.

    Ids: 1 internal, 2 USB, 3 and 4 the TDM clock of a QVM-T module in slot 0 or 1,
    5 the word clock of a ZTQ unit.
*/
struct ClockSource
{
    int id = 0;
    juce::String name;

    bool operator== (const ClockSource& other) const noexcept { return id == other.id && name == other.name; }
    bool operator!= (const ClockSource& other) const noexcept { return !operator== (other); }
};

/** A unit's clock sources in the order they are offered; owned by the caller. */
using ClockSourceList = juce::Array<ClockSource>;
