/*
 * Lists one folder in two steps. A background Reader thread walks the folder, filters and sorts
 * the entries, and posts them to the message thread, where showEntries swaps them in. Each read
 * takes a number from readsStarted. A result whose number is no longer the newest, or that arrives
 * after the reader was dropped, is thrown away, so only the latest read reaches the rows. The
 * followed DirectoryContentsList starts the reads through its change messages. A file asked to be
 * highlighted before its folder is listed waits in fileWaitingToBeSelected until showEntries can
 * find its row.
 */
#include "FolderListBox.h"

#include <algorithm>
#include <utility>

//==============================================================================
/** Reads one folder, then hands the sorted entries to the list on the message thread. */
class FolderListBox::Reader : private juce::Thread
{
public:
    // Takes the folder and the read number when it is built, so a later change of the list's shown
    // folder cannot redirect this read; the thread starts at once, at low priority.
    Reader (FolderListBox& owner, int readNumber, bool includeHidden)
        : juce::Thread ("Folder list"),
          list (&owner),
          folder (owner.shownFolder),
          filter (owner.filter),
          number (readNumber),
          hiddenToo (includeHidden)
    {
        startThread (juce::Thread::Priority::low);
    }

    // Runs when the owner resets its reader pointer, so a read is asked to stop and is waited for
    // before a new one starts or the list goes away.
    ~Reader() override
    {
        // Each entry checks for the request; only a stalled file system keeps it waiting.
        stopThread (10000);
    }

private:
    void run() override
    {
        std::vector<Entry> found;
        // Hidden entries are skipped unless the followed list shows them. The pattern "*" takes
        // every name, so the file filter alone decides which files appear.
        const auto types = juce::File::findFilesAndDirectories | (hiddenToo ? 0 : juce::File::ignoreHiddenFiles);

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", types))
        {
            if (threadShouldExit())
                return;

            // Folders are kept whatever the filter says, so the user can still walk into them;
            // only files are judged.
            if (entry.isDirectory() || filter.isFileSuitable (entry.getFile()))
                found.push_back ({entry.getFile().getFileName(), entry.isDirectory(), entry.getFileSize(), entry.getModificationTime()});
        }

        // Once, after the last entry: the cost of the listing grows with the count only.
        std::sort (found.begin(), found.end(), [] (const Entry& a, const Entry& b)
                   { return a.isFolder != b.isFolder ? a.isFolder : a.name.compareNatural (b.name) < 0; });

        // The entries are held through a shared pointer, so copies of the posted lambda share one
        // vector instead of each copying it.
        auto shared = std::make_shared<std::vector<Entry>> (std::move (found));
        juce::MessageManager::callAsync ([target = list, readNumber = number, shared]
                                         {
                                             // The weak reference reads null once the list's
                                             // destructor has cleared its master reference, so a
                                             // result posted after that is dropped.
                                             if (auto* owner = target.get())
                                                 owner->showEntries (readNumber, std::move (*shared)); });
    }

    const juce::WeakReference<FolderListBox> list;
    const juce::File folder;
    // Refers to the owner's filter, which must outlive the list; the Reader itself is destroyed
    // before the list finishes destructing.
    const juce::FileFilter& filter;
    const int number;
    const bool hiddenToo;
};

//==============================================================================
FolderListBox::FolderListBox (juce::DirectoryContentsList& listToFollow, const juce::FileFilter& fileFilter)
    : juce::ListBox ({}, nullptr),
      juce::DirectoryContentsDisplayComponent (listToFollow),
      filter (fileFilter)
{
    setTitle ("Files");
    setModel (this);
    directoryContentsList.addChangeListener (this);
    // Reads the folder the followed list already holds, without waiting for its first change
    // message.
    followFolder();
}

FolderListBox::~FolderListBox()
{
    // The order matters: first stop hearing of changes, then stop and join the reader, then clear
    // the weak references so that a result already posted finds no owner.
    directoryContentsList.removeChangeListener (this);
    reader = nullptr;
    masterReference.clear();
}

//==============================================================================
juce::File FolderListBox::getFile (int row) const
{
    // An out-of-range row, including -1 for no selection, gives a default File, which the callers
    // treat as no entry.
    return juce::isPositiveAndBelow (row, (int) entries.size()) ? shownFolder.getChildFile (entries[(size_t) row].name) : juce::File();
}

int FolderListBox::getNumSelectedFiles() const
{
    return getNumSelectedRows();
}

juce::File FolderListBox::getSelectedFile (int index) const
{
    return getFile (getSelectedRow (index));
}

void FolderListBox::deselectAllFiles()
{
    fileWaitingToBeSelected = juce::File();
    deselectAllRows();
}

void FolderListBox::scrollToTop()
{
    getVerticalScrollBar().setCurrentRangeStart (0);
}

void FolderListBox::setSelectedFile (const juce::File& file)
{
    fileWaitingToBeSelected = file;

    // Before the first listing the file only waits; showEntries selects it once the entries
    // arrive.
    if (listed)
        selectWaitingFile();
}

void FolderListBox::selectWaitingFile()
{
    // The waiting file is taken and cleared at once, so it is tried against this listing only.
    // When no row matches, everything is deselected rather than an old highlight kept.
    const auto file = std::exchange (fileWaitingToBeSelected, juce::File());

    for (size_t row = 0; row < entries.size(); ++row)
    {
        if (getFile ((int) row) == file)
        {
            selectRow ((int) row);
            return;
        }
    }

    deselectAllRows();
}

//==============================================================================
int FolderListBox::getNumRows()
{
    return (int) entries.size();
}

void FolderListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (!juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) row];
    getLookAndFeel().drawFileBrowserRow (g, width, height, shownFolder.getChildFile (entry.name), entry.name, nullptr, juce::File::descriptionOfSizeInBytes (entry.size), entry.modified.formatted ("%d %b '%y %H:%M"), entry.isFolder, isSelected, row, *this);
}

void FolderListBox::selectedRowsChanged (int)
{
    // The user's highlight wins over one still waiting for the folder to be read.
    if (getNumSelectedRows() > 0)
        fileWaitingToBeSelected = juce::File();

    sendSelectionChangeMessage();
}

void FolderListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    sendMouseClickMessage (getFile (row), event);
}

void FolderListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (const auto file = getFile (row); file != juce::File())
        sendDoubleClickMessage (file);
}

void FolderListBox::returnKeyPressed (int row)
{
    if (const auto file = getFile (row); file != juce::File())
        sendDoubleClickMessage (file);
}

//==============================================================================
void FolderListBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followFolder();
}

void FolderListBox::followFolder()
{
    const auto folder = directoryContentsList.getDirectory();

    // Another folder: nothing of the last one stays on show while it is read.
    if (folder != shownFolder)
    {
        shownFolder = folder;
        // Dropping the reader stops a read of the previous folder before its result could be shown
        // under the new one.
        reader = nullptr;
        listed = false;
        entries.clear();
        deselectAllRows();
        updateContent();
        scrollToTop();
        repaint();
    }

    // One read for each of the followed list's, once it has found out what it reads.
    if (!directoryContentsList.isStillLoading())
        startReading();
}

void FolderListBox::startReading()
{
    // Any running read is stopped first, so at most one Reader exists. A folder that is not a
    // directory gets no read and keeps what is shown, which is empty right after a folder change.
    reader = nullptr;

    // Example: reads 3 and 4 are started in turn; a late result of read 3 no longer matches
    // readsStarted (4), so showEntries ignores it.
    if (shownFolder.isDirectory())
        reader = std::make_unique<Reader> (*this, ++readsStarted, !directoryContentsList.ignoresHiddenFiles());
}

void FolderListBox::showEntries (int readNumber, std::vector<Entry> newEntries)
{
    // The null check catches a switch to a folder whose listing is still loading. No new read has
    // started then, so the old result's number still matches, and only the reset reader shows that
    // the result belongs to the previous folder.
    if (readNumber != readsStarted || reader == nullptr)
        return;

    reader = nullptr;

    // A read again of the same folder keeps the highlighted entry where it still is.
    const auto highlighted = getSelectedFile (0);
    // The highlight had to be read before this line, since getSelectedFile looks its row up in the
    // old entries.
    entries = std::move (newEntries);
    listed = true;
    updateContent();

    // A file that was asked for wins; only without one is the old highlight restored, found again
    // by its path among the new rows.
    if (fileWaitingToBeSelected == juce::File() && highlighted != juce::File())
        fileWaitingToBeSelected = highlighted;

    if (fileWaitingToBeSelected != juce::File())
        selectWaitingFile();

    repaint();
}
