#pragma once

#include "UnitLevel.h"

#include <juce_core/juce_core.h>

class QVMModule;

//==============================================================================
/**
    The level ranges of one kind of channel: for each range the level a full-scale
    reading stands for and the top its meter's scale must reach, in one unit.

    Current ranges are given in amperes, like their full-scale levels, and a current
    meter's scale reaches at least its full-scale level, so the reading of a full-scale
    level never lies past the end of its scale.
*/
struct LevelRanges
{
    /** One range: {fullScale, meterTop}. */
    struct Entry
    {
        float fullScale, meterTop;
    };

    static constexpr int maxEntries = 5;

    int count;
    Entry entries[maxEntries];
    MeasurementUnit unit;

    /** The first range's full-scale level (the dimensionless 1 when there is none). */
    UnitLevel getFullScaleLevel() const noexcept;

    /** The top of the meter's scale: the largest meterTop of all ranges (1.0 when there
        are none); for currents at least the first range's full-scale level.
    */
    UnitLevel getMaximumLevel() const noexcept;

    /** The full-scale level of every range, in range order. */
    juce::Array<UnitLevel> getFullScaleLevels() const;
};

/** A run of channels of a module that share a name and level ranges. */
struct ChannelDescriptor
{
    int count;
    const char* label;
    const LevelRanges* ranges;
};

/** The descriptors of one module: its outputs, then its inputs, each the descriptors
    in channel order.
*/
struct ModuleChannelDescriptors
{
    juce::Array<ChannelDescriptor> outputs, inputs;
};

/** What a ZTQ unit adds to the choice of descriptors. */
struct TestSystemFlags
{
    bool isZTQUnit = false;            ///< the unit's product id is 176
    bool impedanceMeasurement = false; ///< the unit's impedance mode is on
};

/** The channel descriptors of each module, by its actual type, in module order. The
    ZTQ analog module (14) lists its monitor inputs only on a ZTQ unit with impedance
    measurement on.

    The descriptors name what a module kind carries; a module may have fewer channels
    than its descriptors count (the Bluetooth module has two inputs), and callers make
    strips only for the channels the module has.
*/
juce::Array<ModuleChannelDescriptors> getChannelDescriptors (const juce::OwnedArray<QVMModule>& modules, TestSystemFlags flags);

/** The descriptors of one actual module type. */
ModuleChannelDescriptors getChannelDescriptorsOfType (int actualType, TestSystemFlags flags);
