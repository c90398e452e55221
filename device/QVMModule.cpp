/*
 * Builds the module objects for a unit's slots and gives the base behaviour of an empty slot.
 * createModules walks the slot type codes in order, hands each module its slot index, actual type,
 * firmware family and first input and output channels, then adds the counts the new module reports
 * so the next slot starts after them. createModule picks the class from the type code; any code it
 * does not list yields a plain QVMModule, built with no channels.
 */
#include "QVMModule.h"

#include "QVMModuleKinds.h"

// An empty slot has no inputs or outputs, so it moves no later slot's channel numbers.
QVMModule::QVMModule (const Placement& placementToUse)
    : QVMModule (placementToUse, 0, 0)
{
}

QVMModule::QVMModule (const Placement& placementToUse, int inputs, int outputs)
    : placement (placementToUse),
      numInputs (inputs),
      numOutputs (outputs)
{
}

//==============================================================================
std::unique_ptr<QVMModule> QVMModule::createModule (int typeCode, Placement where)
{
    switch (typeCode)
    {
        case 1:
            return std::make_unique<QVMAModule> (where);
        case 2:
            return std::make_unique<QVMSModule> (where);
        case 3:
            return std::make_unique<QVMMModule> (where);
        case 4:
            return std::make_unique<QVMLModule> (where);
        case 5:
        case 6:
        case 11:
            // Codes 5, 6 and 11 share one class, which receives the code to tell them apart.
            return std::make_unique<QVMTModule> (where, (juce::uint8) typeCode);
        case 7:
            return std::make_unique<QVMCModule> (where);
        case 9:
            return std::make_unique<QVMHModule> (where);
        case 10:
            return std::make_unique<QVMBTModule> (where);

        // For 14 and 15 the actual type is set to the type code, overriding whatever createModules
        // read from the actual-type list.
        case 14:
            where.actualType = 14;
            return std::make_unique<ZTQAnalogModule> (where);

        case 15:
            where.actualType = 15;
            return std::make_unique<ZTQSPDIFModule> (where);

        default:
            // 0, 8, 12, 13 and any unknown code: an empty slot.
            where.actualType = 0;
            return std::make_unique<QVMModule> (where);
    }
}

juce::OwnedArray<QVMModule> QVMModule::createModules (const juce::Array<int>& typeCodes,
                                                      const juce::Array<int>& actualTypeCodes,
                                                      juce::uint16 firmwareFamily)
{
    juce::OwnedArray<QVMModule> modules;
    int nextInput = 0;
    int nextOutput = 0;

    for (int slot = 0; slot < typeCodes.size(); ++slot)
    {
        const auto typeCode = typeCodes.getUnchecked (slot);

        Placement where;
        where.slotIndex = slot;
        where.actualType = (juce::uint8) (slot < actualTypeCodes.size() ? actualTypeCodes.getUnchecked (slot) : typeCode);
        where.firmwareFamily = firmwareFamily;
        where.firstInputChannel = nextInput;
        where.firstOutputChannel = nextOutput;

        auto module = createModule (typeCode, where);
        // The offsets follow the created module's own counts, so a first slot reporting 8 inputs
        // makes the second slot start at input 8.
        nextInput += module->getNumInputs();
        nextOutput += module->getNumOutputs();
        // release() hands ownership to the OwnedArray, which deletes the modules when it is
        // destroyed.
        modules.add (module.release());
    }

    return modules;
}

//==============================================================================
juce::String QVMModule::numberedName (const char* prefix, int channel)
{
    // Channel indices start at 0 but names at 1: output channel 0 is named "OUT1".
    return juce::String (prefix) + juce::String (channel + 1);
}

juce::uint8 QVMModule::getType() const { return 0; }
juce::String QVMModule::getName() const { return "No module"; }
// -1 is returned for every channel index, because an empty slot has no channel types.
int QVMModule::getOutputChannelType (int) const { return -1; }
int QVMModule::getInputChannelType (int) const { return -1; }
juce::String QVMModule::getOutputChannelName (int channel) const { return numberedName ("OUT", channel); }
juce::String QVMModule::getInputChannelName (int channel) const { return numberedName ("IN", channel); }
// Both levels are a dimensionless 1.0, which makeUnitValue stores unchanged because that unit's
// kind is linear.
UnitValue QVMModule::getFullScaleLevel() const { return makeUnitValue (1.0, MeasurementUnit::dimensionless()); }
UnitValue QVMModule::getReferenceLevel() const { return makeUnitValue (1.0, MeasurementUnit::dimensionless()); }
int QVMModule::getNumOutputs() const { return numOutputs; }
int QVMModule::getNumInputs() const { return numInputs; }
bool QVMModule::hasExtendedFeatures() const { return false; }
bool QVMModule::isValidInputGain (int, int) const { return false; }
ClockSourceList QVMModule::getClockSources() const { return {}; }
int QVMModule::getMaxSampleRate() const { return 192000; }
