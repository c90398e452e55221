// The main window, its menu, the status bar and the tray icon on emulated units: the
// title, the window state, the recent-session menu, the progress of module tasks and
// the tray's unit menu.
#include "ShellWindow.h"

#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/SessionDocumentActions.h"
#include "panel/modules/ComboModuleComponent.h"
#include "panel/ui/MainMenu.h"
#include "panel/ui/StatusBar.h"
#include "panel/ui/TrayIcon.h"

#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

using velto::test::menuTexts;
using velto::test::pumpPending;
using velto::test::pumpUntil;
using velto::test::ShellWindow;
using velto::test::texts;
using velto::test::Texts;

namespace
{

juce::PopupMenu fileMenu (Controller& controller)
{
    return controller.getCommander().getMainMenu()->getMenuForIndex (0, "File");
}

bool offersRecentSessions (Controller& controller)
{
    return menuTexts (fileMenu (controller)).joinIntoString ("|").contains ("Open recent session >");
}
} // namespace

//==============================================================================
// Without a unit: no unit panel, no recent sessions in the File menu, and a unit that
// goes leaves the window's title as it was.
TEST (MainWindow, WithoutAUnit)
{
    {
        ShellWindow shell (velto::test::noUnits);
        EXPECT_EQ (shell.window->getName(), "Velto Control Panel");
        EXPECT_EQ (shell.panel(), nullptr);
        EXPECT_FALSE (offersRecentSessions (shell.program()));
    }

    ShellWindow shell ({"default:slots=aa"});
    EXPECT_EQ (shell.window->getName(), "Velto QVM-A2");
    EXPECT_TRUE (offersRecentSessions (shell.program()));

    shell.emulator().unplug (1);
    ASSERT_TRUE (pumpUntil ([&shell]
                            { return shell.panel() == nullptr; }));
    EXPECT_EQ (shell.window->getName(), "Velto QVM-A2");
    EXPECT_FALSE (offersRecentSessions (shell.program()));
}

// The title: "Velto " and the model, a stored unit name in its place, and a session
// document's title with "*" while it has unsaved changes.
TEST (MainWindow, TitleFollowsUnitAndDocument)
{
    {
        ShellWindow named ({"default:name=Bench rig"});
        EXPECT_EQ (named.window->getName(), "Bench rig");
    }

    ShellWindow shell;
    EXPECT_EQ (shell.window->getName(), "Velto QVM-AC");

    velto::test::TempFolder folder;
    shell.controller.documentActions->fileToChoose = juce::File (juce::String (folder / "bench.qvmsession"));
    ASSERT_TRUE (shell.program().getCommander().perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::saveSessionAs)));
    ASSERT_TRUE (pumpUntil ([&shell]
                            { return shell.window->getName() == "bench - Velto QVM-AC"; }))
        << shell.window->getName();

    shell.program().getSession().setMicGain (shell.program().getSession().findInputChannel (0), 10.0f);
    EXPECT_TRUE (pumpUntil ([&shell]
                            { return shell.window->getName() == "bench* - Velto QVM-AC"; }))
        << shell.window->getName();

    // A file the unit cannot take (its load goes ahead once the changes are not to be
    // saved), and a change another program announces, leave the document and so the
    // title as they were.
    shell.controller.documentActions->answer = velto::test::ScriptedDocumentActions::Answer::discard;
    const juce::File refused (juce::String (folder / "refused.qvmsession"));
    ASSERT_TRUE (refused.replaceWithText (juce::File (juce::String (folder / "bench.qvmsession")).loadFileAsString().replace ("ClockSource=\"", "ClockSource=\"9")));
    shell.program().getCommander().openSessionFile (refused.getFullPathName());
    shell.program().getSession().actionListenerCallback ("Velto QVM control change");
    pumpPending();
    EXPECT_EQ (shell.window->getName(), "bench* - Velto QVM-AC");
}

// A load that does not go through is reported once, in the framework's box, which names
// the file and says why, and not again as a warning; the document is not adopted.
TEST (MainWindow, AFailedLoadIsReportedInOneBox)
{
    ShellWindow shell;
    velto::test::TempFolder folder;
    const juce::File bench (juce::String (folder / "bench.qvmsession")), refused (juce::String (folder / "refused.qvmsession"));
    auto& commander = shell.program().getCommander();
    shell.controller.documentActions->fileToChoose = bench;
    ASSERT_TRUE (commander.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::saveSessionAs)));
    ASSERT_TRUE (refused.replaceWithText (bench.loadFileAsString().replace ("ClockSource=\"", "ClockSource=\"9")));
    commander.setDocumentActions (SessionDocumentActions::createWithDialogs (shell.program().getTaskQueue()));

    const auto modalBoxes = []
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        int boxes = 0;

        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            boxes += dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)) != nullptr ? 1 : 0;

        return boxes;
    };

    struct Case
    {
        juce::String text, detail, picture;
        juce::File file;
        std::function<void()> prepare;
        juce::String title; // the unit took part of a file whose write failed on the way
    };

    const Case cases[] = {
        {"Invalid file format - unsupported clock source", "Invalid ClockSource: '91'", "refused", refused, [] {}, "bench - Velto QVM-AC"},
        {"Error setting CCP 1: Injected failure", {}, "unit-failure", bench, [&shell]
         { shell.emulator().injectFault ({0, 161, 131, 1, 2, 1}); },
         "bench* - Velto QVM-AC"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        // A warning box waits for the module read the refresh started; it would show now.
        ASSERT_TRUE (pumpUntil ([&shell]
                                { return !shell.program().getTaskQueue().hasCurrentTask(); }));
        c.prepare();
        commander.openSessionFile (c.file.getFullPathName());
        pumpPending();

        EXPECT_EQ (modalBoxes(), 1);
        ASSERT_TRUE (velto::test::boxSays (c.text));
        EXPECT_TRUE (c.detail.isEmpty() || velto::test::boxSays (c.text + "\n" + c.detail)) << "the refused value, on the line after the refusal";
        EXPECT_TRUE (velto::test::boxSays (c.file.getFullPathName()));
        velto::test::writeSnapshot (*velto::test::currentBox(), "session/failed-load-" + c.picture + ".png");
        EXPECT_TRUE (velto::test::answerShownBox ("OK"));
        pumpPending();
        EXPECT_EQ (shell.window->getName(), c.title);
    }
}

// A click on a module page is an unsaved change as a channel edit is: the title gets its
// "*". Open, a recent file and Exit then ask first with the program's own box; "Cancel"
// opens no chooser, loads nothing, sends nothing and ends nothing.
TEST (MainWindow, AModulePageEditIsAskedAboutBeforeOpenAndExit)
{
    ShellWindow shell;
    ASSERT_TRUE (shell.waitForModuleReads());
    auto& program = shell.program();
    auto& commander = program.getCommander();

    velto::test::TempFolder folder;
    const juce::File bench (juce::String (folder / "bench.qvmsession")), other (juce::String (folder / "other.qvmsession"));
    shell.controller.documentActions->fileToChoose = bench;
    ASSERT_TRUE (commander.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::saveSessionAs)));
    ASSERT_TRUE (bench.copyFileTo (other));
    ASSERT_TRUE (pumpUntil ([&shell]
                            { return shell.window->getName() == "bench - Velto QVM-AC"; }))
        << shell.window->getName();

    auto& tabs = shell.panel()->getTabs();
    tabs.setCurrentTabIndex (tabs.getTabNames().indexOf ("QVM-C"));
    auto* page = dynamic_cast<ComboModuleComponent*> (tabs.getCurrentContentComponent());
    ASSERT_NE (page, nullptr);
    velto::test::pumpMessages (100);
    velto::test::clickOn (page->getDCPowerPanel().dc5VToggle);
    ASSERT_TRUE (page->getDCPowerPanel().dc5VToggle.getToggleState());
    EXPECT_TRUE (pumpUntil ([&shell]
                            { return shell.window->getName() == "bench* - Velto QVM-AC"; }))
        << shell.window->getName();

    int choosersOpened = 0;
    commander.setDocumentActions (SessionDocumentActions::createWithDialogs (program.getTaskQueue(), [&choosersOpened] (const FileDialog::Options&, FileDialog::Callback onChosen)
                                                                             {
                                                                                 ++choosersOpened;
                                                                                 onChosen ({}); }));
    shell.emulator().clearRequestLog();

    const std::pair<const char*, std::function<void()>> commands[] = {
        {"open", [&commander]
         { commander.getCommandManager().invokeDirectly (CommandIds::openSession, false); }},
        {"recent", [&commander, &other]
         { commander.openSessionFile (other.getFullPathName()); }},
        {"exit", [&commander]
         { commander.getCommandManager().invokeDirectly (CommandIds::exit, false); }},
    };

    for (const auto& [name, invoke] : commands)
    {
        SCOPED_TRACE (name);
        invoke();
        ASSERT_TRUE (pumpUntil ([]
                                { return velto::test::boxSays ("Do you want to save the changes to \"bench\"?"); }));
        if (juce::String (name) == "open")
            velto::test::writeSnapshot (*velto::test::currentBox(), "session/open-asks-first.png");
        EXPECT_TRUE (velto::test::answerShownBox ("Cancel"));
        pumpPending();

        EXPECT_EQ (choosersOpened, 0);
        EXPECT_EQ (program.getSession().getDocument()->getFile().getFullPathName(), bench.getFullPathName());
        EXPECT_EQ (shell.window->getName(), "bench* - Velto QVM-AC");
        EXPECT_EQ (shell.controller.shell.count ("quit"), 0);
    }

    for (const auto& request : shell.emulator().requestLog())
        EXPECT_FALSE (request.isSet) << "entity " << request.entity << " selector " << request.selector;
}

// MainWindowState: the window comes back where it was closed; no state or an unusable
// one gives a centred 960 x 720 window.
TEST (MainWindow, StateRoundTripElseCentred)
{
    ShellWindow shell ({"default:slots=aa"});
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto expectCentredDefault = [&]
    {
        EXPECT_EQ (shell.window->getWidth(), MainWindow::defaultWidth);
        EXPECT_EQ (shell.window->getHeight(), MainWindow::defaultHeight);
        EXPECT_NEAR (shell.window->getBounds().getCentreX(), display.getCentreX(), 1);
        EXPECT_NEAR (shell.window->getBounds().getCentreY(), display.getCentreY(), 1);
    };
    expectCentredDefault();

    const juce::Rectangle<int> moved (40, 30, 700, 500);
    shell.window->setBounds (moved);
    pumpPending();
    shell.closeWindow();
    EXPECT_TRUE (shell.program().getSettingsTree()[ids.MainWindowState].toString().isNotEmpty());

    shell.openWindow();
    EXPECT_EQ (shell.window->getBounds(), moved);

    shell.closeWindow();
    shell.program().getSettingsTree().setProperty (ids.MainWindowState, "not a window state", nullptr);
    shell.openWindow();
    expectCentredDefault();
}

// The window cannot be made smaller than 400 x 150.
TEST (MainWindow, MinimumSize)
{
    ShellWindow shell ({"default:slots=aa"});
    shell.window->setBoundsConstrained ({50, 50, 100, 60});
    EXPECT_EQ (shell.window->getWidth(), 400);
    EXPECT_EQ (shell.window->getHeight(), 150);
}

// A recent file deleted on disk leaves the list when the File menu opens with a unit;
// without a unit the menu is built without it and the list stays as it is.
TEST (MainWindow, RecentFilesPrunedOnlyWithAUnit)
{
    velto::test::TempFolder folder;
    const juce::File kept (juce::String (folder / "kept.qvmsession")), gone (juce::String (folder / "gone.qvmsession"));
    ASSERT_TRUE (kept.replaceWithText ("x"));

    const auto storeRecent = [&] (juce::ValueTree settings)
    { settings.setProperty (ids.RecentFiles, kept.getFullPathName() + "\n" + gone.getFullPathName(), nullptr); };

    {
        ShellWindow shell (velto::test::noUnits, storeRecent);
        fileMenu (shell.program());
        EXPECT_EQ (shell.program().getCommander().getRecentFiles().getNumFiles(), 2);
    }

    ShellWindow shell ({"default:slots=aa"}, storeRecent);
    auto& menu = *shell.program().getCommander().getMainMenu();
    EXPECT_EQ (texts (menuTexts (menu.createRecentSessionsMenu())), Texts ({"kept.qvmsession", "-", "Clear menu"}));
    EXPECT_EQ (shell.program().getCommander().getRecentFiles().getNumFiles(), 1);
}

// The rendering engine follows HardwareRenderer only where the peer offers it: here
// the software one alone, so the setting changes nothing but itself.
TEST (MainWindow, RenderingEngineOnlyWhereOffered)
{
    const juce::StringArray softwareOnly{"Software Renderer"}, both{"Software Renderer", "Direct2D"};
    EXPECT_EQ (MainWindow::chooseRenderingEngine (true, softwareOnly), -1);
    EXPECT_EQ (MainWindow::chooseRenderingEngine (false, softwareOnly), 0);
    EXPECT_EQ (MainWindow::chooseRenderingEngine (true, both), 1);
    EXPECT_EQ (MainWindow::chooseRenderingEngine (false, both), 0);

    ShellWindow shell ({"default:slots=aa"});
    auto settings = shell.program().getSettingsTree();

    for (const auto hardware : {false, true, false})
    {
        settings.setProperty (ids.HardwareRenderer, hardware, nullptr);
        EXPECT_EQ (shell.window->getPeer()->getCurrentRenderingEngine(), 0);
        EXPECT_EQ ((bool) settings[ids.HardwareRenderer], hardware);
    }
}

// Gaining the focus starts a stopped heartbeat.
TEST (MainWindow, FocusStartsTheHeartbeat)
{
    ShellWindow shell ({"default:slots=aa"});
    auto& heartbeat = shell.program().getHeartbeat();
    heartbeat.stop();
    shell.window->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (heartbeat.isRunning());
}

//==============================================================================
// The boxes share the width in thirds, the last taking what is left; module titles
// get " module" unless they end so already.
TEST (StatusBar, BoxesAndTitles)
{
    velto::test::TestController controller ({"default:slots=a-"});
    StatusBar bar (*controller);

    struct Case
    {
        int width;
        std::vector<int> widths;
    };

    for (const auto& test : {Case{900, {300, 300, 300}}, Case{1000, {333, 333, 334}}})
    {
        bar.setSize (test.width, 25);
        const std::vector<int> widths{bar.getInterfaceModule().getWidth(), bar.getModuleBoxes()[0]->getWidth(), bar.getModuleBoxes()[1]->getWidth()};
        EXPECT_EQ (widths, test.widths) << test.width;
        EXPECT_EQ (bar.getModuleBoxes()[1]->getRight(), test.width);
    }

    EXPECT_EQ (bar.getInterfaceModule().text, "QVM-A1");
    EXPECT_EQ (bar.getModuleBoxes()[0]->text, "QVM-A module");
    EXPECT_EQ (bar.getModuleBoxes()[1]->text, "No module");
}

// A slot's box shows its progress bar exactly while the slot's Module tree says Running.
TEST (StatusBar, ProgressOnlyWhileRunning)
{
    velto::test::TestController controller ({"default:slots=aa"});
    StatusBar bar (*controller);
    auto slot1 = controller->getTaskQueue().getModuleState (1);
    auto& box = *bar.getModuleBoxes()[1];

    EXPECT_FALSE (box.progressBar.isVisible());
    slot1.setProperty ("Running", true, nullptr);
    slot1.setProperty ("Progress", 0.25, nullptr);
    EXPECT_TRUE (box.progressBar.isVisible());
    EXPECT_FALSE (bar.getModuleBoxes()[0]->progressBar.isVisible());
    EXPECT_EQ (box.progressBar.getProgressText(), "25%");

    slot1.setProperty ("Running", false, nullptr);
    EXPECT_FALSE (box.progressBar.isVisible());
}

//==============================================================================
// 16 pixels times the main display's scale over the global scale.
TEST (TrayIcon, IconSize)
{
    juce::Displays::Display display;
    display.scale = 1.5;
    EXPECT_EQ (TrayIcon::getIconSize (&display, 1.0f), 24);
    EXPECT_EQ (TrayIcon::getIconSize (&display, 1.5f), 16);
    EXPECT_EQ (TrayIcon::getIconSize (nullptr, 1.0f), 16);
}

// The unit menu: "Device not found" without units; with two, choosing the second selects
// it and shows the main window; nothing is ticked.
TEST (TrayIcon, UnitMenu)
{
    {
        velto::test::TestController controller (velto::test::noUnits);
        TrayIcon tray (*controller);
        EXPECT_EQ (texts (menuTexts (tray.createUnitMenu())), Texts ({"Device not found (disabled)", "-", "Exit"}));
    }

    velto::test::TestController controller ({"default:slots=aa", "ztq"});
    TrayIcon tray (*controller);
    const auto menu = tray.createUnitMenu();
    const auto texts = menuTexts (menu);
    ASSERT_EQ (texts.size(), 4);
    EXPECT_TRUE (texts[0].startsWith ("QVM-A2  ")) << texts[0];
    EXPECT_TRUE (texts[1].startsWith ("ZTQ  ")) << texts[1];
    EXPECT_EQ (texts[3], "Exit");
    EXPECT_EQ (controller->getUnitList().getSelectedIndex(), 0);

    juce::PopupMenu::MenuItemIterator items (menu);
    items.next();
    items.next();
    items.getItem().action();
    EXPECT_EQ (controller->getUnitList().getSelectedIndex(), 1);
    EXPECT_EQ (controller.shell.calls, std::vector<std::string> ({"show"}));
}
