#pragma once

#include "ClockSource.h"
#include "MeasurementUnit.h"

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
/**
    The module in one of a unit's two slots: its kind and model name, which unit
    channels it adds, what those channels are called and of which kind they are,
    which input gain codes it takes, which clock sources it brings and its highest
    sample rate.

    This base class stands for an empty slot ("No module", no channels); one
    subclass per module kind overrides what differs. Objects are made once per unit,
    by createModules() from the type codes the unit reports, and never change.

    Channel arguments are channel numbers within the module (0 for its first channel).
    Nothing here talks to the unit: the objects are plain descriptions.
*/
class QVMModule
{
public:
    /** Where a module sits in its unit; the running channel offsets come from createModules(). */
    struct Placement
    {
        int slotIndex = 0;               /**< The position in the unit's module array (0 or 1). */
        juce::uint8 actualType = 0;      /**< The type the unit reports as actually fitted. */
        juce::uint16 firmwareFamily = 0; /**< The unit's firmware family (0 below 0x3000). */
        int firstInputChannel = 0;       /**< The unit input number of the module's first input. */
        int firstOutputChannel = 0;      /**< The unit output number of the module's first output. */
    };

    /** An empty slot at the given place. */
    explicit QVMModule (const Placement& placement);
    virtual ~QVMModule() = default;

    //==============================================================================
    /** Makes the object of the class that stands for a type code (any unknown code
        gives an empty slot). The actual type of the placement is kept except where a
        class fixes its own: a ZTQ analog module always takes 14, a ZTQ S/PDIF module
        its type code and an empty slot 0.
    */
    static std::unique_ptr<QVMModule> createModule (int typeCode, Placement placement);

    /** Builds a unit's module array from its type list: slot index = position in the
        list, actual type = the entry of the actual-type list at the same position (the
        type code itself where that list is shorter), and input and output channels
        numbered on from the modules before. Both lists come from the unit's
        "module types" and "actual module types" reads.
    */
    static juce::OwnedArray<QVMModule> createModules (const juce::Array<int>& typeCodes,
                                                      const juce::Array<int>& actualTypeCodes,
                                                      juce::uint16 firmwareFamily);

    //==============================================================================
    /** The module type code (0 for an empty slot; a QVM-T module answers its own code 5, 6 or 11). */
    virtual juce::uint8 getType() const;
    /** The model name, e.g. "QVM-A"; "No module" for an empty slot. */
    virtual juce::String getName() const;

    /** The output kind code of a channel (-1 for an empty slot). */
    virtual int getOutputChannelType (int channel) const;
    /** The input kind code of a channel (-1 for an empty slot). */
    virtual int getInputChannelType (int channel) const;
    /** The name shown for an output channel. */
    virtual juce::String getOutputChannelName (int channel) const;
    /** The name shown for an input channel. */
    virtual juce::String getInputChannelName (int channel) const;

    /** The level a full-scale reading stands for (the dimensionless 1 where unknown). */
    virtual UnitValue getFullScaleLevel() const;
    /** The reference level of the module's meters: the dimensionless 1 for every kind. */
    virtual UnitValue getReferenceLevel() const;

    /** The number of unit output channels the module adds. */
    virtual int getNumOutputs() const;
    /** The number of unit input channels the module adds. */
    virtual int getNumInputs() const;

    /** Whether the module offers its extended features with this unit's firmware. */
    virtual bool hasExtendedFeatures() const;
    /** Whether an input channel of this module takes the gain code. */
    virtual bool isValidInputGain (int channel, int gainCode) const;
    /** The clock sources the module adds to the unit's list (usually none). */
    virtual ClockSourceList getClockSources() const;
    /** The highest sample rate in hertz the module runs at. */
    virtual int getMaxSampleRate() const;

    //==============================================================================
    /** The position in the unit's module array (0 or 1). */
    int getSlotIndex() const noexcept { return placement.slotIndex; }
    /** The type the unit reports as actually fitted in this slot. */
    juce::uint8 getActualType() const noexcept { return placement.actualType; }
    /** The unit's firmware family, copied at construction. */
    juce::uint16 getFirmwareFamily() const noexcept { return placement.firmwareFamily; }
    /** The unit input number of the module's first input. */
    int getFirstInputChannel() const noexcept { return placement.firstInputChannel; }
    /** The unit output number of the module's first output. */
    int getFirstOutputChannel() const noexcept { return placement.firstOutputChannel; }

protected:
    /** For subclasses: a module with the given channel counts. */
    QVMModule (const Placement& placement, int numInputs, int numOutputs);

    /** The firmware family from which the analog and line modules have their extended features. */
    static constexpr juce::uint16 extendedFeaturesFamily = 0x3000;

    /** The channel's name: the prefix and the channel number within the module plus one. */
    static juce::String numberedName (const char* prefix, int channel);

private:
    Placement placement;
    int numInputs = 0;
    int numOutputs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMModule)
};
