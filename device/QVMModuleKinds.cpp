/*
 * Describes each fitted module kind as a fixed table of answers: every override returns a constant
 * or picks by channel number, the slot index or the placement's actual type, and reads no other
 * state. Each class passes its input and output counts to the protected base constructor, and what
 * a class does not override falls back to the empty-slot answers of QVMModule. The helpers in the
 * anonymous namespace are the values and naming rules that several kinds share. Objects are only
 * read after createModule() builds them, so none of these methods change anything.
 */
#include "QVMModuleKinds.h"

namespace
{
// The maximum sample rate of the microphone, TDM and Bluetooth modules; every other kind keeps the
// base class's answer.
constexpr int singleSpeedRate = 48000;

/** The analog inputs of the QVM modules take 0, 20 and 40 dB as the linear codes 1, 10 and 100. */
bool isDecadeGain (int gainCode) noexcept
{
    // The code is the linear gain factor, 10^(dB/20): 20 dB gives 10. Any other code, such as 0,
    // 20 or 1000, is rejected.
    return gainCode == 1 || gainCode == 10 || gainCode == 100;
}

// Gives a full-scale level a volt unit, in contrast to the dimensionless 1 the base class returns
// when the level is unknown.
UnitValue volts (double amount)
{
    return makeUnitValue (amount, MeasurementUnit::volt());
}

/** The inputs of the speaker and headphone modules: two microphones, then the output's voltage and current monitors. */
juce::String monitorInputName (int channel)
{
    // The channel is not range-checked: channel 0 gives "MIC1" and 1 gives "MIC2", and any channel
    // other than 2 or 3, such as 5, falls through to "MIC6".
    if (channel == 2)
        return "VMON";
    if (channel == 3)
        return "IMON";
    return "MIC" + juce::String (channel + 1);
}
} // namespace

//==============================================================================
QVMAModule::QVMAModule (const Placement& p) : QVMModule (p, 4, 2) {}

// Fixed, whatever actual type the placement carries.
juce::uint8 QVMAModule::getType() const { return 1; }
juce::String QVMAModule::getName() const { return "QVM-A"; }
int QVMAModule::getOutputChannelType (int) const { return 11; }
int QVMAModule::getInputChannelType (int) const { return 0; }
juce::String QVMAModule::getOutputChannelName (int channel) const { return numberedName ("OUT ", channel); }
juce::String QVMAModule::getInputChannelName (int channel) const { return numberedName ("IN ", channel); }
UnitValue QVMAModule::getFullScaleLevel() const { return volts (13.5); }
// Compares the family copied into the placement: 0x2F00 gives false and 0x3000 gives true. Family
// 0, which stands for firmware below 0x3000, always gives false.
bool QVMAModule::hasExtendedFeatures() const { return getFirmwareFamily() >= extendedFeaturesFamily; }
bool QVMAModule::isValidInputGain (int, int gainCode) const { return isDecadeGain (gainCode); }

//==============================================================================
QVMSModule::QVMSModule (const Placement& p) : QVMModule (p, 4, 2) {}

juce::uint8 QVMSModule::getType() const { return 2; }
juce::String QVMSModule::getName() const { return "QVM-S"; }
int QVMSModule::getOutputChannelType (int) const { return 11; }

// Follows the order of monitorInputName(): the voltage and current monitors get their own kind
// codes, and the two microphones and any other channel share kind 0.
int QVMSModule::getInputChannelType (int channel) const
{
    if (channel == 2)
        return 2;
    if (channel == 3)
        return 3;
    return 0;
}

// Channel 0 is "SPKR", and any other channel, not only 1, is "AMP1".
juce::String QVMSModule::getOutputChannelName (int channel) const { return channel == 0 ? "SPKR" : "AMP1"; }
juce::String QVMSModule::getInputChannelName (int channel) const { return monitorInputName (channel); }
UnitValue QVMSModule::getFullScaleLevel() const { return volts (13.5); }
// True on every firmware family, in contrast to the analog and line modules.
bool QVMSModule::hasExtendedFeatures() const { return true; }

//==============================================================================
QVMMModule::QVMMModule (const Placement& p) : QVMModule (p, 10, 10) {}

juce::uint8 QVMMModule::getType() const { return 3; }
juce::String QVMMModule::getName() const { return "QVM-M"; }
int QVMMModule::getOutputChannelType (int) const { return 12; }
int QVMMModule::getInputChannelType (int) const { return 1; }
juce::String QVMMModule::getOutputChannelName (int channel) const { return numberedName ("MB", channel); }
juce::String QVMMModule::getInputChannelName (int channel) const { return numberedName ("MB", channel); }
// Gain validation is not overridden, so the base class decides which gain codes this module's
// inputs take.
int QVMMModule::getMaxSampleRate() const { return singleSpeedRate; }

//==============================================================================
QVMLModule::QVMLModule (const Placement& p) : QVMModule (p, 4, 2) {}

juce::uint8 QVMLModule::getType() const { return 4; }
juce::String QVMLModule::getName() const { return "QVM-L"; }
int QVMLModule::getOutputChannelType (int) const { return 14; }
int QVMLModule::getInputChannelType (int) const { return 0; }
juce::String QVMLModule::getOutputChannelName (int channel) const { return numberedName ("LINE", channel); }
juce::String QVMLModule::getInputChannelName (int channel) const { return numberedName ("MIC", channel); }

UnitValue QVMLModule::getFullScaleLevel() const
{
    // The actual type comes from the placement, which createModule() keeps for this class, so a
    // slot that reports line type 4 but a different actual type gets the higher level.
    return volts (getActualType() == 4 ? 2.65 : 22.627416997969522); // 16 x sqrt 2
}

bool QVMLModule::hasExtendedFeatures() const { return getFirmwareFamily() >= extendedFeaturesFamily; }
bool QVMLModule::isValidInputGain (int, int gainCode) const { return isDecadeGain (gainCode); }

//==============================================================================
QVMTModule::QVMTModule (const Placement& p, juce::uint8 code) : QVMModule (p, 10, 10), typeCode (code) {}

// The stored code lets callers tell apart the three type codes (5, 6 or 11) that all map to this
// one class.
juce::uint8 QVMTModule::getType() const { return typeCode; }
juce::String QVMTModule::getName() const { return "QVM-T"; }
int QVMTModule::getOutputChannelType (int) const { return 13; }
int QVMTModule::getInputChannelType (int) const { return 4; }
juce::String QVMTModule::getOutputChannelName (int channel) const { return numberedName ("TDM OUT", channel); }
juce::String QVMTModule::getInputChannelName (int channel) const { return numberedName ("TDM IN", channel); }

// Only the slot index chooses the source number, so every type code in slot 1 gives source 4.
ClockSourceList QVMTModule::getClockSources() const
{
    // The unit numbers the TDM clock by the slot it comes from.
    return {ClockSource{getSlotIndex() == 0 ? 3 : 4, "TDM"}};
}

int QVMTModule::getMaxSampleRate() const { return singleSpeedRate; }

//==============================================================================
QVMCModule::QVMCModule (const Placement& p) : QVMModule (p, 4, 2) {}

juce::uint8 QVMCModule::getType() const { return 7; }
juce::String QVMCModule::getName() const { return "QVM-C"; }
int QVMCModule::getOutputChannelType (int) const { return 14; }
int QVMCModule::getInputChannelType (int) const { return 0; }
// There is no space after the prefix, so this gives "OUT1", whereas the analog module's "OUT "
// prefix gives "OUT 1".
juce::String QVMCModule::getOutputChannelName (int channel) const { return numberedName ("OUT", channel); }
juce::String QVMCModule::getInputChannelName (int channel) const { return numberedName ("IN", channel); }
bool QVMCModule::hasExtendedFeatures() const { return true; }

//==============================================================================
QVMHModule::QVMHModule (const Placement& p) : QVMModule (p, 4, 2) {}

juce::uint8 QVMHModule::getType() const { return 9; }
juce::String QVMHModule::getName() const { return "QVM-H"; }
int QVMHModule::getOutputChannelType (int) const { return 15; }

int QVMHModule::getInputChannelType (int channel) const
{
    if (channel == 2)
        return 5;
    if (channel == 3)
        return 6;
    return 0;
}

// Channel 0 is "LEFT", and any other channel is "RIGHT".
juce::String QVMHModule::getOutputChannelName (int channel) const { return channel == 0 ? "LEFT" : "RIGHT"; }
juce::String QVMHModule::getInputChannelName (int channel) const { return monitorInputName (channel); }
UnitValue QVMHModule::getFullScaleLevel() const { return volts (4.242640687119286); } // 3 x sqrt 2
bool QVMHModule::hasExtendedFeatures() const { return true; }
bool QVMHModule::isValidInputGain (int, int gainCode) const { return isDecadeGain (gainCode); }

//==============================================================================
QVMBTModule::QVMBTModule (const Placement& p) : QVMModule (p, 2, 2) {}

juce::uint8 QVMBTModule::getType() const { return 10; }
juce::String QVMBTModule::getName() const { return "QVM-B"; }
int QVMBTModule::getOutputChannelType (int) const { return 16; }
int QVMBTModule::getInputChannelType (int) const { return 7; }
juce::String QVMBTModule::getOutputChannelName (int channel) const { return numberedName ("BT OUT", channel); }
juce::String QVMBTModule::getInputChannelName (int channel) const { return numberedName ("BT IN", channel); }
int QVMBTModule::getMaxSampleRate() const { return singleSpeedRate; }

//==============================================================================
ZTQAnalogModule::ZTQAnalogModule (const Placement& p) : QVMModule (p, 8, 4) {}

juce::uint8 ZTQAnalogModule::getType() const { return 14; }
juce::String ZTQAnalogModule::getName() const { return "ZTQ Analog"; }
// Outputs 0 and 1 take kind 17, and channels 2, 3 and any higher channel take kind 19.
int ZTQAnalogModule::getOutputChannelType (int channel) const { return channel == 0 || channel == 1 ? 17 : 19; }
// Inputs 2 and 3 take kind 9, and channels 0, 1 and 4 to 7 take kind 8.
int ZTQAnalogModule::getInputChannelType (int channel) const { return channel == 2 || channel == 3 ? 9 : 8; }
juce::String ZTQAnalogModule::getOutputChannelName (int channel) const { return numberedName ("OUT ", channel); }
juce::String ZTQAnalogModule::getInputChannelName (int channel) const { return numberedName ("IN ", channel); }
UnitValue ZTQAnalogModule::getFullScaleLevel() const { return volts (13.5); }
bool ZTQAnalogModule::hasExtendedFeatures() const { return true; }

// The odd codes are 10^(dB/20) with the fraction dropped: 10 dB gives 3.16, sent as 3, and 30 dB
// gives 31.6, sent as 31.
bool ZTQAnalogModule::isValidInputGain (int, int gainCode) const
{
    // The linear codes of 0, 10, 20, 30 and 40 dB, as they cross the C interface.
    for (int code : {1, 3, 10, 31, 100})
        if (gainCode == code)
            return true;

    // Any other code is refused, including 0, negative values and the rounded-up 32.
    return false;
}

//==============================================================================
ZTQSPDIFModule::ZTQSPDIFModule (const Placement& p) : QVMModule (p, 2, 2) {}

// Fixed at 15, which agrees with createModule() setting the actual type to the type code for this
// class.
juce::uint8 ZTQSPDIFModule::getType() const { return 15; }
juce::String ZTQSPDIFModule::getName() const { return "ZTQ Digital"; }
int ZTQSPDIFModule::getOutputChannelType (int) const { return 18; }
int ZTQSPDIFModule::getInputChannelType (int) const { return 10; }
// Inputs and outputs share the prefix, so input 0 and output 0 are both named "DIG 1".
juce::String ZTQSPDIFModule::getOutputChannelName (int channel) const { return numberedName ("DIG ", channel); }
juce::String ZTQSPDIFModule::getInputChannelName (int channel) const { return numberedName ("DIG ", channel); }
bool ZTQSPDIFModule::hasExtendedFeatures() const { return true; }
