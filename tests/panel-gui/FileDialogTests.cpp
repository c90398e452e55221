// The program's own file and folder dialogs on the display, used as a user would (an
// entry highlighted in the list, a name typed into the file box, a click on the button,
// or the keyboard alone), and the session document's operations that ask through them.
#include "ShellWindow.h"

#include "panel/core/CommandIds.h"
#include "panel/core/SessionDocumentActions.h"
#include "panel/core/ThreadedModalDialogTask.h"
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/FileChooserLauncher.h"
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
    /** Shows the dialog and waits until the focus is where the user starts: in the name
        box when saving, else in the list.
    */
    explicit ShownDialog (const FileDialog::Options& options) : dialog (options)
    {
        dialog.show ([this] (const juce::File& chosen)
                     { answer = chosen; });
        auto* start = options.purpose == FileDialog::Purpose::saveFile ? &dialog.getNameBox() : dynamic_cast<juce::Component*> (&dialog.getFileList());
        EXPECT_TRUE (pumpUntil ([start]
                                {
                                    auto* focused = juce::Component::getCurrentlyFocusedComponent();
                                    return focused != nullptr && (focused == start || start->isParentOf (focused)); }));
    }

    /** Runs the message loop until the list shows the file highlighted (its folder is read on a thread). */
    bool waitUntilListed (const juce::File& file)
    {
        return pumpUntil ([this, file]
                          {
                              dialog.getFileList().setSelectedFile (file);
                              return dialog.getFileList().getSelectedFile (0) == file; });
    }

    /** Types a text into the file box, as a user replacing what it shows. */
    void type (const juce::String& text)
    {
        auto& box = dialog.getNameBox();
        ASSERT_TRUE (pumpUntil ([&box]
                                {
                                    box.grabKeyboardFocus();
                                    return box.hasKeyboardFocus (false); }));
        box.setText (text, true);
        velto::test::pumpMessages (50);
    }

    /** Sends a key press to the focused component, as the window would, and lets what
        it posted run.
    */
    void press (const juce::KeyPress& key)
    {
        velto::test::pressKey (dialog.getDialogBox(), key);
        velto::test::pumpMessages (30);
    }

    /** Waits for the answer: the chosen full path, "" for a cancel, or a note when none came. */
    juce::String waitForAnswer()
    {
        pumpUntil ([this]
                   { return answer.has_value(); });
        return answer.has_value() ? answer->getFullPathName() : juce::String ("(no answer)");
    }

    /** Runs the message loop until the list shows every entry of its folder. */
    bool waitUntilRead()
    {
        return pumpUntil ([this]
                          {
                              auto* list = dynamic_cast<FolderListBox*> (&dialog.getFileList());
                              return list == nullptr || (list->isListed() && list->getFolder() == dialog.getBrowser().getRoot()); });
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
        return waitForAnswer();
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

/** The panel's look as every component's default while it exists. */
struct ScopedPanelLook
{
    ScopedPanelLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ScopedPanelLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    CustomLookAndFeel look;
};

/** Two folders of session files: "listed" with two files and a subfolder "inner", and
    "elsewhere" with one file.
*/
struct DialogFolders
{
    DialogFolders()
    {
        inner.createDirectory();
    }

    velto::test::TempFolder folder;
    const juce::File listed{juce::String (folder / "listed")}, elsewhere{juce::String (folder / "elsewhere")};
    const juce::File first = makeFile (listed.getChildFile ("first.qvmsession"));
    const juce::File second = makeFile (listed.getChildFile ("second.qvmsession"));
    const juce::File other = makeFile (elsewhere.getChildFile ("other.qvmsession"));
    const juce::File inner = listed.getChildFile ("inner");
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
    ScopedPanelLook look;
    const DialogFolders f;

    struct Case
    {
        FileDialog::Purpose purpose;
        juce::File highlighted;
        juce::String typed; ///< nothing typed when empty
        juce::String button;
        juce::File expected;
    };

    const Case cases[] = {
        {FileDialog::Purpose::openFile, f.first, f.other.getFullPathName(), "Open", f.other},
        {FileDialog::Purpose::openFile, f.first, "second.qvmsession", "Open", f.second},
        {FileDialog::Purpose::openFile, f.first, {}, "Open", f.first},
        {FileDialog::Purpose::saveFile, f.first, f.elsewhere.getChildFile ("new.qvmsession").getFullPathName(), "Save", f.elsewhere.getChildFile ("new.qvmsession")},
        {FileDialog::Purpose::chooseFolder, f.inner, f.elsewhere.getFullPathName(), "Choose", f.elsewhere},
    };

    for (const auto& c : cases)
    {
        ShownDialog shown ({c.purpose, "Choose", f.listed, "*.qvmsession", false});
        ASSERT_TRUE (shown.waitUntilListed (c.highlighted)) << c.typed;

        if (c.typed.isNotEmpty())
            shown.type (c.typed);

        EXPECT_EQ (shown.click (c.button), c.expected.getFullPathName()) << c.typed;
    }
}

// A full path typed into the name box is taken with one Return, also in another folder:
// a file to open or to save (with the question before an existing file is replaced),
// a folder to choose. A path to a folder when choosing a file opens that folder instead.
TEST (FileDialog, ReturnOnAFullPathTakesItAtOnce)
{
    ScopedPanelLook look;
    const DialogFolders f;
    const auto newFile = f.elsewhere.getChildFile ("new.qvmsession");

    struct Case
    {
        FileDialog::Purpose purpose;
        bool warnAboutOverwriting;
        juce::String typed;
        juce::String overwriteAnswer; ///< the question's button; none asked when empty
        juce::File expected;          ///< none: the dialog stays open, showing the folder typed
    };

    const Case cases[] = {
        {FileDialog::Purpose::openFile, false, f.other.getFullPathName(), {}, f.other},
        {FileDialog::Purpose::openFile, false, "second.qvmsession", {}, f.second},
        {FileDialog::Purpose::saveFile, true, newFile.getFullPathName(), {}, newFile},
        {FileDialog::Purpose::saveFile, true, f.other.getFullPathName(), "Overwrite", f.other},
        {FileDialog::Purpose::chooseFolder, false, f.elsewhere.getFullPathName(), {}, f.elsewhere},
        {FileDialog::Purpose::openFile, false, f.elsewhere.getFullPathName(), {}, {}},
    };

    for (const auto& c : cases)
    {
        ShownDialog shown ({c.purpose, "Choose", f.listed, "*.qvmsession", c.warnAboutOverwriting});
        ASSERT_TRUE (shown.waitUntilRead()) << c.typed;
        shown.type (c.typed);
        shown.press (juce::KeyPress (juce::KeyPress::returnKey));

        if (c.overwriteAnswer.isNotEmpty())
        {
            ASSERT_EQ (shownBoxMessage(), "There's already a file called: " + c.expected.getFullPathName() + "\n\nAre you sure you want to overwrite it?");
            ASSERT_TRUE (velto::test::answerShownBox (c.overwriteAnswer));
        }

        if (c.expected == juce::File())
        {
            EXPECT_TRUE (pumpUntil ([&]
                                    { return shown.dialog.getBrowser().getRoot() == f.elsewhere; }))
                << c.typed;
            EXPECT_FALSE (shown.answer.has_value()) << c.typed;
            EXPECT_TRUE (shown.waitUntilListed (f.other)) << c.typed;
            continue;
        }

        EXPECT_EQ (shown.waitForAnswer(), c.expected.getFullPathName()) << c.typed;
    }
}

// The box and the button say what is chosen: a folder is asked for in a "folder:" box
// and taken with "Choose".
TEST (FileDialog, LabelAndButtonSayWhatIsChosen)
{
    ScopedPanelLook look;
    const DialogFolders f;

    const std::tuple<FileDialog::Purpose, const char*, const char*> cases[] = {
        {FileDialog::Purpose::openFile, "file:", "Open,Cancel"},
        {FileDialog::Purpose::saveFile, "file:", "Save,Cancel,New Folder"},
        {FileDialog::Purpose::chooseFolder, "folder:", "Choose,Cancel"},
    };

    for (const auto& [purpose, label, buttons] : cases)
    {
        ShownDialog shown ({purpose, "Choose", f.listed, {}, false});
        auto* boxLabel = findChild<juce::Label> (shown.dialog.getBrowser(), [&] (juce::Label& l)
                                                 { return l.getAttachedComponent() == &shown.dialog.getNameBox(); });
        ASSERT_NE (boxLabel, nullptr) << buttons;
        EXPECT_EQ (boxLabel->getText(), label);

        juce::StringArray shownButtons;
        for (auto* child : shown.dialog.getDialogBox().getContentComponent()->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isVisible())
                shownButtons.add (b->getButtonText());

        EXPECT_EQ (shownButtons.joinIntoString (","), buttons);
    }
}

// Escape cancels the dialog from wherever the focus is: the name box, the path box while
// its text is edited, the list or tree, and the buttons.
TEST (FileDialog, EscapeCancelsWhereverTheFocusIs)
{
    ScopedPanelLook look;
    const DialogFolders f;

    const auto nameBox = [] (FileDialog& d) -> juce::Component*
    { return &d.getNameBox(); };
    const auto fileList = [] (FileDialog& d) -> juce::Component*
    { return dynamic_cast<juce::Component*> (&d.getFileList()); };
    const auto pathEditor = [] (FileDialog& d) -> juce::Component*
    {
        auto* pathLabel = findChild<juce::Label> (*findChild<juce::ComboBox> (d.getBrowser()));
        pathLabel->showEditor();
        return pathLabel->getCurrentTextEditor();
    };
    const auto button = [] (const char* text)
    {
        return [text] (FileDialog& d) -> juce::Component*
        { return findChild<juce::TextButton> (d.getDialogBox(), [text] (juce::TextButton& b)
                                              { return b.getButtonText() == text; }); };
    };

    // Saving proposes a name, which makes the Save button one that can take the focus.
    const std::tuple<const char*, FileDialog::Purpose, std::function<juce::Component*(FileDialog&)>> cases[] = {
        {"name box", FileDialog::Purpose::openFile, nameBox},
        {"folder box", FileDialog::Purpose::chooseFolder, nameBox},
        {"path being edited", FileDialog::Purpose::saveFile, pathEditor},
        {"list", FileDialog::Purpose::openFile, fileList},
        {"folder tree", FileDialog::Purpose::chooseFolder, fileList},
        {"Save button", FileDialog::Purpose::saveFile, button ("Save")},
        {"Cancel button", FileDialog::Purpose::openFile, button ("Cancel")},
    };

    for (const auto& [whereText, purpose, target] : cases)
    {
        const juce::String where (whereText);
        const auto start = purpose == FileDialog::Purpose::saveFile ? f.listed.getChildFile ("new.qvmsession") : f.listed;
        ShownDialog shown ({purpose, "Choose", start, "*.qvmsession", false});
        ASSERT_TRUE (shown.waitUntilRead()) << where;
        auto* focus = target (shown.dialog);
        ASSERT_NE (focus, nullptr) << where;
        ASSERT_TRUE (pumpUntil ([focus]
                                {
                                    focus->grabKeyboardFocus();
                                    return focus->hasKeyboardFocus (false); }))
            << where;

        shown.press (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (shown.waitForAnswer(), "") << where;
        EXPECT_FALSE (shown.dialog.getDialogBox().isVisible()) << where;
    }
}

// The keyboard reaches every part: Tab goes from the path box to the list, the name box
// and the buttons and round again, Shift-Tab back; each stop is outlined (pictures in
// dialogs/focus-*.png). In the list, arrow keys move the highlight (folders come
// first), and Return opens the highlighted folder or takes the highlighted file.
TEST (FileDialog, KeyboardReachesListNameBoxAndButtons)
{
    ScopedPanelLook look;
    const DialogFolders f;

    // With a file highlighted, the Open button is one that can take the focus.
    ShownDialog shown ({FileDialog::Purpose::openFile, "Load settings", f.first, "*.qvmsession", false});
    ASSERT_TRUE (shown.waitUntilListed (f.first));
    auto& dialog = shown.dialog;
    auto* list = dynamic_cast<juce::Component*> (&dialog.getFileList());
    auto* pathBox = findChild<juce::ComboBox> (dialog.getBrowser());
    ASSERT_NE (pathBox, nullptr);

    const auto nameOfFocus = [&]() -> juce::String
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr)
            return "(nothing)";
        if (focused == pathBox || pathBox->isParentOf (focused))
            return "path";
        if (focused == list || list->isParentOf (focused))
            return "list";
        if (focused == &dialog.getNameBox())
            return "name";
        if (auto* b = dynamic_cast<juce::Button*> (focused))
            return b->getButtonText().isNotEmpty() ? b->getButtonText() : juce::String ("up");
        return "(other)";
    };

    // Where the focus goes from the path box, one Tab at a time.
    const auto walk = [&] (bool backwards)
    {
        pumpUntil ([&]
                   {
                       pathBox->grabKeyboardFocus();
                       return nameOfFocus() == "path"; });
        juce::StringArray stops;

        for (int i = 0; i < 7; ++i)
        {
            shown.press (juce::KeyPress (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
            stops.add (nameOfFocus());
            EXPECT_TRUE (juce::Component::getCurrentlyFocusedComponent() != nullptr && juce::Component::getCurrentlyFocusedComponent()->hasFocusOutline()) << stops.joinIntoString (",");

            if (!backwards && i < 6)
            {
                velto::test::pumpMessages (100); // the outline follows the focus in a message
                velto::test::writeSnapshot (dialog.getDialogBox(), "dialogs/focus-" + juce::String (i + 1) + "-" + stops[i].toLowerCase() + ".png");
            }
        }

        return stops.joinIntoString (",");
    };

    // Round and on, out of the path box's editor too, which then is closed (while it is
    // open, the path box keeps every key).
    EXPECT_EQ (walk (false), "up,list,name,Cancel,Open,path,up");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &dialog.getDialogBox());
    EXPECT_EQ (walk (true), "Open,Cancel,name,list,up,path,Open");

    // Down from nothing highlighted: the folder first, then the files in order.
    list->grabKeyboardFocus();
    dialog.getFileList().deselectAllFiles();
    juce::StringArray highlighted;

    for (int i = 0; i < 3; ++i)
    {
        shown.press (juce::KeyPress (juce::KeyPress::downKey));
        highlighted.add (dialog.getFileList().getSelectedFile (0).getFileName());
    }

    EXPECT_EQ (highlighted.joinIntoString (","), "inner,first.qvmsession,second.qvmsession");
    EXPECT_EQ (dialog.getNameBox().getText(), "second.qvmsession");

    // Return on a folder opens it; on a file, takes it.
    shown.press (juce::KeyPress (juce::KeyPress::homeKey));
    shown.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&]
                            { return dialog.getBrowser().getRoot() == f.inner; }));
    EXPECT_FALSE (shown.answer.has_value());

    dialog.getBrowser().setRoot (f.listed);
    ASSERT_TRUE (shown.waitUntilListed (f.first));
    list->grabKeyboardFocus();
    shown.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (shown.waitForAnswer(), f.first.getFullPathName());
}

// The list holds every entry of its folder but hidden ones, folders first, then the
// files the patterns take in natural order ("10" after "2"); it reads the folder again
// when the browser does (after a new folder was made).
TEST (FileDialog, ListHoldsTheFolderSortedOnce)
{
    ScopedPanelLook look;
    velto::test::TempFolder temp;
    const juce::File folder (juce::String (temp.getPath()));

    for (const auto* name : {"image_10.bin", "image_2.bin", "Image_3.bin", ".hidden.bin", "notes.txt"})
        makeFile (folder.getChildFile (name));

    for (const auto* name : {"zeta", "Alpha", ".cache"})
        folder.getChildFile (name).createDirectory();

    ShownDialog shown ({FileDialog::Purpose::openFile, "Please select the firmware image file", folder, "*.bin", false});
    ASSERT_TRUE (shown.waitUntilRead());
    auto& list = dynamic_cast<FolderListBox&> (shown.dialog.getFileList());

    const auto rows = [&list]
    {
        juce::StringArray names;
        for (int row = 0; row < list.getModel()->getNumRows(); ++row)
            names.add (list.getFile (row).getFileName());
        return names.joinIntoString (",");
    };

    EXPECT_EQ (rows(), "Alpha,zeta,image_2.bin,Image_3.bin,image_10.bin");

    folder.getChildFile ("beta").createDirectory();
    shown.dialog.getBrowser().refresh();
    EXPECT_TRUE (pumpUntil ([&]
                            { return rows() == "Alpha,beta,zeta,image_2.bin,Image_3.bin,image_10.bin"; }))
        << rows();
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
            // A long path is broken into lines.
            EXPECT_EQ (shownBoxMessage().removeCharacters ("\n"), c.warning);
            velto::test::answerShownBox ("Close");
        }

        EXPECT_EQ (currentBox(), nullptr) << c.chosen.getFullPathName();
    }
}

// A file that cannot be written under a name of 300 characters: the box says which,
// with the whole path broken into lines, and fits inside the main window (picture in
// dialogs/save-error.png).
TEST (SessionDocumentDialogs, TheSaveErrorBoxFitsTheWindow)
{
    velto::test::ShellWindow shell ({"default:slots=a-"});
    auto& program = shell.program();
    RecordedDialogs dialogs;
    auto actions = SessionDocumentActions::createWithDialogs (program.getTaskQueue(), dialogs.chooser());
    velto::test::TempFolder folder;
    dialogs.answer = juce::File (juce::String (folder.getPath())).getChildFile (juce::String::repeatedString ("0123456789", 29) + ".qvmsession");

    actions->saveAsInteractive (*program.getSession().getDocument(), [] (SessionDocumentActions::SaveResult) {});
    ASSERT_EQ (shownBoxMessage().removeCharacters ("\n"), "Unable to save '" + dialogs.answer.getFullPathName() + "'");
    velto::test::pumpMessages (200); // the box moves into the window

    const auto window = shell.window->getScreenBounds(), box = currentBox()->getScreenBounds();
    EXPECT_TRUE (window.contains (box)) << "window " << window.toString() << ", box " << box.toString();
    velto::test::writeSnapshot (*shell.window, "dialogs/save-error.png");
    EXPECT_TRUE (velto::test::answerShownBox ("Close"));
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
    // The program's own, also where the machine has a desktop chooser (see the test main).
    ASSERT_FALSE (FileChooserLauncher::usesDesktopChooser());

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
