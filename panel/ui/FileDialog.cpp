#include "FileDialog.h"

namespace
{
int browserFlags (FileDialog::Purpose purpose)
{
    using Browser = juce::FileBrowserComponent;

    switch (purpose)
    {
        case FileDialog::Purpose::saveFile:
            return Browser::saveMode | Browser::canSelectFiles;
        case FileDialog::Purpose::chooseFolder:
            return Browser::openMode | Browser::canSelectDirectories | Browser::useTreeView;
        case FileDialog::Purpose::openFile:
            break;
    }

    return Browser::openMode | Browser::canSelectFiles;
}

/** Where the browser opens: the start when it exists; else, in the nearest folder of its
    path that exists (the home folder for no path), the file name proposed for saving.
*/
juce::File existingStart (const FileDialog::Options& options)
{
    if (options.start.exists())
        return options.start;

    auto folder = options.start.getParentDirectory();

    while (options.start != juce::File() && !folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();

    if (options.start == juce::File() || !folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const auto proposesName = options.purpose == FileDialog::Purpose::saveFile && options.start != juce::File();
    return proposesName ? folder.getChildFile (options.start.getFileName()) : folder;
}
} // namespace

FileDialog::FileDialog (const Options& options)
    : purpose (options.purpose),
      filter (purpose == Purpose::chooseFolder ? juce::String() : (options.patterns.isEmpty() ? juce::String ("*") : options.patterns),
              purpose == Purpose::chooseFolder ? juce::String ("*") : juce::String(),
              {}),
      browser (browserFlags (purpose), existingStart (options), &filter, nullptr),
      dialogBox (options.title, {}, browser, options.warnAboutOverwriting && purpose == Purpose::saveFile, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
    browser.addListener (this);
}

FileDialog::~FileDialog()
{
    masterReference.clear();
    browser.removeListener (this);

    if (dialogBox.isCurrentlyModal (false))
        dialogBox.exitModalState (0);
}

void FileDialog::show (Callback onClosed)
{
    dialogBox.centreWithDefaultSize (nullptr);

    auto finished = [weakThis = juce::WeakReference<FileDialog> (this), onClosed = std::move (onClosed)] (int result)
    {
        if (weakThis == nullptr)
            return;

        const auto chosen = result != 0 ? weakThis->getChosenFile() : juce::File();

        // Last: the callback may delete the dialog.
        if (onClosed)
            onClosed (chosen);
    };

    dialogBox.enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), false);
}

void FileDialog::showIn (std::unique_ptr<FileDialog>& holder, const Options& options, Callback onClosed)
{
    holder = std::make_unique<FileDialog> (options);
    holder->show ([&holder, onClosed = std::move (onClosed)] (const juce::File& chosen)
                  {
                      holder.reset();

                      if (onClosed)
                          onClosed (chosen); });
}

juce::File FileDialog::getChosenFile() const
{
    // Return presses the Open button even while it is disabled for a name that names nothing.
    return browser.currentFileIsValid() ? browser.getSelectedFile (0) : juce::File();
}

void FileDialog::selectionChanged()
{
    const auto highlighted = browser.getHighlightedFile();

    if (highlighted == juce::File())
        return;

    // Only an entry that the browser copies into the file box can overrule it.
    const auto copied = highlighted.isDirectory() ? purpose == Purpose::chooseFolder : browser.isFileSuitable (highlighted);

    // The box says something else than the entry: the user typed. The highlight goes, so
    // that the browser does not copy the entry back over the typed text.
    if (copied && browser.getSelectedFile (0) != highlighted)
        browser.deselectAllFiles();
}
