#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The numbers of the program's 22 commands. Menus, buttons, the tray icon and the
    main window only invoke these numbers through the Commander's command manager;
    what each command does is decided by the Commander.
*/
namespace CommandIds
{
constexpr juce::CommandID newSession = 1;
constexpr juce::CommandID openSession = 2;
constexpr juce::CommandID saveSession = 3;
constexpr juce::CommandID saveSessionAs = 4;
constexpr juce::CommandID clearRecentFiles = 5;
constexpr juce::CommandID exit = 6;

/** Update module settings of slot 0; slot 1 is the next number. */
constexpr juce::CommandID updateModuleSettings = 7;
/** Update module firmware of slot 0; slot 1 is the next number. */
constexpr juce::CommandID updateModuleFirmware = 9;
constexpr juce::CommandID downloadFirmware = 11;
constexpr juce::CommandID revertFirmware = 12;

constexpr juce::CommandID bluetoothScan = 13;
constexpr juce::CommandID bluetoothPair = 14;
constexpr juce::CommandID bluetoothUnpair = 15;
constexpr juce::CommandID bluetoothConnectProfile = 16;
constexpr juce::CommandID bluetoothDisconnectAllProfiles = 17;
constexpr juce::CommandID bluetoothStartProfile = 18;
constexpr juce::CommandID bluetoothStopProfile = 19;

constexpr juce::CommandID showMainWindow = 20;
constexpr juce::CommandID closeMainWindow = 21;
constexpr juce::CommandID about = 22;

/** The first and last command number. */
constexpr juce::CommandID first = newSession;
constexpr juce::CommandID last = about;
} // namespace CommandIds
