// The Commander's commands without a display: enabled states, keys, the recent list,
// the save-first paths of New, Open, Close and Exit, and the module firmware chooser. The
// paths that put up a box run under Xvfb (tests/panel-gui).
#include "helpers/PanelIds.h"
#include "panel/ui/MainMenu.h"

#include "helpers/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using velto::test::pumpUntil;
using velto::test::ScriptedDocumentActions;
using velto::test::TempFolder;
using velto::test::TestController;

namespace
{
using Answer = ScriptedDocumentActions::Answer;

bool isEnabled (Controller& controller, juce::CommandID command)
{
    juce::ApplicationCommandInfo info (command);
    controller.getCommander().getCommandInfo (command, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

/** The enabled commands among 1 to 22, runs of three or more as ranges: "1-6 11 12 20-22". */
std::string enabledCommands (Controller& controller)
{
    juce::StringArray ranges;

    for (auto id = CommandIds::first; id <= CommandIds::last; ++id)
    {
        if (!isEnabled (controller, id))
            continue;

        auto end = id;
        while (end < CommandIds::last && isEnabled (controller, end + 1))
            ++end;

        if (end - id < 2)
            end = id; // runs of three or more only
        else
            ranges.add (juce::String (id) + "-" + juce::String (end));

        if (end == id)
            ranges.add (juce::String (id));

        id = end;
    }

    return ranges.joinIntoString (" ").toStdString();
}

bool perform (Controller& controller, juce::CommandID command)
{
    return controller.getCommander().perform (juce::ApplicationCommandTarget::InvocationInfo (command));
}

juce::StringArray recentPaths (Controller& controller)
{
    juce::StringArray paths;
    auto& recent = controller.getCommander().getRecentFiles();

    for (int i = 0; i < recent.getNumFiles(); ++i)
        paths.add (recent.getFile (i).getFullPathName());

    return paths;
}

juce::String storedRecentFiles (Controller& controller)
{
    return controller.getSettingsTree()[ids.RecentFiles].toString();
}

/** A session of the default unit with a saved file and an unsaved change. */
struct SessionWithChanges
{
    explicit SessionWithChanges (TestController& controllerToUse) : controller (controllerToUse)
    {
        controller.documentActions->fileToChoose = file;
        EXPECT_TRUE (perform (*controller, CommandIds::saveSession));
        EXPECT_TRUE (file.existsAsFile());
        makeChange();
    }

    Session::Document& document() { return *controller->getSession().getDocument(); }

    void makeChange()
    {
        controller->getSession().setMicGain (controller->getSession().findInputChannel (0), 40.0f);
        EXPECT_TRUE (document().hasChangedSinceSaved());
    }

    TestController& controller;
    TempFolder folder;
    juce::File file{juce::String (folder / "bench.qvmsession")};
};
} // namespace

//==============================================================================
// When each command may run, by unit: none, the default unit, a Bluetooth module, a
// firmware below and at 0x50 (the option is hexadecimal), and a TDM module once its
// registers have been read.
TEST (Commander, EnabledStatesFollowTheUnit)
{
    struct Case
    {
        std::string profile;
        std::string enabled;
    };

    const Case cases[] = {
        {"", "5 6 20-22"},
        {"default", "1-6 11 12 20-22"},
        {"bluetooth", "1-6 11-22"},
        {"default:fw=4f", "1-6 20-22"},
        {"default:fw=50", "1-6 11 12 20-22"},
    };

    for (const auto& c : cases)
    {
        TestController controller (c.profile.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.profile});
        EXPECT_EQ (enabledCommands (*controller), c.enabled) << c.profile;
    }

    TestController tdm ({"tdm"});
    auto configuration = tdm->getSession().getModuleConfiguration (0);
    ASSERT_NE (dynamic_cast<TDMSessionConfiguration*> (configuration.get()), nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return configuration->getFirmwareVersion() != 0xFFFF; }));
    EXPECT_EQ (enabledCommands (*tdm), "1-7 11 12 20-22");
}

// The Commander follows the TDM configurations' register reads, and leaves their listener
// lists when it goes: a configuration that outlives the program calls nobody stale.
TEST (Commander, LeavesTheTDMConfigurationsItFollowed)
{
    TestController controller ({"tdm"});
    ModuleSessionConfiguration::Ptr tdm = controller->getSession().getModuleConfiguration (0);
    ASSERT_NE (tdm, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return tdm->getFirmwareVersion() != 0xFFFF && !controller->getTaskQueue().hasCurrentTask(); }));

    controller.shutDown();
    tdm->callListeners(); // with the Commander still listed: a call into a deleted object
}

// Names and keys as the menus and the key mappings see them through the command manager.
TEST (Commander, CommandsAreRegisteredWithTheirKeys)
{
    TestController controller ({"default"});
    auto& manager = controller->getCommander().getCommandManager();

    EXPECT_EQ (manager.getNumCommands(), 22);
    EXPECT_EQ (manager.getNameOfCommand (CommandIds::saveSessionAs), "Save session file as...");
    EXPECT_EQ (manager.getDescriptionOfCommand (CommandIds::revertFirmware), "Revert firmware to factory image");
    EXPECT_EQ (manager.getCommandForID (CommandIds::bluetoothStopProfile)->categoryName, "Bluetooth");

    auto* keys = manager.getKeyMappings();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('n', ctrl, 0)), CommandIds::newSession);
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('o', ctrl, 0)), CommandIds::openSession);
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('s', ctrl, 0)), CommandIds::saveSession);
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('w', ctrl, 0)), 0); // the main window's own key
}

// Without a unit "Show main window" shows nothing; the Bluetooth commands are never
// handled here, even when enabled; an unknown number is not handled.
TEST (Commander, CommandsThatDoNothing)
{
    TestController withoutUnit (velto::test::noUnits);
    EXPECT_TRUE (perform (*withoutUnit, CommandIds::showMainWindow));
    EXPECT_TRUE (withoutUnit.shell.calls.empty());

    TestController bluetooth ({"bluetooth"});
    for (auto id = CommandIds::bluetoothScan; id <= CommandIds::bluetoothStopProfile; ++id)
    {
        ASSERT_TRUE (isEnabled (*bluetooth, id));
        EXPECT_FALSE (perform (*bluetooth, id)) << id;
    }
    EXPECT_FALSE (perform (*bluetooth, 23));
    EXPECT_TRUE (bluetooth.shell.calls.empty());

    EXPECT_TRUE (perform (*bluetooth, CommandIds::showMainWindow));
    EXPECT_EQ (bluetooth.shell.calls, std::vector<std::string> ({"show"}));
}

//==============================================================================
// The stored list is read at start-up: blank lines and lines that are no full path are
// dropped, duplicates kept once, and at most the ten most recent stay.
TEST (Commander, RecentListIsLoadedFromTheSettings)
{
    juce::StringArray stored;
    for (int i = 0; i < 12; ++i)
        stored.add ("/lab/session" + juce::String (i) + ".qvmsession");
    stored.insert (2, "");
    stored.insert (3, "relative/path.qvmsession");
    stored.insert (4, "/lab/session0.qvmsession");

    TestController controller ({"default"}, [&stored] (Controller& c)
                               { c.getSettingsTree().setProperty (ids.RecentFiles, stored.joinIntoString ("\n"), nullptr); });

    const auto paths = recentPaths (*controller);
    ASSERT_EQ (paths.size(), 10);
    EXPECT_EQ (paths[0], "/lab/session0.qvmsession");
    EXPECT_EQ (paths[1], "/lab/session1.qvmsession");
    EXPECT_EQ (paths[9], "/lab/session9.qvmsession");
}

// Saving the same file twice keeps one entry at the head; an eleventh file pushes the
// oldest out; every change reaches the setting.
TEST (Commander, SavesKeepTheRecentList)
{
    TestController controller ({"default"});
    TempFolder folder;
    const juce::File first (juce::String (folder / "first.qvmsession"));
    controller.documentActions->fileToChoose = first;

    EXPECT_TRUE (perform (*controller, CommandIds::saveSession));
    EXPECT_TRUE (perform (*controller, CommandIds::saveSession));
    EXPECT_EQ (recentPaths (*controller), juce::StringArray (first.getFullPathName()));
    EXPECT_EQ (storedRecentFiles (*controller), first.getFullPathName());

    for (int i = 1; i <= 10; ++i)
    {
        controller.documentActions->fileToChoose = juce::File (juce::String (folder / ("more" + std::to_string (i) + ".qvmsession")));
        EXPECT_TRUE (perform (*controller, CommandIds::saveSessionAs));
    }

    const auto paths = recentPaths (*controller);
    ASSERT_EQ (paths.size(), 10);
    EXPECT_TRUE (paths[0].endsWith ("more10.qvmsession"));
    EXPECT_FALSE (paths.contains (first.getFullPathName()));
    EXPECT_EQ (storedRecentFiles (*controller), paths.joinIntoString ("\n"));
}

// A recent file deleted meanwhile leaves the list and the setting when opened; one that
// loads goes to the head.
TEST (Commander, OpeningARecentFile)
{
    TestController controller ({"default"});
    TempFolder folder;
    const juce::File kept (juce::String (folder / "kept.qvmsession")), deleted (juce::String (folder / "deleted.qvmsession"));

    for (const auto& file : {kept, deleted})
    {
        controller.documentActions->fileToChoose = file;
        ASSERT_TRUE (perform (*controller, CommandIds::saveSessionAs));
    }
    ASSERT_TRUE (deleted.deleteFile());

    controller->getCommander().openSessionFile (deleted.getFullPathName());
    EXPECT_EQ (recentPaths (*controller), juce::StringArray (kept.getFullPathName()));
    EXPECT_EQ (storedRecentFiles (*controller), kept.getFullPathName());

    controller->getCommander().openSessionFile (kept.getFullPathName());
    EXPECT_EQ (controller->getSession().getDocument()->getFile(), kept);
    EXPECT_EQ (recentPaths (*controller), juce::StringArray (kept.getFullPathName()));
}

// "Clear menu" empties the list; the setting follows when the program ends.
TEST (Commander, ClearedListIsStoredAtTheEnd)
{
    TestController controller ({"default"}, [] (Controller& c)
                               { c.getSettingsTree().setProperty (ids.RecentFiles, "/lab/a.qvmsession\n/lab/b.qvmsession", nullptr); });
    ASSERT_EQ (recentPaths (*controller).size(), 2);

    EXPECT_TRUE (perform (*controller, CommandIds::clearRecentFiles));
    EXPECT_TRUE (recentPaths (*controller).isEmpty());

    controller.shutDown();
    const auto saved = velto::test::readSavedSettings (controller.getSettingsFile());
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (saved[ids.RecentFiles].toString(), "");
}

// The File menu holds the session commands, the recent files only while a unit is
// connected, and Exit; the Help menu holds About.
TEST (Commander, MainMenuItems)
{
    auto itemTexts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            texts.add (items.getItem().isSeparator ? "-" : items.getItem().text);
        return texts.joinIntoString ("|");
    };

    TestController withUnit ({"default"});
    auto* menu = withUnit->getCommander().getMainMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getMenuBarNames(), juce::StringArray ({"File", "Help"}));
    EXPECT_EQ (itemTexts (menu->getMenuForIndex (0, "File")),
               "New session|Open a session file|Open recent session|Save session file|Save session file as...|-|Exit");
    EXPECT_EQ (itemTexts (menu->getMenuForIndex (1, "Help")), "About Control Panel");
    EXPECT_EQ (itemTexts (menu->getMenuForIndex (2, "")), "");

    TestController withoutUnit (velto::test::noUnits);
    EXPECT_EQ (itemTexts (withoutUnit->getCommander().getMainMenu()->getMenuForIndex (0, "File")),
               "New session|Open a session file|Save session file|Save session file as...|-|Exit");
}

// The recent submenu prunes files that are gone from the list itself.
TEST (Commander, RecentMenuDropsFilesThatAreGone)
{
    TempFolder folder;
    const juce::File present (juce::String (folder / "present.qvmsession"));
    ASSERT_TRUE (present.replaceWithText ("x"));

    TestController controller ({"default"}, [&] (Controller& c)
                               { c.getSettingsTree().setProperty (ids.RecentFiles, present.getFullPathName() + "\n/lab/gone.qvmsession", nullptr); });

    const auto menu = controller->getCommander().getMainMenu()->createRecentSessionsMenu();
    EXPECT_EQ (recentPaths (*controller), juce::StringArray (present.getFullPathName()));
    EXPECT_EQ (menu.getNumItems(), 2); // the file and "Clear menu" (separators do not count)
}

//==============================================================================
// Exit with unsaved changes: cancelling keeps the program; choosing not to save quits
// and still puts the file at the head of the recent list; saving saves, then quits.
TEST (Commander, ExitOffersToSaveFirst)
{
    for (const auto answer : {Answer::cancel, Answer::discard, Answer::save})
    {
        TestController controller ({"default"});
        SessionWithChanges session (controller);
        controller->getCommander().getRecentFiles().clear();
        controller.documentActions->answer = answer;

        EXPECT_TRUE (perform (*controller, CommandIds::exit));

        const bool quits = answer != Answer::cancel;
        EXPECT_EQ (controller.shell.count ("quit"), quits ? 1 : 0);
        EXPECT_EQ (recentPaths (*controller).contains (session.file.getFullPathName()), quits);
        EXPECT_EQ (session.document().hasChangedSinceSaved(), answer != Answer::save);
    }
}

// Open and a recent file load over the unit's settings: with unsaved changes they first
// ask as Exit does. Cancel keeps the document, its changes and the unit (nothing is
// sent, no chooser opens); not saving loads the other file; saving writes the changes
// to the document's file, then loads.
TEST (Commander, OpenAndRecentFilesOfferToSaveFirst)
{
    struct Case
    {
        const char* name;
        bool fromRecentList;
        Answer answer;
    };

    const Case cases[] = {
        {"open, cancel", false, Answer::cancel},
        {"open, discard", false, Answer::discard},
        {"open, save", false, Answer::save},
        {"recent, cancel", true, Answer::cancel},
        {"recent, discard", true, Answer::discard},
        {"recent, save", true, Answer::save},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestController controller ({"default"});
        SessionWithChanges session (controller);
        const auto other = session.file.getSiblingFile ("other.qvmsession"); // as saved: gain 1
        ASSERT_TRUE (session.file.copyFileTo (other));
        controller.documentActions->answer = c.answer;
        controller.documentActions->fileToChoose = c.fromRecentList ? juce::File() : other;
        controller.emulator().clearRequestLog();

        if (c.fromRecentList)
            controller->getCommander().openSessionFile (other.getFullPathName());
        else
            EXPECT_TRUE (perform (*controller, CommandIds::openSession));

        auto& sessionModel = controller->getSession();
        const auto gain = sessionModel.getMicGain (sessionModel.findInputChannel (0));
        const auto unitSent = [&controller]
        {
            const auto log = controller.emulator().requestLog();
            return std::any_of (log.begin(), log.end(), [] (const auto& request)
                                { return request.isSet; });
        };

        EXPECT_EQ (controller.documentActions->prompts, 1);

        if (c.answer == Answer::cancel)
        {
            EXPECT_EQ (session.document().getFile().getFullPathName(), session.file.getFullPathName());
            EXPECT_TRUE (session.document().hasChangedSinceSaved());
            EXPECT_EQ (gain, 40.0f);
            EXPECT_FALSE (unitSent());
        }
        else
        {
            EXPECT_EQ (session.document().getFile().getFullPathName(), other.getFullPathName());
            EXPECT_FALSE (session.document().hasChangedSinceSaved());
            EXPECT_EQ (gain, 1.0f);
            EXPECT_TRUE (unitSent());
        }

        EXPECT_EQ (session.file.loadFileAsString().contains ("MicGain=\"40.0\""), c.answer == Answer::save);
    }
}

// A save that fails is no save: Exit, Close and New all stop, so nothing the user
// changed is lost and the program keeps running.
TEST (Commander, FailedSaveStopsExitCloseAndNew)
{
    TestController controller ({"default"});
    SessionWithChanges session (controller);
    const auto gone = session.file.getSiblingFile ("gone").getChildFile ("bench.qvmsession");
    session.document().setFile (gone);
    session.document().setChangedFlag (true);
    controller.documentActions->answer = Answer::save;

    for (const auto command : {CommandIds::exit, CommandIds::closeMainWindow, CommandIds::newSession})
        EXPECT_TRUE (perform (*controller, command));

    EXPECT_EQ (controller.documentActions->prompts, 3);
    EXPECT_TRUE (controller.shell.calls.empty());
    EXPECT_EQ (session.document().getFile(), gone); // a new session would forget it
    EXPECT_EQ (controller->getSession().getMicGain (controller->getSession().findInputChannel (0)), 40.0f);
}

// New session goes on after a save, a choice not to save, or with nothing to save; a
// cancel keeps the session.
TEST (Commander, NewSessionAfterTheDocumentIsDealtWith)
{
    struct Case
    {
        Answer answer;
        bool changed;
        bool resets;
    };

    for (const auto& c : {Case{Answer::cancel, true, false}, Case{Answer::discard, true, true}, Case{Answer::save, true, true}, Case{Answer::cancel, false, true}})
    {
        TestController controller ({"default"});
        SessionWithChanges session (controller);
        if (!c.changed)
            session.document().setChangedFlag (false);
        controller.documentActions->answer = c.answer;

        EXPECT_TRUE (perform (*controller, CommandIds::newSession));
        EXPECT_EQ (session.document().getFile() == juce::File(), c.resets);
    }
}

// Without a file the document has no title: Exit and Close go straight on, unasked.
TEST (Commander, UntitledDocumentIsNotOffered)
{
    TestController controller ({"default"});
    controller->getSession().setMicGain (controller->getSession().findInputChannel (0), 40.0f);

    EXPECT_TRUE (perform (*controller, CommandIds::closeMainWindow));
    EXPECT_TRUE (perform (*controller, CommandIds::exit));
    EXPECT_EQ (controller.documentActions->prompts, 0);
    EXPECT_EQ (controller.shell.calls, std::vector<std::string> ({"close", "quit"}));
}

//==============================================================================
// The module firmware command: the chooser starts in the last firmware folder while it
// exists, else in the home folder; the chosen file's folder is remembered, the heartbeat
// stops, and the job names the selected unit, the slot and the file. A cancelled chooser
// does nothing.
TEST (Commander, ModuleFirmwareChooser)
{
    TestController controller ({"default"});
    auto& chooser = *controller.fileChooser;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    TempFolder folder;
    const juce::File images (juce::String (folder / "images")), image = images.getChildFile ("combo.bin");
    ASSERT_TRUE (images.createDirectory());

    chooser.answer = image;
    EXPECT_TRUE (perform (*controller, CommandIds::updateModuleFirmware + 1));
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Select module firmware image");
    EXPECT_EQ (chooser.requests[0].startLocation, home);
    EXPECT_EQ (chooser.requests[0].patterns, "*.bin");
    EXPECT_EQ (controller->getSettingsTree()[ids.LastFolder].toString(), images.getFullPathName());
    EXPECT_FALSE (controller->getHeartbeat().isRunning());

    const auto& jobs = controller.firmwareJobs->jobs;
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].kind, "module");
    EXPECT_EQ (jobs[0].slot, 1);
    EXPECT_EQ (jobs[0].path, image.getFullPathName());
    EXPECT_EQ (jobs[0].unit, controller->getSelectedUnit());

    chooser.answer = juce::File();
    controller->getHeartbeat().start();
    EXPECT_TRUE (perform (*controller, CommandIds::updateModuleFirmware));
    EXPECT_EQ (chooser.requests.back().startLocation, images);
    EXPECT_EQ (jobs.size(), 1u);
    EXPECT_TRUE (controller->getHeartbeat().isRunning());

    ASSERT_TRUE (images.deleteRecursively());
    EXPECT_TRUE (perform (*controller, CommandIds::updateModuleFirmware));
    EXPECT_EQ (chooser.requests.back().startLocation, home);
}
