// The channel descriptor and level-range tables behind the channels tab.
#include "device/QVMModule.h"
#include "panel/ui/ChannelDescriptors.h"

#include <gtest/gtest.h>

namespace
{
// "2 MIC IN 8.75/9, 1 SPKR VMON 17.5/9": count, label and the first range of each.
juce::String describe (const juce::Array<ChannelDescriptor>& descriptors)
{
    // The number after the slash is getMaximumLevel of the whole range table, not a second range.
    juce::StringArray parts;
    for (const auto& d : descriptors)
        parts.add (juce::String (d.count) + " " + d.label + " " + juce::String (d.ranges->entries[0].fullScale) + "/"
                   + juce::String (d.ranges->getMaximumLevel().value));
    return parts.joinIntoString (", ");
}
} // namespace

TEST (ChannelDescriptors, TableByActualType)
{
    struct Case
    {
        int type;
        TestSystemFlags flags;
        const char* inputs;
        const char* outputs;
    };

    // Types 0 and 7 give no channels and so describe as empty strings. Type 14's inputs depend on
    // both flags: the mixed list appears only when both are true.
    const Case cases[] = {
        {0, {}, "", ""},
        {7, {}, "", ""},
        {2, {}, "2 MIC IN 8.75/9, 1 SPKR VMON 17.5/9, 1 SPKR IMON 8.75/8.75", "2 AMP/SPKR OUT 13.5/14"},
        {12, {}, "2 MIC IN 8.75/9, 1 SPKR VMON 17.5/9, 1 SPKR IMON 8.75/8.75", "2 AMP/SPKR OUT 13.5/14"},
        {3, {}, "10 MIKEY IN 1/1", "10 MIKEY OUT 1/1"},
        {4, {}, "4 MIC IN 8.75/9", "2 LINE OUT 2.65/2.65"},
        {5, {}, "10 TDM IN 1/1", "10 TDM OUT 1/1"},
        {6, {}, "10 TDM IN 1/1", "10 TDM OUT 1/1"},
        {11, {}, "10 TDM IN 1/1", "10 TDM OUT 1/1"},
        {9, {}, "2 MIC IN 8.75/9, 1 HEADPHONE VMON 4.24264/4.24264, 1 HEADPHONE IMON 0.177/0.18", "2 HEADPHONE OUT 4.24264/4.24264"},
        {13, {}, "4 MIC IN 8.75/9", "2 LINE OUT 22.6274/22.6274"},
        {14, {true, true}, "2 MIC IN 8.75/9, 1 VMON 17.5/9, 1 IMON 8.75/8.75, 4 MIC IN 8.75/9", "4 OUT 4.24264/14"},
        {14, {true, false}, "8 MIC IN 8.75/9", "4 OUT 4.24264/14"},
        {14, {false, true}, "8 MIC IN 8.75/9", "4 OUT 4.24264/14"},
        {15, {}, "2 DIGITAL IN 1/1", "2 DIGITAL OUT 1/1"},
        {1, {}, "4 MIC IN 8.75/9", "2 AMP OUT 13.5/14"},
        {8, {}, "4 MIC IN 8.75/9", "2 AMP OUT 13.5/14"},
        {10, {}, "4 MIC IN 8.75/9", "2 AMP OUT 13.5/14"},
    };

    // Levels are compared as juce::String text, so a level such as 4.24264 must format exactly
    // that way.
    for (const auto& c : cases)
    {
        const auto descriptors = getChannelDescriptorsOfType (c.type, c.flags);
        EXPECT_EQ (describe (descriptors.inputs), c.inputs) << "type " << c.type;
        EXPECT_EQ (describe (descriptors.outputs), c.outputs) << "type " << c.type;
    }
}

TEST (ChannelDescriptors, OnePerModuleByActualType)
{
    // Headphone module in slot 0, line module in slot 1.
    const auto modules = QVMModule::createModules ({9, 4}, {9, 4}, 0x5000);
    // One descriptor set per module, in slot order.
    const auto descriptors = getChannelDescriptors (modules, {});

    ASSERT_EQ (descriptors.size(), 2);
    // getLast picks the module's final input, its current monitor.
    EXPECT_EQ (juce::String (descriptors[0].inputs.getLast().label), "HEADPHONE IMON");
    EXPECT_EQ (juce::String (descriptors[0].outputs[0].label), "HEADPHONE OUT");
    EXPECT_EQ (juce::String (descriptors[1].inputs[0].label), "MIC IN");
    EXPECT_EQ (juce::String (descriptors[1].outputs[0].label), "LINE OUT");

    // A speaker variant reported as actual type 12 takes the speaker row.
    const auto variant = QVMModule::createModules ({2, 0}, {12, 0}, 0x5000);
    EXPECT_EQ (juce::String (getChannelDescriptors (variant, {})[0].inputs[1].label), "SPKR VMON");
}

TEST (ChannelDescriptors, LevelRangesInOneUnit)
{
    // Every current range is in amperes; the monitor's five ranges keep their order.
    const auto imon = getChannelDescriptorsOfType (14, {true, true}).inputs[2].ranges;
    // With both flags set, index 2 of type 14's inputs is the IMON row.
    EXPECT_EQ (imon->unit, MeasurementUnit::ampere());
    // Full-scale levels run from 8.75 A in the first range down to 0.0000875 A in the fifth, while
    // the meter tops go from 2.0 to 0.02.
    const auto levels = imon->getFullScaleLevels();
    ASSERT_EQ (levels.size(), 5);
    EXPECT_FLOAT_EQ (levels[0].value, 8.75f);
    EXPECT_FLOAT_EQ (levels[4].value, 0.0000875f);
    EXPECT_FLOAT_EQ (imon->entries[0].meterTop, 2.0f);
    EXPECT_FLOAT_EQ (imon->entries[4].meterTop, 0.02f);

    // A current scale reaches its full-scale level; a voltage scale keeps its table top.
    const auto headphoneCurrent = getChannelDescriptorsOfType (9, {}).inputs[2].ranges;
    // For the headphone current monitor this maximum is 0.18, while its first full scale in the
    // type table is 0.177.
    EXPECT_FLOAT_EQ (headphoneCurrent->getMaximumLevel().value, 0.18f);
    EXPECT_FLOAT_EQ (imon->getMaximumLevel().value, 8.75f);
    const auto vmon = getChannelDescriptorsOfType (14, {true, true}).inputs[1].ranges;
    // VMON's top is 9 although its first full scale is 17.5.
    EXPECT_FLOAT_EQ (vmon->getMaximumLevel().value, 9.0f);

    // The test-system outputs: every range's full scale, and the larger top.
    const auto out = getChannelDescriptorsOfType (14, {}).outputs[0].ranges;
    // Type 14's outputs with no flags set have two ranges: the second's full scale is 13.5 V and
    // the maximum 14 V.
    EXPECT_EQ (out->getFullScaleLevels().size(), 2);
    EXPECT_FLOAT_EQ (out->getFullScaleLevels()[1].value, 13.5f);
    EXPECT_FLOAT_EQ (out->getMaximumLevel().value, 14.0f);
    EXPECT_EQ (out->getMaximumLevel().unit, MeasurementUnit::volt());
}
