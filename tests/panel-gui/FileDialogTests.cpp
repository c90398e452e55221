// The program's file and folder dialogs on the display, used as a user would (an entry
// highlighted in the list, a name typed into the file box, then a click on the button),
// and the session document's operations that ask through them.
#include "ShellWindow.h"

#include "panel/core/CommandIds.h"
#include "panel/core/SessionDocumentActions.h"
#include "panel/core/ThreadedModalDialogTask.h"
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/FileDialog.h"
#include "panel/ui/FolderPropertyComponent.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using velto::test::currentBox;
using velto::test::pumpPending;
using velto::test::pumpUntil;

namespace
{
/** The first component of type T below parent, depth first, that passes the check. */
template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& check = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && (!check || check (*found)))
            return found;

        if (auto* below = findChild<T> (*child, check))
            return below;
    }

    return nullptr;
}

juce::File makeFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<VeltoQVMSession/>");
    return file;
}

/** A dialog on the display whose answer the test waits for. */
struct ShownDialog
{
    explicit ShownDialog (const FileDialog::Options& options) : dialog (options)
    {
        dialog.show ([this] (const juce::File& chosen)
                     { answer = chosen; });
    }

    /** Runs the message loop until the browser lists the file (its folder is read on a thread). */
    bool waitUntilListed (const juce::File& file)
    {
        return pumpUntil ([this, file]
                          {
                              dialog.getBrowser().getDisplayComponent()->setSelectedFile (file);
                              return dialog.getBrowser().getHighlightedFile() == file; });
    }

    /** Types a text into the file box, as a user replacing what it shows. */
    void type (const juce::String& text)
    {
        auto* box = findChild<juce::TextEditor> (dialog.getBrowser());
        ASSERT_NE (box, nullptr);
        box->grabKeyboardFocus();
        box->setText (text, true);
        velto::test::pumpMessages (50);
    }

    /** Clicks the dialog's button with this text and waits for the answer: the chosen
        full path, "" for a cancel, or a note when no answer came.
    */
    juce::String click (const juce::String& buttonText)
    {
        auto* button = findChild<juce::TextButton> (dialog.getDialogBox(), [&] (juce::TextButton& b)
                                                    { return b.getButtonText() == buttonText; });

        if (button == nullptr)
            return "(no button " + buttonText + ")";

        velto::test::clickOn (*button);
        pumpUntil ([this]
                   { return answer.has_value(); });
        return answer.has_value() ? answer->getFullPathName() : juce::String ("(no answer)");
    }

    FileDialog dialog;
    std::optional<juce::File> answer;
};

/** Stands in for the file dialogs of the document operations: records what each was
    asked to show and answers with a chosen file (none: cancelled).
*/
struct RecordedDialogs
{
    SessionDocumentActions::ChooseFile chooser()
    {
        return [this] (const FileDialog::Options& options, FileDialog::Callback onChosen)
        {
            asked.push_back (options);
            onChosen (answer);
        };
    }

    std::vector<FileDialog::Options> asked;
    juce::File answer;
};

/** A box's message (its description is the title, ". " and the message). */
juce::String shownBoxMessage()
{
    pumpUntil ([]
               { return currentBox() != nullptr; },
               2000);
    return currentBox() != nullptr ? currentBox()->getDescription().fromFirstOccurrenceOf (". ", false, false) : juce::String();
}
} // namespace

//==============================================================================
// What the user typed into the file box is chosen, though an earlier entry is still
// highlighted in the list; an entry clicked last, with nothing typed since, is chosen too.
TEST (FileDialog, TypedNameWinsOverTheHighlightedEntry)
{
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    velto::test::TempFolder folder;
    const juce::File listed (juce::String (folder / "listed")), elsewhere (juce::String (folder / "elsewhere"));
    const auto first = makeFile (listed.getChildFile ("first.qvmsession"));
    const auto second = makeFile (listed.getChildFile ("second.qvmsession"));
    const auto other = makeFile (elsewhere.getChildFile ("other.qvmsession"));
    const auto inner = listed.getChildFile ("inner");
    inner.createDirectory();

    struct Case
    {
        FileDialog::Purpose purpose;
        juce::File highlighted;
        juce::String typed; ///< nothing typed when empty
        juce::String button;
        juce::File expected;
    };

    const Case cases[] = {
        {FileDialog::Purpose::openFile, first, other.getFullPathName(), "Open", other},
        {FileDialog::Purpose::openFile, first, "second.qvmsession", "Open", second},
        {FileDialog::Purpose::openFile, first, {}, "Open", first},
        {FileDialog::Purpose::saveFile, first, elsewhere.getChildFile ("new.qvmsession").getFullPathName(), "Save", elsewhere.getChildFile ("new.qvmsession")},
        {FileDialog::Purpose::chooseFolder, inner, elsewhere.getFullPathName(), "Open", elsewhere},
    };

    for (const auto& c : cases)
    {
        ShownDialog shown ({c.purpose, "Choose", listed, "*.qvmsession", false});
        ASSERT_TRUE (shown.waitUntilListed (c.highlighted)) << c.typed;

        if (c.typed.isNotEmpty())
            shown.type (c.typed);

        EXPECT_EQ (shown.click (c.button), c.expected.getFullPathName()) << c.typed;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
// Save As proposes "unnamed" in a folder that exists: beside the last session file while
// its folder is there, else in the documents folder when there is one, else at home.
// The open dialog starts at the last session file and offers the unit's session files.
TEST (SessionDocumentDialogs, DialogsStartInAFolderThatExists)
{
    velto::test::TempFolder home;
    velto::test::ScopedEnvironmentVariable homeVariable ("HOME", home.getPath());
    velto::test::TestController controller ({"default:slots=a-"});
    auto& document = *controller->getSession().getDocument();
    RecordedDialogs dialogs;
    auto actions = SessionDocumentActions::createWithDialogs (controller->getTaskQueue(), dialogs.chooser());

    const juce::File homeFolder (juce::String (home.getPath()));
    const auto documents = homeFolder.getChildFile ("Documents"), sessions = homeFolder.getChildFile ("sessions");

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        juce::File folder;
    };

    const Case cases[] = {
        {"fresh home", [] {}, homeFolder},
        {"documents folder", [&]
         { documents.createDirectory(); },
         documents},
        {"last session file", [&]
         {
             sessions.createDirectory();
             document.setLastDocumentOpened (sessions.getChildFile ("bench.qvmsession"));
         },
         sessions},
        {"folder of the last session file gone", [&]
         { sessions.deleteRecursively(); },
         documents},
    };

    for (const auto& c : cases)
    {
        c.arrange();
        actions->saveAsInteractive (document, [] (SessionDocumentActions::SaveResult) {});
        ASSERT_FALSE (dialogs.asked.empty());
        const auto asked = dialogs.asked.back();

        EXPECT_EQ (asked.purpose, FileDialog::Purpose::saveFile);
        EXPECT_EQ (asked.title, "Save settings");
        EXPECT_TRUE (asked.warnAboutOverwriting);
        EXPECT_EQ (asked.start.getFullPathName(), c.folder.getChildFile ("unnamed.qvmsession").getFullPathName()) << c.name;
        EXPECT_TRUE (asked.start.getParentDirectory().isDirectory()) << c.name;
    }

    const auto last = makeFile (sessions.getChildFile ("bench.qvmsession"));
    actions->loadFromUserSpecifiedFile (document, [] (juce::Result) {});
    const auto asked = dialogs.asked.back();
    EXPECT_EQ (asked.purpose, FileDialog::Purpose::openFile);
    EXPECT_EQ (asked.title, "Load settings");
    EXPECT_EQ (asked.start, last);
    EXPECT_EQ (asked.patterns, "*.qvmsession;*.QVM-A1");
}

// What Save As does with the chosen file: a failed write says which file it could not
// write (the document, without a file yet, has no name to quote); a name without an
// extension gets the document's, and then asks before it replaces a file.
TEST (SessionDocumentDialogs, SaveAsWritesTheChosenFileOrSaysWhichFileFailed)
{
    velto::test::TestController controller ({"default:slots=a-"});
    auto& document = *controller->getSession().getDocument();
    RecordedDialogs dialogs;
    auto actions = SessionDocumentActions::createWithDialogs (controller->getTaskQueue(), dialogs.chooser());
    velto::test::TempFolder folder;
    const juce::File sessions (juce::String (folder.getPath()));
    const auto taken = makeFile (sessions.getChildFile ("taken.qvmsession"));
    const auto missing = sessions.getChildFile ("missing/new.qvmsession");

    using Result = juce::FileBasedDocument::SaveResult;

    struct Case
    {
        juce::File chosen;
        juce::String overwriteAnswer; ///< the button pressed in the question; none asked when empty
        Result result;
        juce::File written;   ///< the file that holds the session afterwards, if any
        juce::String warning; ///< the warning box shown, if any
    };

    const Case cases[] = {
        {missing, {}, juce::FileBasedDocument::failedToWriteToFile, {}, "Unable to save '" + missing.getFullPathName() + "'"},
        {sessions.getChildFile ("bench.qvmsession"), {}, juce::FileBasedDocument::savedOk, sessions.getChildFile ("bench.qvmsession"), {}},
        {sessions.getChildFile ("plain"), {}, juce::FileBasedDocument::savedOk, sessions.getChildFile ("plain.qvmsession"), {}},
        {sessions.getChildFile ("taken"), "Cancel", juce::FileBasedDocument::userCancelledSave, {}, {}},
        {sessions.getChildFile ("taken"), "Overwrite", juce::FileBasedDocument::savedOk, taken, {}},
        {{}, {}, juce::FileBasedDocument::userCancelledSave, {}, {}},
    };

    for (const auto& c : cases)
    {
        std::optional<Result> result;
        dialogs.answer = c.chosen;
        actions->saveAsInteractive (document, [&result] (Result r)
                                    { result = r; });

        if (c.overwriteAnswer.isNotEmpty())
        {
            ASSERT_EQ (shownBoxMessage(), "There's already a file called: " + taken.getFullPathName() + "\n\nAre you sure you want to overwrite it?");
            ASSERT_TRUE (velto::test::answerShownBox (c.overwriteAnswer));
        }

        pumpUntil ([&result]
                   { return result.has_value(); });
        EXPECT_EQ (result, std::optional<Result> (c.result)) << c.chosen.getFullPathName();

        if (c.written != juce::File())
        {
            EXPECT_EQ (document.getFile(), c.written);
            EXPECT_TRUE (c.written.loadFileAsString().contains ("QVMModel=")) << c.written.getFullPathName();
        }

        if (c.warning.isNotEmpty())
        {
            EXPECT_EQ (shownBoxMessage(), c.warning);
            velto::test::answerShownBox ("Close");
        }

        EXPECT_EQ (currentBox(), nullptr) << c.chosen.getFullPathName();
    }
}

// Before the program ends or starts anew: a document with unsaved changes is offered
// for saving under its own name; "Save" writes its file, the other answers write nothing.
TEST (SessionDocumentDialogs, UnsavedChangesAreOfferedForSaving)
{
    velto::test::TestController controller ({"default:slots=a-"});
    auto& document = *controller->getSession().getDocument();
    RecordedDialogs dialogs;
    auto actions = SessionDocumentActions::createWithDialogs (controller->getTaskQueue(), dialogs.chooser());
    velto::test::TempFolder folder;
    const auto file = makeFile (juce::File (juce::String (folder / "bench.qvmsession")));
    document.setFile (file);

    using Result = juce::FileBasedDocument::SaveResult;

    const std::tuple<bool, juce::String, Result, bool> cases[] = {
        {false, {}, juce::FileBasedDocument::savedOk, false},
        {true, "Cancel", juce::FileBasedDocument::userCancelledSave, false},
        {true, "Discard changes", juce::FileBasedDocument::savedOk, false},
        {true, "Save", juce::FileBasedDocument::savedOk, true},
    };

    for (const auto& [changed, button, expected, written] : cases)
    {
        document.setChangedFlag (changed);
        std::optional<Result> result;
        actions->saveIfNeededAndUserAgrees (document, [&result] (Result r)
                                            { result = r; });

        if (button.isNotEmpty())
        {
            EXPECT_EQ (shownBoxMessage(), "Do you want to save the changes to \"bench\"?");
            ASSERT_TRUE (velto::test::answerShownBox (button));
        }

        pumpUntil ([&result]
                   { return result.has_value(); });
        EXPECT_EQ (result, std::optional<Result> (expected)) << button;
        EXPECT_EQ (file.loadFileAsString().contains ("QVMModel="), written) << button;
    }

    EXPECT_TRUE (dialogs.asked.empty());
}

//==============================================================================
// Pictures of each dialog as the program shows it, for review by eye
// (test-artifacts/screenshots/dialogs): open and save a session, choose a folder, choose
// a firmware image, and a progress dialog over the main window with a module's progress
// in the status bar.
TEST (DialogPictures, EveryDialog)
{
    velto::test::TempFolder home;
    velto::test::ScopedEnvironmentVariable homeVariable ("HOME", home.getPath());
    const juce::File homeFolder (juce::String (home.getPath()));
    const auto sessions = homeFolder.getChildFile ("Documents");
    const auto images = homeFolder.getChildFile ("firmware");

    for (const auto* name : {"bench.qvmsession", "line-check.qvmsession", "production.qvmsession"})
        makeFile (sessions.getChildFile (name));

    for (const auto* name : {"qvm_4838.bin", "qvm_5038.bin"})
        makeFile (images.getChildFile (name));

    homeFolder.getChildFile ("logs").createDirectory();

    velto::test::ShellWindow shell ({"default"});
    shell.waitForModuleReads();
    auto& program = shell.program();
    auto& commander = program.getCommander();
    commander.setDocumentActions (SessionDocumentActions::createWithDialogs (program.getTaskQueue()));
    commander.setFileChooser (FirmwareFileChooser::createDialog());
    program.getSession().getDocument()->setLastDocumentOpened (sessions.getChildFile ("line-check.qvmsession"));
    program.getSettingsTree().setProperty (getIdentifierTable().LastFolder, images.getFullPathName(), nullptr);

    FolderPropertyComponent folderRow (juce::Value (homeFolder.getFullPathName()), "Log directory");

    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"open", [&]
         { commander.getCommandManager().invokeDirectly (CommandIds::openSession, false); }},
        {"save", [&]
         { commander.getCommandManager().invokeDirectly (CommandIds::saveSessionAs, false); }},
        {"folder", [&]
         { folderRow.browse(); }},
        {"firmware-image", [&]
         { commander.getCommandManager().invokeDirectly (CommandIds::downloadFirmware, false); }},
    };

    for (const auto& [name, open] : dialogs)
    {
        open();
        ASSERT_TRUE (pumpUntil ([]
                                { return dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)) != nullptr; }))
            << name;
        auto* dialog = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        velto::test::pumpMessages (400); // the folder is read on the browser's thread
        EXPECT_TRUE (velto::test::writeSnapshot (*dialog, juce::String ("dialogs/") + name + ".png").existsAsFile()) << name;

        auto* cancel = findChild<juce::TextButton> (*dialog, [] (juce::TextButton& b)
                                                    { return b.getButtonText() == "Cancel"; });
        ASSERT_NE (cancel, nullptr);
        cancel->triggerClick();
        ASSERT_TRUE (pumpUntil ([]
                                { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
            << name;
    }

    // A firmware task's dialog over the main window, while the QVM-C module's slot reports
    // its own progress in the status bar.
    using DialogTask = velto::test::GatedTask<ThreadedModalDialogTask>;
    DialogTask::Ptr task = new DialogTask ([] (DialogTask& self)
                                           {
                                               self.setStatusMessage ("Writing firmware...");
                                               self.setProgress (0.42);
                                               self.waitCooperatively(); },
                                           "Downloading firmware...",
                                           nullptr);
    program.getTaskQueue().addTask (task.get());
    auto slot = program.getTaskQueue().getModuleState (1);
    slot.setProperty (ThreadedTask::runningProperty, true, nullptr);
    slot.setProperty (ThreadedTask::progressProperty, 0.69, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return task->getProgressBar().getProgressText() == "42%"; }));
    velto::test::pumpMessages (200);
    EXPECT_TRUE (velto::test::writeSnapshot (*shell.window, "dialogs/progress.png").existsAsFile());

    task->letGo();
    slot.setProperty (ThreadedTask::runningProperty, false, nullptr);
    pumpUntil ([&]
               { return !program.getTaskQueue().hasCurrentTask(); });
}
