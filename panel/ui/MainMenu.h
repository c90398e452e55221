#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class Controller;

//==============================================================================
/**
    The main window's menu bar: "File" with the session commands, the recent session
    files (while a unit is connected) and "Exit"; "Help" with "About Control Panel".

    Every item is a command of the Commander, whose command manager this menu watches,
    so the items follow the commands' names and enabled states. The Commander owns the
    menu and the recent list it shows.

    Message thread only.
*/
class MainMenu : public juce::MenuBarModel
{
public:
    /** A menu for the Controller's commands, showing the Commander's recent list. */
    MainMenu (Controller& controller, juce::RecentlyOpenedFilesList& recentFiles);

    /** "File" and "Help". */
    juce::StringArray getMenuBarNames() override;

    /** The menu of a top-level index; an empty menu for any other index. */
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    /** Nothing: each item is a command item or carries its own action. */
    void menuItemSelected (int, int) override {}

    /** "Open recent session": first drops, from the list itself, every entry that names
        nothing on disk; then, while a unit is selected, one item per file (its name)
        that opens it, and when the list is not empty a separator and "Clear menu".
    */
    juce::PopupMenu createRecentSessionsMenu();

private:
    Controller& controller;
    juce::RecentlyOpenedFilesList& recentFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenu)
};
