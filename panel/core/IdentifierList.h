#pragma once

// The keys of the control panel's identifier table, in the table's order, each written
// once: IdentifierTable declares a member per name, whose text is the name itself.
// X (name) stands for one key; see IdentifierTable.h.
// The list reads best as rows of names, which the formatter would put one under another.
// clang-format off
#define VELTO_PANEL_IDENTIFIERS(X) \
    /* Settings and application state */ \
    X (Settings) X (SettingsVersion) X (MainWindowState) X (RecentFiles) X (LastFolder) X (ShowTrayIcon) \
    X (ShowMainWindowOnDeviceArrival) X (DiagnosticLoggingEnabled) X (DiagnosticLoggingDirectory) \
    X (ShowInverseUnits) X (AutoFirmwareUpdate) X (SelectedTab) X (TaskQueue) X (Updating) X (HardwareRenderer) \
    X (TreePath) \
    /* Skin: colour theme and layout */ \
    X (Skin) X (SkinDirectory) X (MainWindow) X (ChannelsTab) X (Channel) X (MarginColor) X (MarginLeft) \
    X (MarginTop) X (MarginRight) X (MarginBottom) X (ChannelHeight) X (ChannelGap) X (GroupHeaderHeight) \
    X (GroupGap) X (OutputInputGap) X (Toolbar) X (AlertWindow) X (BackgroundUseGradient) X (BackgroundColor) \
    X (HighlightColor) X (GroupBackgroundColor) X (BackgroundStartColor) X (BackgroundEndColor) X (ButtonSize) \
    X (ButtonScale) X (RowHeight) X (SelectedRowColor) X (TextLeft) X (TextColor) X (WarningColor) \
    X (EditorBackgroundColor) X (EditorTextColor) X (LabelBackgroundColor) X (LabelTextColor) X (OutlineColor) \
    X (IconColor) X (RowBackgroundColor) X (ListBox) X (ButtonBaseColor) X (ButtonTextColor) \
    X (ButtonOnTextColor) X (ButtonOnColor) X (ButtonHighlightColor) X (ButtonLowlightColor) X (ButtonOverColor) \
    X (ButtonDownColor) X (ButtonOutlineColor) X (TabColor) X (TabFrontTextColor) X (TabTextColor) \
    X (MenuBackgroundColor) X (MenuTextColor) X (MenuHeaderTextColor) X (DigitalMeterOutlineColor) \
    X (AnalogMeterOutlineColor) X (DigitalInMeterStartColor) X (DigitalInMeterEndColor) X (DigitalInLabelColor) \
    X (DigitalOutMeterStartColor) X (DigitalOutMeterEndColor) X (DigitalOutLabelColor) \
    X (AnalogOutMeterStartColor) X (AnalogOutMeterEndColor) X (AnalogInMeterStartColor) \
    X (AnalogInMeterEndColor) X (AnalogOutLabelColor) X (AnalogInLabelColor) X (ControlHeight) X (ControlY) \
    X (LabelX) X (MeterBottom) X (MeterHeight) X (ReadoutWidth) X (ReadoutHeight) X (ReadoutFontScale) \
    X (MinSideBySideWidth) \
    /* TDM module subtree and the timing diagram's colours */ \
    X (TDM) X (ControlRegister) X (OutputShiftEnabled) X (InputShiftEnabled) X (OutputShiftBits) \
    X (InputShiftBits) X (OutputPhaseDelay) X (InputPhaseDelay) X (CLOCK_SINK) X (SCLK_POL) X (BitsPerFrame) \
    X (BitsPerWord) X (DebugOutput) X (LogicLevelToggle) X (FirstBitColor) X (InputColor) X (OutputColor) \
    X (FsyncFormatRegister) X (WIDTH) X (POSITION) \
    /* Module slots and the combination module */ \
    X (Modules) X (Module) X (ComboModule) X (AUX_OUTPUT) X (DC5V_POWER_ENABLED) X (VARIABLE_DC_POWER_ENABLED) \
    X (TARGET_MILLIVOLTS) X (DC_CURRENT_RANGE) X (OVER_CURRENT_THRESHOLD_AMPERES) X (OverCurrentDetected) \
    /* Bluetooth module */ \
    X (BluetoothModule) X (BluetoothRadios) X (BluetoothRadio) X (BluetoothAddress) X (Profiles) \
    X (ProfileState) X (Streaming) X (A2DP) X (HFP) X (BluetoothDevices) X (BluetoothDevice) X (Paired) \
    X (DeviceState) X (Name) X (ScanState) X (ScanDurationSeconds) \
    /* ZTQ analog module */ \
    X (ZTQAnalogModule) \
    /* User interface state, kept in the settings and carried by session files */ \
    X (UserInterface) X (MeterMode) X (MeterUnits) \
    /* Session tree */ \
    X (VeltoQVMSession) X (OutputGroups) X (OutputGroup) X (InputGroups) X (InputGroup) X (Expanded) \
    X (QVMModel) X (ClockSource) X (ASIOBufferSize) X (ASIOSafeMode) X (SampleRate) X (WASAPIEnabled) X (Inputs) \
    X (Input) X (Outputs) X (Output) X (ConstantCurrent) X (DCCoupling) X (HeadphoneImpedanceSelect) \
    X (HeadphoneModule) X (AnalogOutputMode) X (VeltoZTQ) X (ImpedanceMode) X (DigitalIOMode) \
    X (WordClockTerminated) X (OverCurrent) X (OverTemperature) X (MicGain)
// clang-format on
