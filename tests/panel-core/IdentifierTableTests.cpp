#include "cli/Identifiers.h"
#include "panel/core/IdentifierTable.h"

#include <gtest/gtest.h>

#include <set>

TEST (IdentifierTable, HoldsEveryKeyOnceInItsOrder)
{
    const char* const expected[] = {
        "Settings", "SettingsVersion", "MainWindowState", "RecentFiles", "LastFolder", "ShowTrayIcon",
        "ShowMainWindowOnDeviceArrival", "DiagnosticLoggingEnabled", "DiagnosticLoggingDirectory", "ShowInverseUnits", "AutoFirmwareUpdate", "SelectedTab",
        "TaskQueue", "Updating", "HardwareRenderer", "TreePath", "Skin", "SkinDirectory",
        "MainWindow", "ChannelsTab", "Channel", "MarginColor", "MarginLeft", "MarginTop",
        "MarginRight", "MarginBottom", "ChannelHeight", "ChannelGap", "GroupHeaderHeight", "GroupGap",
        "OutputInputGap", "Toolbar", "AlertWindow", "BackgroundUseGradient", "BackgroundColor", "HighlightColor",
        "GroupBackgroundColor", "BackgroundStartColor", "BackgroundEndColor", "ButtonSize", "ButtonScale", "RowHeight",
        "SelectedRowColor", "TextLeft", "TextColor", "WarningColor", "EditorBackgroundColor", "EditorTextColor",
        "LabelBackgroundColor", "LabelTextColor", "OutlineColor", "IconColor", "RowBackgroundColor", "ListBox",
        "ButtonBaseColor", "ButtonTextColor", "ButtonOnTextColor", "ButtonOnColor", "ButtonHighlightColor", "ButtonLowlightColor",
        "ButtonOverColor", "ButtonDownColor", "ButtonOutlineColor", "TabColor", "TabFrontTextColor", "TabTextColor",
        "MenuBackgroundColor", "MenuTextColor", "MenuHeaderTextColor", "DigitalMeterOutlineColor", "AnalogMeterOutlineColor", "DigitalInMeterStartColor",
        "DigitalInMeterEndColor", "DigitalInLabelColor", "DigitalOutMeterStartColor", "DigitalOutMeterEndColor", "DigitalOutLabelColor", "AnalogOutMeterStartColor",
        "AnalogOutMeterEndColor", "AnalogInMeterStartColor", "AnalogInMeterEndColor", "AnalogOutLabelColor", "AnalogInLabelColor", "ControlHeight",
        "ControlY", "LabelX", "MeterBottom", "MeterHeight", "ReadoutWidth", "ReadoutHeight",
        "ReadoutFontScale", "MinSideBySideWidth", "TDM", "ControlRegister", "OutputShiftEnabled", "InputShiftEnabled",
        "OutputShiftBits", "InputShiftBits", "OutputPhaseDelay", "InputPhaseDelay", "CLOCK_SINK", "SCLK_POL",
        "BitsPerFrame", "BitsPerWord", "DebugOutput", "LogicLevelToggle", "FirstBitColor", "InputColor",
        "OutputColor", "FsyncFormatRegister", "WIDTH", "POSITION", "Modules", "Module",
        "ComboModule", "AUX_OUTPUT", "DC5V_POWER_ENABLED", "VARIABLE_DC_POWER_ENABLED", "TARGET_MILLIVOLTS", "DC_CURRENT_RANGE",
        "OVER_CURRENT_THRESHOLD_AMPERES", "OverCurrentDetected", "BluetoothModule", "BluetoothRadios", "BluetoothRadio", "BluetoothAddress",
        "Profiles", "ProfileState", "Streaming", "A2DP", "HFP", "BluetoothDevices",
        "BluetoothDevice", "Paired", "DeviceState", "Name", "ScanState", "ScanDurationSeconds",
        "ZTQAnalogModule", "UserInterface", "MeterMode", "MeterUnits", "VeltoQVMSession", "OutputGroups",
        "OutputGroup", "InputGroups", "InputGroup", "Expanded", "QVMModel", "ClockSource",
        "ASIOBufferSize", "ASIOSafeMode", "SampleRate", "WASAPIEnabled", "Inputs", "Input",
        "Outputs", "Output", "ConstantCurrent", "DCCoupling", "HeadphoneImpedanceSelect", "HeadphoneModule",
        "AnalogOutputMode", "VeltoZTQ", "ImpedanceMode", "DigitalIOMode", "WordClockTerminated", "OverCurrent",
        "OverTemperature", "MicGain"
    };

    const auto all = getIdentifierTable().getAll();
    ASSERT_EQ (all.size(), (int) std::size (expected));

    std::set<juce::String> seen;
    for (int i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (all[i]->toString(), juce::String (expected[i])) << "index " << i;
        seen.insert (all[i]->toString());
    }
    EXPECT_EQ (seen.size(), std::size (expected));
}

// Both programs read and write the same session files, so every key the command-line
// program shares with the control panel must be spelt alike.
TEST (IdentifierTable, SharedKeysMatchTheCommandLineTable)
{
    const auto& cli = velto::cli::getIdentifiers();
    const auto& panel = getIdentifierTable();
    EXPECT_EQ (cli.Modules.toString(), panel.Modules.toString());
    EXPECT_EQ (cli.ComboModule.toString(), panel.ComboModule.toString());
    EXPECT_EQ (cli.AUX_OUTPUT.toString(), panel.AUX_OUTPUT.toString());
    EXPECT_EQ (cli.DC5V_POWER_ENABLED.toString(), panel.DC5V_POWER_ENABLED.toString());
    EXPECT_EQ (cli.VARIABLE_DC_POWER_ENABLED.toString(), panel.VARIABLE_DC_POWER_ENABLED.toString());
    EXPECT_EQ (cli.TARGET_MILLIVOLTS.toString(), panel.TARGET_MILLIVOLTS.toString());
    EXPECT_EQ (cli.DC_CURRENT_RANGE.toString(), panel.DC_CURRENT_RANGE.toString());
    EXPECT_EQ (cli.OVER_CURRENT_THRESHOLD_AMPERES.toString(), panel.OVER_CURRENT_THRESHOLD_AMPERES.toString());
    EXPECT_EQ (cli.TDM.toString(), panel.TDM.toString());
    EXPECT_EQ (cli.ControlRegister.toString(), panel.ControlRegister.toString());
    EXPECT_EQ (cli.OutputShiftEnabled.toString(), panel.OutputShiftEnabled.toString());
    EXPECT_EQ (cli.InputShiftEnabled.toString(), panel.InputShiftEnabled.toString());
    EXPECT_EQ (cli.OutputShiftBits.toString(), panel.OutputShiftBits.toString());
    EXPECT_EQ (cli.InputShiftBits.toString(), panel.InputShiftBits.toString());
    EXPECT_EQ (cli.OutputPhaseDelay.toString(), panel.OutputPhaseDelay.toString());
    EXPECT_EQ (cli.InputPhaseDelay.toString(), panel.InputPhaseDelay.toString());
    EXPECT_EQ (cli.CLOCK_SINK.toString(), panel.CLOCK_SINK.toString());
    EXPECT_EQ (cli.SCLK_POL.toString(), panel.SCLK_POL.toString());
    EXPECT_EQ (cli.BitsPerFrame.toString(), panel.BitsPerFrame.toString());
    EXPECT_EQ (cli.BitsPerWord.toString(), panel.BitsPerWord.toString());
    EXPECT_EQ (cli.LogicLevelToggle.toString(), panel.LogicLevelToggle.toString());
    EXPECT_EQ (cli.FsyncFormatRegister.toString(), panel.FsyncFormatRegister.toString());
    EXPECT_EQ (cli.WIDTH.toString(), panel.WIDTH.toString());
    EXPECT_EQ (cli.POSITION.toString(), panel.POSITION.toString());
    EXPECT_EQ (cli.HeadphoneModule.toString(), panel.HeadphoneModule.toString());
    EXPECT_EQ (cli.HeadphoneImpedanceSelect.toString(), panel.HeadphoneImpedanceSelect.toString());
    EXPECT_EQ (cli.VeltoQVMSession.toString(), panel.VeltoQVMSession.toString());
    EXPECT_EQ (cli.OutputGroups.toString(), panel.OutputGroups.toString());
    EXPECT_EQ (cli.OutputGroup.toString(), panel.OutputGroup.toString());
    EXPECT_EQ (cli.InputGroups.toString(), panel.InputGroups.toString());
    EXPECT_EQ (cli.InputGroup.toString(), panel.InputGroup.toString());
    EXPECT_EQ (cli.Expanded.toString(), panel.Expanded.toString());
    EXPECT_EQ (cli.QVMModel.toString(), panel.QVMModel.toString());
    EXPECT_EQ (cli.ClockSource.toString(), panel.ClockSource.toString());
    EXPECT_EQ (cli.ASIOBufferSize.toString(), panel.ASIOBufferSize.toString());
    EXPECT_EQ (cli.SampleRate.toString(), panel.SampleRate.toString());
    EXPECT_EQ (cli.WASAPIEnabled.toString(), panel.WASAPIEnabled.toString());
    EXPECT_EQ (cli.Inputs.toString(), panel.Inputs.toString());
    EXPECT_EQ (cli.Input.toString(), panel.Input.toString());
    EXPECT_EQ (cli.Outputs.toString(), panel.Outputs.toString());
    EXPECT_EQ (cli.Output.toString(), panel.Output.toString());
    EXPECT_EQ (cli.ConstantCurrent.toString(), panel.ConstantCurrent.toString());
    EXPECT_EQ (cli.MicGain.toString(), panel.MicGain.toString());
}
