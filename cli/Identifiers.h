#pragma once

#include <juce_core/juce_core.h>

namespace velto::cli
{

/** The keys of the command-line program: option identifiers and the keys of the
    session files it shares with the control panel, so every spelling here is
    part of the file format and must not change.
*/
struct Identifiers
{
    juce::Identifier Modules;
    juce::Identifier ModuleSlot;
    juce::Identifier AnalogModule;
    juce::Identifier ComboModule;
    juce::Identifier AUX_OUTPUT;
    juce::Identifier AUX_INPUT;
    juce::Identifier DC5V_POWER_ENABLED;
    juce::Identifier VARIABLE_DC_POWER_ENABLED;
    juce::Identifier TARGET_MILLIVOLTS;
    juce::Identifier DC_CURRENT_RANGE;
    juce::Identifier DC_CURRENT_MAX_MILLIAMPS;
    juce::Identifier OVER_CURRENT_THRESHOLD_AMPERES;
    juce::Identifier OVER_CURRENT_THRESHOLD_MILLIAMPS;
    juce::Identifier TDM;
    juce::Identifier ControlRegister;
    juce::Identifier OutputShiftEnabled;
    juce::Identifier InputShiftEnabled;
    juce::Identifier OutputShiftBits;
    juce::Identifier InputShiftBits;
    juce::Identifier OutputPhaseDelay;
    juce::Identifier InputPhaseDelay;
    juce::Identifier CLOCK_SINK;
    juce::Identifier SCLK_POL;
    juce::Identifier BitsPerFrame;
    juce::Identifier BitsPerWord;
    juce::Identifier LogicLevelToggle;
    juce::Identifier FsyncFormatRegister;
    juce::Identifier WIDTH;
    juce::Identifier POSITION;
    juce::Identifier HeadphoneModule;
    juce::Identifier HeadphoneImpedanceSelect;
    juce::Identifier VeltoQVMSession;
    juce::Identifier LoadFile;
    juce::Identifier SaveFile;
    juce::Identifier OutputGroups;
    juce::Identifier OutputGroup;
    juce::Identifier InputGroups;
    juce::Identifier InputGroup;
    juce::Identifier Expanded;
    juce::Identifier QVMModel;
    juce::Identifier ClockSource;
    juce::Identifier ASIOBufferSize;
    juce::Identifier SampleRate;
    juce::Identifier WASAPIEnabled;
    juce::Identifier Inputs;
    juce::Identifier Input;
    juce::Identifier Outputs;
    juce::Identifier Output;
    juce::Identifier ConstantCurrent;
    juce::Identifier TEDS;
    juce::Identifier InputCalibrationSignal;
    juce::Identifier DeviceCalibrationSignal;
    juce::Identifier I2CModuleSelect;
    juce::Identifier I2CAddress;
    juce::Identifier I2CRegister16;
    juce::Identifier I2CRegister;
    juce::Identifier I2CValue;
    juce::Identifier I2CAddressLengthBytes;
    juce::Identifier I2CRead;
    juce::Identifier MicGain;
    juce::Identifier ZTQAuxOut;
    juce::Identifier ZTQAuxIn;
    juce::Identifier ZTQDigitalIOMode;
    juce::Identifier ZTQWordClockTerminated;
    juce::Identifier ZTQImpedanceMode;
    juce::Identifier ZTQAnalogInputMode;
    juce::Identifier ZTQAnalogOutputMode;
    juce::Identifier ZTQChannel;
    juce::Identifier ZTQStatus;
};

/** Returns the one table of identifiers, building it on the first call.

    Safe to call from any thread; the table is never changed once built and lives
    until the program exits.
*/
const Identifiers& getIdentifiers();

} // namespace velto::cli
