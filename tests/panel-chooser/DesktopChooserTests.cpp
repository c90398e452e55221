// The file choosers of the control panel on a desktop that has a chooser of its own (a
// stand-in for zenity, see DesktopChooserStandIn.h): each asks it with its title, file
// patterns and start folder or proposed name; the file it answers is the one saved or
// loaded, and a cancel changes nothing.
#include "DesktopChooserStandIn.h"

#include "panel/core/CommandIds.h"
#include "panel/core/SessionDocumentActions.h"
#include "panel/ui/FileChooserLauncher.h"
#include "panel/ui/FolderPropertyComponent.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using velto::test::pumpUntil;

namespace
{
velto::test::DesktopChooserStandIn& standIn()
{
    return *velto::test::DesktopChooserStandIn::instance;
}

/** Waits for the one call the stand-in gets: its working folder and arguments, one a line. */
juce::String waitForCall()
{
    juce::StringArray calls;
    pumpUntil ([&calls]
               {
                   calls.addArray (standIn().takeCalls());
                   return !calls.isEmpty(); });
    return calls.size() == 1 ? calls[0] : "(" + juce::String (calls.size()) + " calls)";
}

/** The line the stand-in writes for its working folder, where the chooser starts. */
juce::String startsIn (const juce::File& folder)
{
    return "cwd=" + folder.getFullPathName();
}
} // namespace

TEST (DesktopChooser, IsTheOneUsed)
{
    EXPECT_TRUE (FileChooserLauncher::usesDesktopChooser());
}

// Save As and Open ask with the document's titles and its unit's patterns, proposing
// "unnamed" in the documents folder and asking before an existing file is replaced;
// the answered file is written and read back; a cancel writes and loads nothing.
TEST (DesktopChooser, SaveAndOpenASessionFile)
{
    velto::test::TempFolder home;
    velto::test::ScopedEnvironmentVariable homeVariable ("HOME", home.getPath());
    const auto documents = juce::File (juce::String (home.getPath())).getChildFile ("Documents");
    documents.createDirectory();

    velto::test::TestController controller ({"default:slots=a-"});
    auto& document = *controller->getSession().getDocument();
    auto actions = SessionDocumentActions::createWithDialogs (controller->getTaskQueue());
    const auto chosen = documents.getChildFile ("bench.qvmsession");
    const juce::String patterns ("--file-filter=*.qvmsession *.QVM-A1");

    using Result = juce::FileBasedDocument::SaveResult;
    std::optional<Result> saved;
    const auto saveAs = [&]
    {
        saved.reset();
        actions->saveAsInteractive (document, [&saved] (Result r)
                                    { saved = r; });
        return waitForCall();
    };

    standIn().answerWith ({});
    EXPECT_EQ (saveAs(), startsIn (documents) + "\n--file-selection\n--confirm-overwrite\n--title=Save settings\n--save\n" + patterns + "\n--filename=unnamed.qvmsession");
    ASSERT_TRUE (pumpUntil ([&saved]
                            { return saved.has_value(); }));
    EXPECT_EQ (*saved, juce::FileBasedDocument::userCancelledSave);
    EXPECT_EQ (documents.getNumberOfChildFiles (juce::File::findFiles), 0);

    standIn().answerWith (chosen);
    saveAs();
    ASSERT_TRUE (pumpUntil ([&saved]
                            { return saved.has_value(); }));
    EXPECT_EQ (*saved, juce::FileBasedDocument::savedOk);
    EXPECT_EQ (document.getFile(), chosen);
    EXPECT_TRUE (chosen.loadFileAsString().contains ("QVMModel=\"QVM-A1\""));

    std::optional<juce::Result> loaded;
    const auto open = [&]
    {
        loaded.reset();
        actions->loadFromUserSpecifiedFile (document, [&loaded] (juce::Result r)
                                            { loaded = r; });
        return waitForCall();
    };

    // The last session file is proposed; answering it loads it.
    controller->getSession().setMicGain (controller->getSession().findInputChannel (0), 10.0f);
    EXPECT_EQ (open(), startsIn (documents) + "\n--file-selection\n--title=Load settings\n" + patterns + "\n--filename=bench.qvmsession");
    ASSERT_TRUE (pumpUntil ([&loaded]
                            { return loaded.has_value(); }));
    EXPECT_TRUE (loaded->wasOk()) << loaded->getErrorMessage();
    EXPECT_FALSE (document.hasChangedSinceSaved());

    standIn().answerWith ({});
    controller->getSession().setMicGain (controller->getSession().findInputChannel (0), 10.0f);
    open();
    ASSERT_TRUE (pumpUntil ([&loaded]
                            { return loaded.has_value(); }));
    EXPECT_TRUE (loaded->failed());
    EXPECT_TRUE (document.hasChangedSinceSaved());
    EXPECT_EQ (document.getFile(), chosen);
}

// The log folder's row asks for a folder, starting at the folder it shows, and takes
// the one answered; a cancel keeps the folder.
TEST (DesktopChooser, ChooseAFolder)
{
    velto::test::TempFolder folders;
    const juce::File shown (juce::String (folders / "logs")), other (juce::String (folders / "other logs"));
    shown.createDirectory();
    other.createDirectory();
    juce::Value setting (shown.getFullPathName());
    FolderPropertyComponent row (setting, "Log directory");

    const std::pair<juce::File, juce::File> cases[] = {{{}, shown}, {other, other}};

    for (const auto& [answer, expected] : cases)
    {
        standIn().answerWith (answer);
        row.browse();
        EXPECT_EQ (waitForCall(), startsIn (setting.toString()) + "\n--file-selection\n--title=Choose a folder...\n--directory\n--filename=" + juce::File (setting.toString()).getFileName());
        EXPECT_TRUE (pumpUntil ([&]
                                { return setting.toString() == expected.getFullPathName(); }))
            << setting.toString();
    }
}

// The firmware commands ask for an image file with their titles and "*.bin", starting
// where the last image was chosen, or in what is left of that folder; the answered file
// goes to the firmware job, a cancel starts nothing.
TEST (DesktopChooser, ChooseAFirmwareImage)
{
    velto::test::TempFolder folder;
    const juce::File images (juce::String (folder / "images"));
    const auto image = images.getChildFile ("qvm_4838.bin");
    images.createDirectory();
    image.replaceWithText ("image");

    velto::test::TestController controller ({"default"});
    auto& commander = controller->getCommander();
    commander.setFileChooser (FirmwareFileChooser::createDialog());
    controller->getSettingsTree().setProperty (getIdentifierTable().LastFolder, images.getFullPathName(), nullptr);
    const auto& jobs = controller.firmwareJobs->jobs;

    standIn().answerWith ({});
    commander.downloadFirmware();
    EXPECT_EQ (waitForCall(), startsIn (images) + "\n--file-selection\n--title=Please select the firmware image file\n--file-filter=*.bin\n--filename=images");
    EXPECT_TRUE (controller.waitUntilSettled());
    EXPECT_EQ (velto::test::currentBox(), nullptr);

    standIn().answerWith (image);
    commander.downloadFirmware();
    waitForCall();
    ASSERT_TRUE (velto::test::answerBox ("Please disconnect all outputs from this unit.", "Continue"));
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].path, image.getFullPathName());

    commander.updateModuleFirmware (1);
    EXPECT_EQ (waitForCall(), startsIn (images) + "\n--file-selection\n--title=Select module firmware image\n--file-filter=*.bin\n--filename=images");
    ASSERT_TRUE (pumpUntil ([&jobs]
                            { return jobs.size() == 2; }));
    EXPECT_EQ (jobs[1].kind, "module");
    EXPECT_EQ (jobs[1].slot, 1);
    EXPECT_EQ (jobs[1].path, image.getFullPathName());

    // A remembered folder that has gone since: the chooser starts in what is left of it.
    controller->getSettingsTree().setProperty (getIdentifierTable().LastFolder, images.getChildFile ("gone/deeper").getFullPathName(), nullptr);
    standIn().answerWith ({});
    commander.downloadFirmware();
    EXPECT_EQ (waitForCall(), startsIn (images) + "\n--file-selection\n--title=Please select the firmware image file\n--file-filter=*.bin\n--filename=images");
    EXPECT_TRUE (controller.waitUntilSettled());
    EXPECT_EQ (jobs.size(), 2u);
}
