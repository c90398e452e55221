#pragma once

#include "FolderListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    The program's own file and folder chooser, for desktops that offer none of their
    own (FileChooserLauncher decides): the framework's file browser in its dialog box,
    modal and asynchronous, drawn by the current look and feel.

    What it adds to the framework's dialog:
    - The file list is a FolderListBox, which reads a folder in one pass; the
      framework's own list is kept out of sight and takes no entries.
    - A name or full path typed into the name box is what the dialog chooses, whatever
      entry is highlighted in the list. Return on a full path takes that file (or, when
      choosing a folder, that folder) at once, also in another folder; a path to a
      folder, when choosing a file, opens that folder.
    - Escape cancels wherever the focus is; Tab and Shift-Tab move through the path
      box, the list, the name box and the buttons, and the focused one is outlined;
      arrow keys move the list's highlight and Return opens the highlighted entry.
    - The folder chooser's box is labelled "folder:" and its button says "Choose".

    Message thread only.
*/
class FileDialog : private juce::FileBrowserListener,
                   private juce::KeyListener,
                   private juce::ComponentListener,
                   private juce::Label::Listener
{
public:
    /** What a file chooser chooses. */
    enum class Purpose
    {
        openFile,    ///< an existing file
        saveFile,    ///< a file to write, existing or not
        chooseFolder ///< an existing folder, from a tree of folders
    };

    /** What a file chooser shows, the desktop's or this one. */
    struct Options
    {
        Purpose purpose = Purpose::openFile;
        juce::String title;
        juce::File start;                  ///< a folder to show or a file to propose; a path that does not exist opens in its nearest existing folder (none: the home folder)
        juce::String patterns;             ///< the files offered, e.g. "*.bin"; empty: every file
        bool warnAboutOverwriting = false; ///< saving: ask before an existing file is chosen
    };

    /** Receives the chosen file or folder, or a default File when the user cancelled. */
    using Callback = std::function<void (const juce::File& chosen)>;

    /** Where a chooser opens: the start when it exists; else, in the nearest folder of
        its path that exists (the home folder for no path), the file name proposed for
        saving. Never a folder that does not exist.
    */
    static juce::File findExistingStart (const Options& options);

    /** Builds the dialog without showing it. */
    explicit FileDialog (const Options& options);

    /** Closes the dialog if it is still up; its callback then never runs. */
    ~FileDialog() override;

    /** Shows the dialog, centred on the main display, and returns at once. The focus
        starts in the name box when saving, in the list otherwise. onClosed runs later,
        once, on the message thread, when the dialog has closed; it may delete this
        object.
    */
    void show (Callback onClosed);

    //==============================================================================
    /** The browser inside the dialog (its own list is hidden: see getFileList()). */
    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }

    /** The list the user picks from: the FolderListBox, or the tree of folders. */
    juce::DirectoryContentsDisplayComponent& getFileList() noexcept;

    /** The box for a typed name or path. */
    juce::TextEditor& getNameBox() noexcept { return *nameBox; }

    /** The dialog's window. */
    juce::FileChooserDialogBox& getDialogBox() noexcept { return dialogBox; }

private:
    // The own list's notifications; when choosing a folder, the browser's.
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void componentMovedOrResized (juce::Component& moved, bool, bool) override;
    void componentChildrenChanged (juce::Component& parent) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor& editor) override;

    void showOwnList (const juce::File& start);
    void setUpKeyboard();
    void setUpPathLabel();
    void keepTypedFolder();
    void putIntoNameBox (const juce::String& name);
    void nameBoxReturnPressed (const std::function<void()>& browsersOwnHandling);
    void cancel();
    juce::Component& getInitialFocus();
    juce::File getChosenFile() const;

    /** The framework's dialog box, which gives the focus to its parts rather than
        taking it itself, starting with the one the user starts with.
    */
    struct DialogBox : juce::FileChooserDialogBox
    {
        using juce::FileChooserDialogBox::FileChooserDialogBox;
        std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

        juce::Component* initialFocus = nullptr;
    };

    /** Keeps the framework's list empty: the own list reads the folder instead. */
    struct NoEntries : juce::FileFilter
    {
        NoEntries() : juce::FileFilter ({}) {}
        bool isFileSuitable (const juce::File&) const override { return false; }
        bool isDirectorySuitable (const juce::File&) const override { return false; }
    };

    const Purpose purpose;
    juce::WildcardFileFilter filter;
    NoEntries noEntries;
    juce::FileBrowserComponent browser;
    std::unique_ptr<FolderListBox> list;
    DialogBox dialogBox;
    juce::ComboBox* pathBox = nullptr;
    juce::TextEditor* nameBox = nullptr;
    juce::TextButton* okButton = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDialog)
};
