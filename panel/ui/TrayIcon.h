#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class Controller;

//==============================================================================
/**
    The program's icon in the system tray, shown while the setting ShowTrayIcon is on,
    so the program can run without its main window.

    A click shows the main window ("Show main window"); a right click opens a menu of
    the connected units (choosing one selects it and shows the window) and "Exit".
    Without a tray host (bare Xvfb) the icon is a small window of its own.

    Owned by the application. Message thread only.
*/
class TrayIcon : public juce::SystemTrayIconComponent
{
public:
    /** Installs the icon (the unit logo at 16 pixels times the display's scale). */
    explicit TrayIcon (Controller& controller);

    /** Right button: the unit menu; any other: "Show main window". */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Shows the menu of units and "Exit" at the mouse position. */
    void showUnitMenu();

private:
    Controller& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrayIcon)
};
