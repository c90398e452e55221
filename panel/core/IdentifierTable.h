#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The control panel's one vocabulary of keys: the types and property names of the
    settings tree, the skin, the task queue's state tree, the session tree and the
    module subtrees.

    Each member's text is its own name, and the same texts are the element and
    attribute names of the settings file and of session files, so no spelling here
    may change. VeltoCLI reads and writes the session keys under the same texts.

    Reach the table through getIdentifierTable(); members are never changed after
    the table is built.
*/
struct IdentifierTable
{
    IdentifierTable();

    // Settings and application state
    const juce::Identifier Settings, SettingsVersion, MainWindowState, RecentFiles, LastFolder, ShowTrayIcon,
        ShowMainWindowOnDeviceArrival, DiagnosticLoggingEnabled, DiagnosticLoggingDirectory, ShowInverseUnits,
        AutoFirmwareUpdate, SelectedTab, TaskQueue, Updating, HardwareRenderer, TreePath;

    // Skin: colour theme and layout
    const juce::Identifier Skin, SkinDirectory, MainWindow, ChannelsTab, Channel, MarginColor, MarginLeft, MarginTop,
        MarginRight, MarginBottom, ChannelHeight, ChannelGap, GroupHeaderHeight, GroupGap, OutputInputGap, Toolbar,
        AlertWindow, BackgroundUseGradient, BackgroundColor, HighlightColor, GroupBackgroundColor,
        BackgroundStartColor, BackgroundEndColor, ButtonSize, ButtonScale, RowHeight, SelectedRowColor, TextLeft,
        TextColor, WarningColor, EditorBackgroundColor, EditorTextColor, LabelBackgroundColor, LabelTextColor,
        OutlineColor, IconColor, RowBackgroundColor, ListBox, ButtonBaseColor, ButtonTextColor, ButtonOnTextColor,
        ButtonOnColor, ButtonHighlightColor, ButtonLowlightColor, ButtonOverColor, ButtonDownColor,
        ButtonOutlineColor, TabColor, TabFrontTextColor, TabTextColor, MenuBackgroundColor, MenuTextColor,
        MenuHeaderTextColor, DigitalMeterOutlineColor, AnalogMeterOutlineColor, DigitalInMeterStartColor,
        DigitalInMeterEndColor, DigitalInLabelColor, DigitalOutMeterStartColor, DigitalOutMeterEndColor,
        DigitalOutLabelColor, AnalogOutMeterStartColor, AnalogOutMeterEndColor, AnalogInMeterStartColor,
        AnalogInMeterEndColor, AnalogOutLabelColor, AnalogInLabelColor, ControlHeight, ControlY, LabelX,
        MeterBottom, MeterHeight, ReadoutWidth, ReadoutHeight, ReadoutFontScale, MinSideBySideWidth;

    // TDM module subtree and the timing diagram's colours
    const juce::Identifier TDM, ControlRegister, OutputShiftEnabled, InputShiftEnabled, OutputShiftBits,
        InputShiftBits, OutputPhaseDelay, InputPhaseDelay, CLOCK_SINK, SCLK_POL, BitsPerFrame, BitsPerWord,
        DebugOutput, LogicLevelToggle, FirstBitColor, InputColor, OutputColor, FsyncFormatRegister, WIDTH,
        POSITION;

    // Module slots and the combination module
    const juce::Identifier Modules, Module, ComboModule, AUX_OUTPUT, DC5V_POWER_ENABLED, VARIABLE_DC_POWER_ENABLED,
        TARGET_MILLIVOLTS, DC_CURRENT_RANGE, OVER_CURRENT_THRESHOLD_AMPERES, OverCurrentDetected;

    // Bluetooth module
    const juce::Identifier BluetoothModule, BluetoothRadios, BluetoothRadio, BluetoothAddress, Profiles,
        ProfileState, Streaming, A2DP, HFP, BluetoothDevices, BluetoothDevice, Paired, DeviceState, Name,
        ScanState, ScanDurationSeconds;

    // ZTQ analog module
    const juce::Identifier ZTQAnalogModule;

    // User interface state, kept in the settings and carried by session files
    const juce::Identifier UserInterface, MeterMode, MeterUnits;

    // Session tree
    const juce::Identifier VeltoQVMSession, OutputGroups, OutputGroup, InputGroups, InputGroup, Expanded, QVMModel,
        ClockSource, ASIOBufferSize, ASIOSafeMode, SampleRate, WASAPIEnabled, Inputs, Input, Outputs, Output,
        ConstantCurrent, DCCoupling, HeadphoneImpedanceSelect, HeadphoneModule, AnalogOutputMode, VeltoZTQ,
        ImpedanceMode, DigitalIOMode, WordClockTerminated, OverCurrent, OverTemperature, MicGain;

    /** Every key in declaration order, for code that walks the whole table. */
    juce::Array<const juce::Identifier*> getAll() const;

    JUCE_DECLARE_NON_COPYABLE (IdentifierTable)
};

/** The one table of the program, built by the first call on any thread (concurrent
    first calls build it once) and kept until the program ends.
*/
const IdentifierTable& getIdentifierTable();
