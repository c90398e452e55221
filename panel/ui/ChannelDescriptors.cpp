/*
 * Holds the level ranges of each channel kind as constant tables and maps each module's actual
 * type to the runs of named output and input channels it carries. LevelRanges derives the strips'
 * full-scale levels and meter tops from those tables, and getChannelDescriptors applies the type
 * mapping to every module of a unit, in module order.
 */
#include "ChannelDescriptors.h"

#include "device/QVMModule.h"

namespace
{
constexpr auto volt = MeasurementUnit::volt();
constexpr auto ampere = MeasurementUnit::ampere();

// clang-format off
constexpr LevelRanges digital           { 1, {{1.0f, 1.0f}}, MeasurementUnit::dimensionless() };
constexpr LevelRanges microphone        { 1, {{8.75f, 9.0f}}, volt };
constexpr LevelRanges voltageMonitor    { 1, {{17.5f, 9.0f}}, volt };
// The monitor's meter tops are 2000, 650, 200, 65 and 20 mA, kept in amperes here
// like every other current.
constexpr LevelRanges currentMonitor    { 5, {{8.75f, 2.0f}, {0.875f, 0.65f}, {0.00875f, 0.2f}, {0.000875f, 0.065f}, {0.0000875f, 0.02f}}, ampere };
constexpr LevelRanges speakerCurrent    { 1, {{8.75f, 2.0f}}, ampere };
constexpr LevelRanges headphone         { 1, {{4.2426405f, 4.2426405f}}, volt };  // 3 x sqrt 2
constexpr LevelRanges headphoneCurrent  { 1, {{0.177f, 0.18f}}, ampere };
constexpr LevelRanges amplifier         { 1, {{13.5f, 14.0f}}, volt };
constexpr LevelRanges line              { 1, {{2.65f, 2.65f}}, volt };
constexpr LevelRanges highLevelLine     { 1, {{22.627417f, 22.627417f}}, volt };  // 16 x sqrt 2
// The test-system outputs have two ranges; output strips receive the full-scale level of every
// range, while input strips receive only the first.
constexpr LevelRanges testSystemOutput  { 2, {{4.2426405f, 5.0f}, {13.5f, 14.0f}}, volt };
// clang-format on

ModuleChannelDescriptors makeDescriptors (std::initializer_list<ChannelDescriptor> outputs, std::initializer_list<ChannelDescriptor> inputs)
{
    ModuleChannelDescriptors descriptors;
    descriptors.outputs.addArray (outputs);
    descriptors.inputs.addArray (inputs);
    return descriptors;
}
} // namespace

//==============================================================================
UnitLevel LevelRanges::getFullScaleLevel() const noexcept
{
    // With no range the level is the dimensionless 1, whatever unit the table names.
    return makeUnitLevel (count > 0 ? entries[0].fullScale : 1.0f, count > 0 ? unit : MeasurementUnit::dimensionless());
}

UnitLevel LevelRanges::getMaximumLevel() const noexcept
{
    if (count <= 0)
        return makeUnitLevel (1.0f, unit);

    // The top is the largest meterTop of all ranges, whatever their order; the current monitor's
    // five tops give 2.0.
    auto top = entries[0].meterTop;
    for (int i = 1; i < count; ++i)
        top = juce::jmax (top, entries[i].meterTop);

    // A current strip shows its full-scale reading inside its scale, not past its end.
    if (unit.getLinearUnit() == MeasurementUnit::ampere())
        top = juce::jmax (top, entries[0].fullScale);

    // The current monitor then gets max(2.0, 8.75) = 8.75 amperes, while the voltage monitor keeps
    // 9.0 volts even though its full scale is 17.5.
    return makeUnitLevel (top, unit);
}

juce::Array<UnitLevel> LevelRanges::getFullScaleLevels() const
{
    juce::Array<UnitLevel> levels;
    for (int i = 0; i < count; ++i)
        levels.add (makeUnitLevel (entries[i].fullScale, unit));
    return levels;
}

//==============================================================================
ModuleChannelDescriptors getChannelDescriptorsOfType (int actualType, TestSystemFlags flags)
{
    switch (actualType)
    {
        case 0:
        case 7:
            // Types 0 and 7 carry no channels, so the tab makes no group for them.
            return {};
        case 2:
        case 12:
            return makeDescriptors ({{2, "AMP/SPKR OUT", &amplifier}},
                                    {{2, "MIC IN", &microphone}, {1, "SPKR VMON", &voltageMonitor}, {1, "SPKR IMON", &speakerCurrent}});
        case 3:
            return makeDescriptors ({{10, "MIKEY OUT", &digital}}, {{10, "MIKEY IN", &digital}});
        case 4:
            return makeDescriptors ({{2, "LINE OUT", &line}}, {{4, "MIC IN", &microphone}});
        case 5:
        case 6:
        case 11:
            return makeDescriptors ({{10, "TDM OUT", &digital}}, {{10, "TDM IN", &digital}});
        case 9:
            return makeDescriptors ({{2, "HEADPHONE OUT", &headphone}},
                                    {{2, "MIC IN", &microphone}, {1, "HEADPHONE VMON", &headphone}, {1, "HEADPHONE IMON", &headphoneCurrent}});
        case 13:
            return makeDescriptors ({{2, "LINE OUT", &highLevelLine}}, {{4, "MIC IN", &microphone}});
        case 14:
            // Both input lists total 8 channels, so the last four mic inputs keep module channels
            // 4 to 7 whether the monitors are listed or not.
            if (flags.isZTQUnit && flags.impedanceMeasurement)
                return makeDescriptors ({{4, "OUT", &testSystemOutput}},
                                        {{2, "MIC IN", &microphone}, {1, "VMON", &voltageMonitor}, {1, "IMON", &currentMonitor}, {4, "MIC IN", &microphone}});
            return makeDescriptors ({{4, "OUT", &testSystemOutput}}, {{8, "MIC IN", &microphone}});
        case 15:
            return makeDescriptors ({{2, "DIGITAL OUT", &digital}}, {{2, "DIGITAL IN", &digital}});
        default:
            // Any type not listed above gets two amplifier outputs and four microphone inputs.
            return makeDescriptors ({{2, "AMP OUT", &amplifier}}, {{4, "MIC IN", &microphone}});
    }
}

juce::Array<ModuleChannelDescriptors> getChannelDescriptors (const juce::OwnedArray<QVMModule>& modules, TestSystemFlags flags)
{
    juce::Array<ModuleChannelDescriptors> descriptors;
    for (const auto* module : modules)
        descriptors.add (getChannelDescriptorsOfType (module->getActualType(), flags));
    return descriptors;
}
