#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

//==============================================================================
/**
    The file list of the program's file dialog: the files and subfolders of one folder,
    read in one pass on a thread of its own and sorted once, folders first and then by
    name in natural order ("image_2" before "image_10"). Hidden entries are left out
    while the followed list ignores them; files are shown when the filter takes them.

    It shows the folder of the framework's DirectoryContentsList it follows, and reads
    again each time that list has finished reading (another folder, a refresh after a
    new folder was made, the program coming back to the front). That list should take
    no entries itself (give it a filter that takes none): it sorts itself again after
    each entry it takes, so a folder of a few thousand files would keep it busy for
    seconds.

    Rows are drawn by the look and feel's file browser row. Arrow keys, Page Up and Down,
    Home and End move the highlight; Return or a double click opens the highlighted
    entry. Listeners hear of highlight changes (selectionChanged), clicks and openings
    (fileDoubleClicked), as from the framework's lists.

    Message thread only.
*/
class FolderListBox : public juce::ListBox,
                      public juce::DirectoryContentsDisplayComponent,
                      private juce::ListBoxModel,
                      private juce::ChangeListener
{
public:
    /** Follows the folder of listToFollow, offering the files that filter takes. Both
        must outlive the list.
    */
    FolderListBox (juce::DirectoryContentsList& listToFollow, const juce::FileFilter& filter);

    /** Stops a read still under way. */
    ~FolderListBox() override;

    //==============================================================================
    /** The folder whose entries are shown (or are being read). */
    juce::File getFolder() const { return shownFolder; }

    /** True once the folder's entries are shown (a read again keeps them on show). */
    bool isListed() const noexcept { return listed; }

    /** The entry on a row, or a default File past the end. */
    juce::File getFile (int row) const;

    //==============================================================================
    int getNumSelectedFiles() const override;
    juce::File getSelectedFile (int index) const override;
    void deselectAllFiles() override;
    void scrollToTop() override;

    /** Highlights a file and scrolls it into view; a file not listed yet is highlighted
        once its folder has been read, unless the user has moved the highlight meanwhile.
    */
    void setSelectedFile (const juce::File& file) override;

private:
    struct Entry
    {
        juce::String name;
        bool isFolder = false;
        juce::int64 size = 0;
        juce::Time modified;
    };

    class Reader;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void followFolder();
    void startReading();
    void showEntries (int readNumber, std::vector<Entry> entries);
    void selectWaitingFile();

    const juce::FileFilter& filter;
    juce::File shownFolder;
    std::vector<Entry> entries;
    juce::File fileWaitingToBeSelected;
    std::unique_ptr<Reader> reader;
    int readsStarted = 0;
    bool listed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FolderListBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderListBox)
};
