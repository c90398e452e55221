/*
 * Checks what QVMModule::createModule builds for each type code and how createModules lays modules
 * out in slots. One table gives, for each code, the expected name, channel counts and names, rate,
 * extended features, full scale and valid gains. Other tests cover channels that differ within a
 * module, the line module's full scale, channel numbering across slots, TDM clock sources and the
 * copied firmware family. makeModule fills the Placement that createModule reads.
 */
#include "device/QVMModuleKinds.h"

#include <gtest/gtest.h>

namespace
{
// No module has a full scale of 0 V, so 0.0 here stands for the dimensionless value 1 rather than
// a voltage.
constexpr double fullScaleOne = 0.0; // marks the dimensionless level 1 in the table

struct ModuleCase
{
    int typeCode;
    int type;
    const char* name;
    int inputs, outputs;
    int maxRate;
    bool extendedBelowFamily3000, extendedFromFamily3000;
    int inputType0, outputType0;
    const char* input0;
    const char* output0;
    const char* lastInput;
    const char* lastOutput;
    double fullScaleVolts;
    std::initializer_list<int> validGains;
};

// Codes 8, 12, 13 and 200 come out as "No module" of type 0, and codes 5, 6 and 11 each make a
// QVM-T, so type can differ from typeCode. A module without channels still names channel 0 IN1 and
// OUT1, with channel type -1.
const ModuleCase moduleCases[] = {
    {0, 0, "No module", 0, 0, 192000, false, false, -1, -1, "IN1", "OUT1", "IN1", "OUT1", fullScaleOne, {}},
    {1, 1, "QVM-A", 4, 2, 192000, false, true, 0, 11, "IN 1", "OUT 1", "IN 4", "OUT 2", 13.5, {1, 10, 100}},
    {2, 2, "QVM-S", 4, 2, 192000, true, true, 0, 11, "MIC1", "SPKR", "IMON", "AMP1", 13.5, {}},
    {3, 3, "QVM-M", 10, 10, 48000, false, false, 1, 12, "MB1", "MB1", "MB10", "MB10", fullScaleOne, {}},
    {4, 4, "QVM-L", 4, 2, 192000, false, true, 0, 14, "MIC1", "LINE1", "MIC4", "LINE2", 2.65, {1, 10, 100}},
    {5, 5, "QVM-T", 10, 10, 48000, false, false, 4, 13, "TDM IN1", "TDM OUT1", "TDM IN10", "TDM OUT10", fullScaleOne, {}},
    {6, 6, "QVM-T", 10, 10, 48000, false, false, 4, 13, "TDM IN1", "TDM OUT1", "TDM IN10", "TDM OUT10", fullScaleOne, {}},
    {7, 7, "QVM-C", 4, 2, 192000, true, true, 0, 14, "IN1", "OUT1", "IN4", "OUT2", fullScaleOne, {}},
    {8, 0, "No module", 0, 0, 192000, false, false, -1, -1, "IN1", "OUT1", "IN1", "OUT1", fullScaleOne, {}},
    {9, 9, "QVM-H", 4, 2, 192000, true, true, 0, 15, "MIC1", "LEFT", "IMON", "RIGHT", 4.242640687119286, {1, 10, 100}},
    {10, 10, "QVM-B", 2, 2, 48000, false, false, 7, 16, "BT IN1", "BT OUT1", "BT IN2", "BT OUT2", fullScaleOne, {}},
    {11, 11, "QVM-T", 10, 10, 48000, false, false, 4, 13, "TDM IN1", "TDM OUT1", "TDM IN10", "TDM OUT10", fullScaleOne, {}},
    {12, 0, "No module", 0, 0, 192000, false, false, -1, -1, "IN1", "OUT1", "IN1", "OUT1", fullScaleOne, {}},
    {13, 0, "No module", 0, 0, 192000, false, false, -1, -1, "IN1", "OUT1", "IN1", "OUT1", fullScaleOne, {}},
    {14, 14, "ZTQ Analog", 8, 4, 192000, true, true, 8, 17, "IN 1", "OUT 1", "IN 8", "OUT 4", 13.5, {1, 3, 10, 31, 100}},
    {15, 15, "ZTQ Digital", 2, 2, 192000, true, true, 10, 18, "DIG 1", "DIG 1", "DIG 2", "DIG 2", fullScaleOne, {}},
    {200, 0, "No module", 0, 0, 192000, false, false, -1, -1, "IN1", "OUT1", "IN1", "OUT1", fullScaleOne, {}},
};

// Family defaults to 0x4000, and a negative actualType makes the actual type equal the type code.
std::unique_ptr<QVMModule> makeModule (int typeCode, juce::uint16 family = 0x4000, int actualType = -1)
{
    QVMModule::Placement where;
    where.firmwareFamily = family;
    where.actualType = (juce::uint8) (actualType < 0 ? typeCode : actualType);
    return QVMModule::createModule (typeCode, where);
}

TEST (QVMModule, EveryTypeCodeMakesItsClass)
{
    for (const auto& c : moduleCases)
    {
        SCOPED_TRACE (c.typeCode);
        const auto module = makeModule (c.typeCode);
        // Built with family 0, so that extended features can be compared with the default
        // family's.
        const auto oldModule = makeModule (c.typeCode, 0);

        EXPECT_EQ (module->getType(), c.type);
        EXPECT_EQ (module->getName(), c.name);
        EXPECT_EQ (module->getNumInputs(), c.inputs);
        EXPECT_EQ (module->getNumOutputs(), c.outputs);
        EXPECT_EQ (module->getMaxSampleRate(), c.maxRate);
        EXPECT_EQ (oldModule->hasExtendedFeatures(), c.extendedBelowFamily3000);
        EXPECT_EQ (module->hasExtendedFeatures(), c.extendedFromFamily3000);
        EXPECT_EQ (module->getInputChannelType (0), c.inputType0);
        EXPECT_EQ (module->getOutputChannelType (0), c.outputType0);
        EXPECT_EQ (module->getInputChannelName (0), c.input0);
        EXPECT_EQ (module->getOutputChannelName (0), c.output0);

        // jmax keeps the last index at 0 for modules without channels, so for them channel 0's
        // names are checked again.
        const auto lastInput = juce::jmax (0, c.inputs - 1);
        const auto lastOutput = juce::jmax (0, c.outputs - 1);
        EXPECT_EQ (module->getInputChannelName (lastInput), c.lastInput);
        EXPECT_EQ (module->getOutputChannelName (lastOutput), c.lastOutput);

        const auto fullScale = module->getFullScaleLevel();
        const auto expectedFullScale = c.fullScaleVolts == fullScaleOne
                                           ? makeUnitValue (1.0, MeasurementUnit::dimensionless())
                                           : makeUnitValue (c.fullScaleVolts, MeasurementUnit::volt());
        EXPECT_EQ (fullScale, expectedFullScale);

        EXPECT_EQ (module->getReferenceLevel(), makeUnitValue (1.0, MeasurementUnit::dimensionless()));

        // The sweep runs from one below zero to 256, so any gain accepted outside the listed set
        // fails; an empty list means no gain is valid.
        for (int gain = -1; gain <= 256; ++gain)
        {
            const auto expected = std::find (c.validGains.begin(), c.validGains.end(), gain) != c.validGains.end();
            EXPECT_EQ (module->isValidInputGain (0, gain), expected) << "gain " << gain;
        }

        // Only type codes 5, 6 and 11, the QVM-T modules, have clock sources.
        EXPECT_EQ (module->getClockSources().isEmpty(), c.type != 5 && c.type != 6 && c.type != 11);
    }
}

struct ChannelCase
{
    int typeCode;
    int channel;
    int inputType, outputType;
    const char* input;
    const char* output;
};

TEST (QVMModule, ChannelsThatDifferWithinAModule)
{
    // QVM-S and QVM-H inputs past the microphone channels become VMON and IMON, each with its own
    // type; ZTQ Analog inputs 3 and 4 and its later outputs use other channel types.
    const ChannelCase cases[] = {
        {2, 1, 0, 11, "MIC2", "AMP1"},
        {2, 2, 2, 11, "VMON", "AMP1"},
        {2, 3, 3, 11, "IMON", "AMP1"},
        {9, 2, 5, 15, "VMON", "RIGHT"},
        {9, 3, 6, 15, "IMON", "RIGHT"},
        {14, 1, 8, 17, "IN 2", "OUT 2"},
        {14, 2, 9, 19, "IN 3", "OUT 3"},
        {14, 3, 9, 19, "IN 4", "OUT 4"},
        {14, 4, 8, 19, "IN 5", "OUT 5"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typeCode) + " channel " + juce::String (c.channel));
        const auto module = makeModule (c.typeCode);
        EXPECT_EQ (module->getInputChannelType (c.channel), c.inputType);
        EXPECT_EQ (module->getOutputChannelType (c.channel), c.outputType);
        EXPECT_EQ (module->getInputChannelName (c.channel), c.input);
        EXPECT_EQ (module->getOutputChannelName (c.channel), c.output);
    }
}

TEST (QVMModule, LineModuleFullScaleFollowsTheActualType)
{
    // Type code 4 with actual type 4 gives 2.65 V, and actual types 12 and 0 both give the higher
    // level, so the full scale follows actualType, not the type code.
    EXPECT_EQ (makeModule (4, 0x4000, 4)->getFullScaleLevel().value, 2.65);
    EXPECT_EQ (makeModule (4, 0x4000, 12)->getFullScaleLevel().value, 22.627416997969522);
    EXPECT_EQ (makeModule (4, 0x4000, 0)->getFullScaleLevel().value, 22.627416997969522);
}

//==============================================================================
struct Layout
{
    int type, actualType, firstInput, inputs, firstOutput, outputs;
};

void expectLayout (const juce::OwnedArray<QVMModule>& modules, std::initializer_list<Layout> expected)
{
    // ASSERT stops the test on a size mismatch, so the loop never indexes past the array.
    ASSERT_EQ (modules.size(), (int) expected.size());
    int slot = 0;

    for (const auto& e : expected)
    {
        SCOPED_TRACE ("slot " + juce::String (slot));
        const auto* module = modules[slot];
        EXPECT_EQ (module->getSlotIndex(), slot);
        EXPECT_EQ (module->getType(), e.type);
        EXPECT_EQ (module->getActualType(), e.actualType);
        EXPECT_EQ (module->getFirstInputChannel(), e.firstInput);
        EXPECT_EQ (module->getNumInputs(), e.inputs);
        EXPECT_EQ (module->getFirstOutputChannel(), e.firstOutput);
        EXPECT_EQ (module->getNumOutputs(), e.outputs);
        ++slot;
    }
}

TEST (QVMModule, CreateModulesNumbersChannelsOnAcrossSlots)
{
    // Each slot's first input and output are the sums of the counts before it: QVM-A's 4 inputs
    // and 2 outputs put slot 1 at input 4 and output 2.
    expectLayout (QVMModule::createModules ({1, 0}, {1, 0}, 0x4000),
                  {{1, 1, 0, 4, 0, 2}, {0, 0, 4, 0, 2, 0}});

    // With no actual types given, each actual type is taken from the type.
    expectLayout (QVMModule::createModules ({1, 3}, {}, 0x4000),
                  {{1, 1, 0, 4, 0, 2}, {3, 3, 4, 10, 2, 10}});

    // Slot 0 is type 0 with actual type 0, although the unit answered 8; it has no channels, so
    // slot 1 starts at 0.
    expectLayout (QVMModule::createModules ({0, 9}, {8, 9}, 0x4000),
                  {{0, 0, 0, 0, 0, 0}, {9, 9, 0, 4, 0, 2}});

    // A ZTQ unit's modules keep their own actual types whatever the unit answered.
    expectLayout (QVMModule::createModules ({14, 15}, {3, 3}, 0x6000),
                  {{14, 14, 0, 8, 0, 4}, {15, 15, 8, 2, 4, 2}});

    // With no type codes, no module is made, even when actual types are given.
    EXPECT_TRUE (QVMModule::createModules ({}, {1, 1}, 0x4000).isEmpty());
}

TEST (QVMModule, TwoTDMModulesBringTheirOwnClockSources)
{
    const auto modules = QVMModule::createModules ({6, 6}, {6, 6}, 0x4000);
    ASSERT_EQ (modules.size(), 2);

    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (modules[slot]->getType(), 6);
        EXPECT_EQ (modules[slot]->getMaxSampleRate(), 48000);
        // Each slot's clock source id is 3 plus its slot index, and its name is "TDM".
        EXPECT_EQ (modules[slot]->getClockSources(), (ClockSourceList{ClockSource{3 + slot, "TDM"}}));
    }

    // The second TDM module's channels start after the first module's ten.
    EXPECT_EQ (modules[1]->getFirstInputChannel(), 10);
    EXPECT_EQ (modules[1]->getFirstOutputChannel(), 10);
}

TEST (QVMModule, FirmwareFamilyIsCopiedIntoEveryModule)
{
    // Family 0x2000 turns extended features off for QVM-A and QVM-L, which the table shows having
    // them at 0x4000.
    const auto modules = QVMModule::createModules ({1, 4}, {1, 4}, 0x2000);
    for (auto* module : modules)
    {
        EXPECT_EQ (module->getFirmwareFamily(), 0x2000);
        EXPECT_FALSE (module->hasExtendedFeatures());
    }
}
} // namespace
