#pragma once

#include "FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    Asks the user for a file or a folder: with the desktop's own chooser where the
    framework offers one (on Linux zenity or kdialog, run as a child process), else with
    the program's FileDialog. Every file and folder chooser of the program goes through
    here, so both kinds are asked the same way: the same title, file patterns, start
    folder or proposed file (in a folder that exists), and the question before an
    existing file is overwritten.

    Holds at most one open chooser: launching another abandons it, and so does
    destroying the launcher; an abandoned chooser's callback never runs (the desktop's
    is ended).

    The framework asks the system once per process whether a chooser of its own exists
    (FileChooser::isPlatformDialogAvailable()), so which kind is used is fixed at the
    first chooser. The desktop's chooser changes the process's working folder.

    Message thread only.
*/
class FileChooserLauncher
{
public:
    FileChooserLauncher() = default;

    /** Abandons an open chooser. */
    ~FileChooserLauncher();

    /** Opens a chooser and returns at once. onChosen runs later, once, on the message
        thread, with the chosen file or folder, or a default File when the user
        cancelled; the chooser has been let go of by then, so onChosen may launch
        another or delete this object.
    */
    void launch (const FileDialog::Options& options, FileDialog::Callback onChosen);

    /** True when the desktop's chooser is used. */
    static bool usesDesktopChooser();

private:
    void launchDesktopChooser (const FileDialog::Options& options, FileDialog::Callback onChosen);
    void launchOwnDialog (const FileDialog::Options& options, FileDialog::Callback onChosen);

    std::unique_ptr<juce::FileChooser> desktopChooser;
    std::unique_ptr<FileDialog> dialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileChooserLauncher)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserLauncher)
};
