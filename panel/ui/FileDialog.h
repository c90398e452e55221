#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    The program's file and folder chooser: the framework's file browser in its dialog
    box, modal and asynchronous, drawn by the current look and feel, so it wears the
    panel's colours on every desktop.

    A name or full path typed into the file box is what the dialog chooses. The
    framework's browser copies the entry highlighted in its list into the file box
    whenever the list's selection changes, and again when the box loses the focus (to
    the Open button); so typing into the box clears that highlight, and the typed text
    is kept.

    Message thread only.
*/
class FileDialog : private juce::FileBrowserListener
{
public:
    /** What the dialog chooses. */
    enum class Purpose
    {
        openFile,    ///< an existing file
        saveFile,    ///< a file to write, existing or not
        chooseFolder ///< an existing folder, from a tree of folders
    };

    /** What the dialog shows. */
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

    /** Builds the dialog without showing it. */
    explicit FileDialog (const Options& options);

    /** Closes the dialog if it is still up; its callback then never runs. */
    ~FileDialog() override;

    /** Shows the dialog, centred on the main display, and returns at once. onClosed runs
        later, once, on the message thread, when the dialog has closed; it may delete
        this object.
    */
    void show (Callback onClosed);

    /** Makes a dialog in holder (closing one still open there, whose callback then never
        runs) and shows it. holder lets go of the dialog before onClosed runs, and must
        live as long as the dialog it holds.
    */
    static void showIn (std::unique_ptr<FileDialog>& holder, const Options& options, Callback onClosed);

    /** The browser inside the dialog. */
    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }

    /** The dialog's window. */
    juce::FileChooserDialogBox& getDialogBox() noexcept { return dialogBox; }

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    juce::File getChosenFile() const;

    const Purpose purpose;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialogBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDialog)
};
