/*
 * Builds the menu bar's menus on demand from the Commander's command manager and the recent-files
 * list. Each time the File menu is opened it is rebuilt, which prunes the recent list of files
 * that no longer exist and adds one item per remaining file that opens it through the Commander.
 */
#include "MainMenu.h"

#include "core/Controller.h"

MainMenu::MainMenu (Controller& owner, juce::RecentlyOpenedFilesList& recentFileList)
    : controller (owner),
      recentFiles (recentFileList)
{
}

juce::StringArray MainMenu::getMenuBarNames()
{
    return {"File", "Help"};
}

juce::PopupMenu MainMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    auto* commands = &controller.getCommander().getCommandManager();
    juce::PopupMenu menu;

    if (topLevelMenuIndex == 0)
    {
        menu.addCommandItem (commands, CommandIds::newSession);
        menu.addCommandItem (commands, CommandIds::openSession);

        // The recent submenu appears only while the controller has a unit with modules.
        if (controller.hasUnitWithModules())
            menu.addSubMenu ("Open recent session", createRecentSessionsMenu());

        menu.addCommandItem (commands, CommandIds::saveSession);
        menu.addCommandItem (commands, CommandIds::saveSessionAs);
        menu.addSeparator();
        menu.addCommandItem (commands, CommandIds::exit);
    }
    else if (topLevelMenuIndex == 1)
    {
        menu.addCommandItem (commands, CommandIds::about);
    }

    return menu;
}

juce::PopupMenu MainMenu::createRecentSessionsMenu()
{
    // This walks backwards because removing an entry shifts the later ones down: going forward
    // from 0 over a list where entries 0 and 1 are both missing would skip entry 1.
    for (int i = recentFiles.getNumFiles(); --i >= 0;)
        if (!recentFiles.getFile (i).exists())
            recentFiles.removeFile (recentFiles.getFile (i));

    juce::PopupMenu menu;

    if (controller.getSelectedUnit() != nullptr)
    {
        for (int i = 0; i < recentFiles.getNumFiles(); ++i)
        {
            const auto path = recentFiles.getFile (i).getFullPathName();
            // The item may run after this menu is gone, so the path is captured by value; the
            // commander is captured by reference.
            menu.addItem (recentFiles.getFile (i).getFileName(), [&commander = controller.getCommander(), path]
                          { commander.openSessionFile (path); });
        }
    }

    // "Clear menu" appears whenever the list has files, even with no unit selected.
    if (recentFiles.getNumFiles() > 0)
    {
        menu.addSeparator();
        menu.addCommandItem (&controller.getCommander().getCommandManager(), CommandIds::clearRecentFiles);
    }

    return menu;
}
