/*
 * Sends each request either to the framework's desktop chooser or to the program's FileDialog, and
 * keeps whichever is open in one of two owned pointers. launch resets both pointers first, so a
 * new request destroys any earlier chooser. Each completion clears its own pointer before it calls
 * onChosen, which leaves onChosen free to launch again or delete the launcher.
 */
#include "FileChooserLauncher.h"

namespace
{
int desktopChooserFlags (const FileDialog::Options& options)
{
    using Browser = juce::FileBrowserComponent;

    switch (options.purpose)
    {
        case FileDialog::Purpose::saveFile:
            // The overwrite question is added only in save mode, and only when the options ask for
            // it.
            return Browser::saveMode | Browser::canSelectFiles | (options.warnAboutOverwriting ? Browser::warnAboutOverwriting : 0);
        case FileDialog::Purpose::chooseFolder:
            return Browser::openMode | Browser::canSelectDirectories | Browser::useTreeView;
        case FileDialog::Purpose::openFile:
            break;
    }

    // openFile, and any value the switch does not list, fall through to plain open-file flags.
    return Browser::openMode | Browser::canSelectFiles;
}
} // namespace

FileChooserLauncher::~FileChooserLauncher()
{
    // Weak references are cut before the members go, so a desktop callback that arrives later sees
    // null and returns.
    masterReference.clear();
}

bool FileChooserLauncher::usesDesktopChooser()
{
    return juce::FileChooser::isPlatformDialogAvailable();
}

void FileChooserLauncher::launch (const FileDialog::Options& options, FileDialog::Callback onChosen)
{
    // Destroying an open chooser abandons it before the new one starts.
    desktopChooser = nullptr;
    dialog = nullptr;

    if (usesDesktopChooser())
        launchDesktopChooser (options, std::move (onChosen));
    else
        launchOwnDialog (options, std::move (onChosen));
}

void FileChooserLauncher::launchDesktopChooser (const FileDialog::Options& options, FileDialog::Callback onChosen)
{
    // A folder chooser gets no file patterns.
    const auto patterns = options.purpose == FileDialog::Purpose::chooseFolder ? juce::String() : options.patterns;
    desktopChooser = std::make_unique<juce::FileChooser> (options.title, FileDialog::findExistingStart (options), patterns, true);

    desktopChooser->launchAsync (desktopChooserFlags (options), [weakThis = juce::WeakReference<FileChooserLauncher> (this), onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                                 {
                                     const auto chosen = chooser.getResult();

                                     // If the launcher is gone, there is no pointer to clear and
                                     // no callback to run.
                                     if (weakThis == nullptr)
                                         return;

                                     // The framework no longer touches the chooser once this returns.
                                     weakThis->desktopChooser = nullptr;

                                     if (onChosen)
                                         onChosen (chosen); });
}

void FileChooserLauncher::launchOwnDialog (const FileDialog::Options& options, FileDialog::Callback onChosen)
{
    dialog = std::make_unique<FileDialog> (options);
    dialog->show ([this, onChosen = std::move (onChosen)] (const juce::File& chosen)
                  {
                      // The dialog is released before onChosen runs, so onChosen can open another
                      // dialog without the new one being dropped afterwards.
                      dialog = nullptr;

                      if (onChosen)
                          onChosen (chosen); });
}
