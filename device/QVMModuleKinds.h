#pragma once

#include "QVMModule.h"

/*
    One class per module kind, each deriving directly from QVMModule and overriding
    only what differs from an empty slot. They are made by QVMModule::createModule()
    from the type code a unit reports; the type code of each class is in its comment.
*/

//==============================================================================
/** The analog module "QVM-A" (type code 1): 4 inputs, 2 outputs. */
class QVMAModule : public QVMModule
{
public:
    explicit QVMAModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    UnitValue getFullScaleLevel() const override;
    bool hasExtendedFeatures() const override;
    bool isValidInputGain (int channel, int gainCode) const override;
};

//==============================================================================
/** The speaker amplifier module "QVM-S" (type code 2): 4 inputs (the third and
    fourth monitor the amplifier's voltage and current), 2 outputs.
*/
class QVMSModule : public QVMModule
{
public:
    explicit QVMSModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    UnitValue getFullScaleLevel() const override;
    bool hasExtendedFeatures() const override;
};

//==============================================================================
/** The microphone module "QVM-M" (type code 3): 10 inputs, 10 outputs, up to 48 kHz. */
class QVMMModule : public QVMModule
{
public:
    explicit QVMMModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    int getMaxSampleRate() const override;
};

//==============================================================================
/** The line module "QVM-L" (type code 4): 4 inputs, 2 outputs. */
class QVMLModule : public QVMModule
{
public:
    explicit QVMLModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    /** 2.65 V when the actual type is 4, else 16 x sqrt 2 V. */
    UnitValue getFullScaleLevel() const override;
    bool hasExtendedFeatures() const override;
    bool isValidInputGain (int channel, int gainCode) const override;
};

//==============================================================================
/** The TDM module "QVM-T" (type codes 5, 6 and 11): 10 inputs, 10 outputs, up to
    48 kHz; it brings the TDM clock as a clock source of the unit.
*/
class QVMTModule : public QVMModule
{
public:
    QVMTModule (const Placement& placement, juce::uint8 typeCode);

    /** The type code the module was made for (5, 6 or 11). */
    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    /** {3, "TDM"} in slot 0, {4, "TDM"} in slot 1. */
    ClockSourceList getClockSources() const override;
    int getMaxSampleRate() const override;

private:
    juce::uint8 typeCode;
};

//==============================================================================
/** The combination I/O module "QVM-C" (type code 7): 4 inputs, 2 outputs. */
class QVMCModule : public QVMModule
{
public:
    explicit QVMCModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    bool hasExtendedFeatures() const override;
};

//==============================================================================
/** The headphone module "QVM-H" (type code 9): 4 inputs (the third and fourth
    monitor voltage and current), outputs "LEFT" and "RIGHT".
*/
class QVMHModule : public QVMModule
{
public:
    explicit QVMHModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    UnitValue getFullScaleLevel() const override;
    bool hasExtendedFeatures() const override;
    bool isValidInputGain (int channel, int gainCode) const override;
};

//==============================================================================
/** The Bluetooth module "QVM-B" (type code 10): 2 inputs, 2 outputs, up to 48 kHz. */
class QVMBTModule : public QVMModule
{
public:
    explicit QVMBTModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    int getMaxSampleRate() const override;
};

//==============================================================================
/** The analog module of a ZTQ unit, "ZTQ Analog" (type code 14): 8 inputs, 4 outputs. */
class ZTQAnalogModule : public QVMModule
{
public:
    explicit ZTQAnalogModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    UnitValue getFullScaleLevel() const override;
    bool hasExtendedFeatures() const override;
    /** Takes the codes 1, 3, 10, 31 and 100 (0, 10, 20, 30 and 40 dB). */
    bool isValidInputGain (int channel, int gainCode) const override;
};

//==============================================================================
/** The S/PDIF module of a ZTQ unit, "ZTQ Digital" (type code 15): 2 inputs, 2 outputs. */
class ZTQSPDIFModule : public QVMModule
{
public:
    explicit ZTQSPDIFModule (const Placement& placement);

    juce::uint8 getType() const override;
    juce::String getName() const override;
    int getOutputChannelType (int channel) const override;
    int getInputChannelType (int channel) const override;
    juce::String getOutputChannelName (int channel) const override;
    juce::String getInputChannelName (int channel) const override;
    bool hasExtendedFeatures() const override;
};
