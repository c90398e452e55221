#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class Controller;

//==============================================================================
/**
    The program's icon in the system tray, shown while the setting ShowTrayIcon is on,
    so the program can run without its main window.

    A click shows the main window ("Show main window"); a right click opens a menu of
    the connected units (choosing one selects it and shows the window; the selected
    one is not marked) and "Exit". Without a tray host (bare Xvfb) the icon is a small
    window of its own.

    Owned by the application. Message thread only.
*/
class TrayIcon : public juce::SystemTrayIconComponent
{
public:
    /** Installs the icon (the unit logo at 16 pixels times the main display's scale)
        and the tooltip "Velto Control Panel".
    */
    explicit TrayIcon (Controller& controller);

    /** The icon's side in pixels: 16 times the main display's scale over the desktop's
        global scale, rounded; 16 without a main display.
    */
    static int getIconSize (const juce::Displays::Display* mainDisplay, float globalScale);

    /** Right button: the unit menu; any other: "Show main window". */
    void mouseDown (const juce::MouseEvent& event) override;

    /** The menu of units and "Exit": one item per connected unit (its display name),
        or a disabled "Device not found"; then a separator and "Exit".
    */
    juce::PopupMenu createUnitMenu();

    /** Shows createUnitMenu() at the mouse position; the items' own actions run when chosen. */
    void showUnitMenu();

private:
    Controller& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrayIcon)
};
