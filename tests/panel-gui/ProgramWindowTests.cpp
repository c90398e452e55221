// The Controller and the Commander with real boxes over the main window: the quit with
// boxes up, the Session's messages, the firmware and module commands, the window's
// close paths, the tray icon and the About dialog, with pictures of the windows.
#include "helpers/PanelIds.h"
#include "panel/core/TreeValues.h"
#include "panel/firmware/DFUBase.h"
#include "panel/ui/MainWindow.h"
#include "panel/ui/TrayIcon.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using velto::test::answerBox;
using velto::test::boxSays;
using velto::test::currentBox;
using velto::test::pumpPending;
using velto::test::pumpUntil;
using velto::test::TestController;

namespace
{

bool perform (Controller& controller, juce::CommandID command)
{
    return controller.getCommander().perform (juce::ApplicationCommandTarget::InvocationInfo (command));
}

/** True when no box is up, after whatever was posted has arrived. */
bool noBoxShown()
{
    pumpPending();
    return currentBox() == nullptr;
}

/** A Controller on emulated units with its main window, over which the queue's boxes show. */
struct ProgramWindow : ::testing::Test
{
    void start (const std::vector<std::string>& profiles = {"default"},
                std::function<void (juce::ValueTree)> storedSettings = {},
                std::function<void (const juce::File&)> settingsFileBeforeStart = {})
    {
        controller = std::make_unique<TestController> (profiles, nullptr, std::move (storedSettings), std::move (settingsFileBeforeStart));
        window = std::make_unique<MainWindow> (**controller);
        (*controller)->getTaskQueue().setAlertParent (window->getContentComponent());
        velto::test::pumpMessages (100);
    }

    ~ProgramWindow() override
    {
        if (controller != nullptr)
            (*controller)->getTaskQueue().cancelAll();

        pumpPending();
        window = nullptr;
        controller = nullptr;
    }

    Controller& program() { return **controller; }

    std::unique_ptr<TestController> controller;
    std::unique_ptr<MainWindow> window;
};
} // namespace

//==============================================================================
// Quitting with one box up and two waiting: the shown box answers 0, the first waiting
// one comes up and is dismissed with 0, the last is cancelled with 0; the settings are
// on disk and the quit message is posted.
TEST_F (ProgramWindow, QuitWithBoxesUp)
{
    start ({"default:slots=aa"});
    std::vector<juce::String> answers;
    auto record = [&answers] (const juce::String& box)
    {
        return [&answers, box] (int result)
        { answers.push_back (box + " " + juce::String (result)); };
    };

    auto& queue = program().getTaskQueue();
    queue.showMessageBox ("Shown", juce::MessageBoxIconType::InfoIcon, record ("shown"));
    queue.showOkCancelBox ("First waiting", "Yes", "No", record ("first"));
    queue.showMessageBox ("Last waiting", juce::MessageBoxIconType::WarningIcon, record ("last"));
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("Shown"); }));

    program().getSettingsTree().setProperty (ids.LastFolder, "/srv/firmware", nullptr);
    program().quit();
    pumpPending();

    EXPECT_EQ (answers, std::vector<juce::String> ({"shown 0", "last 0", "first 0"}));
    EXPECT_TRUE (noBoxShown());
    EXPECT_EQ (controller->shell.calls, std::vector<std::string> ({"quit"}));
    EXPECT_EQ (velto::test::readSavedSettings (controller->getSettingsFile())[ids.LastFolder].toString(), "/srv/firmware");
}

// Each new text of the Session's message becomes one warning box, in turn; the same text
// again and an empty text show nothing.
TEST_F (ProgramWindow, OneBoxPerSessionMessage)
{
    start();
    auto& message = program().getSession().getMessage();

    message = "Error setting MIC gain 1: Device not present";
    message = "Error setting MIC gain 1: Device not present";
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("MIC gain 1"); }));
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);

    message = "";
    message = "Error setting CCP 2: Device not present";
    ASSERT_TRUE (answerBox ("MIC gain 1", "Close"));
    ASSERT_TRUE (answerBox ("CCP 2", "Close"));
    EXPECT_TRUE (noBoxShown());
}

// What went wrong before the task queue existed (the settings file, the log folder) waits
// for it and then shows as a warning box, which moves into the main window once that is
// shown: where no window manager raises it, a box left on the desktop would sit behind the
// window and make it ignore every click.
TEST_F (ProgramWindow, StartUpWarningsShowInsideTheMainWindow)
{
    velto::test::TempFolder folder;
    const juce::File blocker (juce::String (folder / "file"));
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    struct Case
    {
        const char* picture;
        juce::String logFolder;                        // empty: logging stays off
        std::function<void (const juce::File&)> spoil; // the settings file
        std::function<juce::String (const juce::File&)> text;
    };

    const auto logFolderBox = [] (const juce::String& path)
    {
        return [path] (const juce::File&)
        { return "Unable to create log file directory " + path; };
    };

    const Case cases[] = {
        {"log-folder-cannot-be-made", blocker.getChildFile ("logs").getFullPathName(), {}, logFolderBox (blocker.getChildFile ("logs").getFullPathName())},
        {"log-folder-takes-no-file", "/proc", {}, logFolderBox ("/proc")},
        {"settings-file-a-pipe", {}, [] (const juce::File& file)
         { ASSERT_TRUE (file.deleteFile() && ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0); },
         [] (const juce::File& file)
         { return "The settings file " + file.getFullPathName() + " is unreadable (not a regular file). It was moved to"; }},
        {"settings-folder-a-file", {}, [] (const juce::File& file)
         { ASSERT_TRUE (file.getParentDirectory().deleteRecursively() && file.getParentDirectory().replaceWithText ("not a folder")); },
         [] (const juce::File& file)
         { return "Unable to save settings to " + file.getFullPathName() + ": " + file.getParentDirectory().getFullPathName() + " is a file, not a folder."; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        juce::File settingsFile;

        start (
            {"default:slots=aa"},
            [&c] (juce::ValueTree settings)
            {
                settings.setProperty (ids.DiagnosticLoggingEnabled, c.logFolder.isNotEmpty(), nullptr);
                settings.setProperty (ids.DiagnosticLoggingDirectory, c.logFolder, nullptr); },
            [&] (const juce::File& file)
            {
                settingsFile = file;
                if (c.spoil)
                    c.spoil (file); });

        ASSERT_TRUE (pumpUntil ([&]
                                { return boxSays (c.text (settingsFile)); }));
        EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_FALSE (currentBox()->isOnDesktop());
        EXPECT_TRUE (window->isParentOf (currentBox()));
        EXPECT_TRUE (velto::test::writeSnapshot (*window, "start-up/" + juce::String (c.picture) + ".png").existsAsFile());

        EXPECT_TRUE (answerBox (c.text (settingsFile), "Close"));
        EXPECT_TRUE (noBoxShown());
        program().getTaskQueue().cancelAll();
        pumpPending();
        window = nullptr;
        controller = nullptr;
    }
}

//==============================================================================
// Revert asks twice; only "Revert" and then "Continue" hand the job over, and its end is
// reported through the firmware prompts with the revert's completion text.
TEST_F (ProgramWindow, RevertAsksTwiceBeforeTheJob)
{
    start();
    const auto& jobs = controller->firmwareJobs->jobs;

    perform (program(), CommandIds::revertFirmware);
    ASSERT_TRUE (answerBox ("Revert this unit to the factory firmware?", "Don't revert"));
    EXPECT_TRUE (noBoxShown());

    perform (program(), CommandIds::revertFirmware);
    ASSERT_TRUE (answerBox ("Revert this unit to the factory firmware?", "Revert"));
    ASSERT_TRUE (answerBox ("Please disconnect all outputs from this unit.", "Stop"));
    EXPECT_TRUE (noBoxShown());
    EXPECT_TRUE (jobs.empty());

    perform (program(), CommandIds::revertFirmware);
    ASSERT_TRUE (answerBox ("Revert this unit to the factory firmware?", "Revert"));
    ASSERT_TRUE (answerBox ("Please disconnect all outputs from this unit.", "Continue"));
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].kind, "revert");

    velto::test::LogCapture log;
    jobs[0].completion ({});
    EXPECT_TRUE (log.contains ("QVMFirmware::firmwareDone Firmware reversion complete. result:''"));
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("Firmware reversion complete."); }));
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::InfoIcon);
}

// Download: the chosen file's folder is remembered (the next chooser starts there even
// once it is gone); "Stop" ends the flow, "Continue" hands the selected unit and the file
// over; the program's own firmware objects then check the file.
TEST_F (ProgramWindow, DownloadConfirmsThenHandsOver)
{
    start();
    velto::test::TempFolder folder;
    const juce::File images (juce::String (folder / "images")), image = images.getChildFile ("qvm_4838.bin");
    auto& chooser = *controller->fileChooser;
    const auto& jobs = controller->firmwareJobs->jobs;

    chooser.answer = image;
    perform (program(), CommandIds::downloadFirmware);
    EXPECT_EQ (chooser.requests.back().title, "Please select the firmware image file");
    EXPECT_EQ (program().getSettingsTree()[ids.LastFolder].toString(), images.getFullPathName());
    ASSERT_TRUE (answerBox ("Please disconnect all outputs from this unit.", "Stop"));
    EXPECT_TRUE (jobs.empty());

    perform (program(), CommandIds::downloadFirmware);
    EXPECT_EQ (chooser.requests.back().startLocation, images); // never made: not checked
    ASSERT_TRUE (answerBox ("Please disconnect all outputs from this unit.", "Continue"));
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].kind, "download");
    EXPECT_EQ (jobs[0].path, image.getFullPathName());
    EXPECT_EQ (jobs[0].unit, program().getSelectedUnit());

    chooser.answer = juce::File();
    perform (program(), CommandIds::downloadFirmware);
    EXPECT_TRUE (noBoxShown());

    program().getCommander().setFirmwareJobs (FirmwareJobs::createFor (program().getFirmware()));
    chooser.answer = image;
    perform (program(), CommandIds::downloadFirmware);
    ASSERT_TRUE (answerBox ("Please disconnect all outputs from this unit.", "Continue"));
    // The program's own firmware objects check the file first: its name says encrypted,
    // the unit is not locked.
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("Unlocked units can only be upgraded with unencrypted firmware."); }));
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
}

// "Update module settings" on a TDM module: a write that succeeds shows nothing; one that
// fails shows "TDM write error: " and the write's text.
TEST_F (ProgramWindow, TDMWriteReportsOnlyFailures)
{
    start ({"tdm"});
    auto* tdm = dynamic_cast<TDMSessionConfiguration*> (program().getSession().getModuleConfiguration (0).get());
    ASSERT_NE (tdm, nullptr);
    tdm->setPauses ({0, 10});
    ASSERT_TRUE (pumpUntil ([&]
                            { return tdm->getFirmwareVersion() != 0xFFFF && !program().getTaskQueue().hasCurrentTask(); }));
    ASSERT_TRUE (program().getCommander().isCommandEnabled (CommandIds::updateModuleSettings));

    EXPECT_TRUE (perform (program(), CommandIds::updateModuleSettings));
    ASSERT_TRUE (pumpUntil ([&]
                            { return !program().getTaskQueue().hasCurrentTask(); }));
    EXPECT_TRUE (noBoxShown());

    velto::emu::ControlFault fault;
    fault.entity = velto::emu::entityModules;
    fault.direction = 2;
    controller->emulator().injectFault (fault);
    EXPECT_TRUE (perform (program(), CommandIds::updateModuleSettings));
    EXPECT_TRUE (answerBox ("TDM write error: Error setting ", "Close"));
}

//==============================================================================
// The close button runs "Close main window" with the tray icon and "Exit" without it;
// Ctrl+W always runs "Close main window".
TEST_F (ProgramWindow, CloseButtonAndCtrlW)
{
    start ({"default:slots=aa"});
    auto& calls = controller->shell.calls;

    program().getSettingsTree().setProperty (ids.ShowTrayIcon, true, nullptr);
    window->closeButtonPressed();
    EXPECT_EQ (calls, std::vector<std::string> ({"close"}));

    EXPECT_TRUE (velto::test::pressKey (*window, juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (calls, std::vector<std::string> ({"close", "close"}));

    program().getSettingsTree().setProperty (ids.ShowTrayIcon, false, nullptr);
    window->closeButtonPressed();
    EXPECT_EQ (calls, std::vector<std::string> ({"close", "close", "quit"}));

    EXPECT_TRUE (velto::test::pressKey (*window, juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (calls.back(), "close");
}

// As in the program, closing deletes the window from inside its own close button and key
// handling; nothing of it is used afterwards (the sanitizer build would see it).
TEST_F (ProgramWindow, WindowDeletedByItsOwnClose)
{
    start ({"default:slots=aa"});
    program().getSettingsTree().setProperty (ids.ShowTrayIcon, true, nullptr);
    controller->shell.onClose = [this]
    { window = nullptr; };

    window->closeButtonPressed();
    EXPECT_EQ (window, nullptr);

    window = std::make_unique<MainWindow> (program());
    pumpPending();
    EXPECT_TRUE (velto::test::pressKey (*window, juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (window, nullptr);
    pumpPending();
}

// A click on the tray icon runs "Show main window".
TEST_F (ProgramWindow, TrayIconClickShowsTheWindow)
{
    start ({"default:slots=aa"});
    TrayIcon tray (program());
    pumpPending();

    velto::test::clickOn (tray);
    EXPECT_EQ (controller->shell.calls, std::vector<std::string> ({"show"}));
}

// "About Control Panel" opens a window titled "Velto" holding the 380 x 150 dialog.
TEST_F (ProgramWindow, AboutDialog)
{
    start ({"default:slots=aa"});
    perform (program(), CommandIds::about);

    juce::DialogWindow* about = nullptr;
    ASSERT_TRUE (pumpUntil ([&about]
                            {
                                about = dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
                                return about != nullptr && about->isShowing(); }));

    EXPECT_EQ (about->getName(), "Velto");
    auto* content = about->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 380);
    EXPECT_EQ (content->getHeight(), 150);
    EXPECT_TRUE (velto::test::writeSnapshot (*content, "program/about.png").existsAsFile());

    about->exitModalState (0);
    pumpPending();
}
