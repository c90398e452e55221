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

/** The first direct child of parent of type T that passes the check. */
template <typename T>
T* findDirectChild (juce::Component& parent, const std::function<bool (T&)>& check = {})
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && (!check || check (*found)))
            return found;

    return nullptr;
}

/** The first component of type T below parent, depth first, that passes the check. */
template <typename T>
T* findDescendant (juce::Component& parent, const std::function<bool (T&)>& check)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && check (*found))
            return found;

        if (auto* below = findDescendant<T> (*child, check))
            return below;
    }

    return nullptr;
}
} // namespace

juce::File FileDialog::findExistingStart (const Options& options)
{
    if (options.start.exists())
        return options.start;

    auto folder = options.start.getParentDirectory();

    while (options.start != juce::File() && !folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();

    if (options.start == juce::File() || !folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const auto proposesName = options.purpose == Purpose::saveFile && options.start != juce::File();
    return proposesName ? folder.getChildFile (options.start.getFileName()) : folder;
}

FileDialog::FileDialog (const Options& options)
    : purpose (options.purpose),
      filter (purpose == Purpose::chooseFolder ? juce::String() : (options.patterns.isEmpty() ? juce::String ("*") : options.patterns),
              purpose == Purpose::chooseFolder ? juce::String ("*") : juce::String(),
              {}),
      browser (browserFlags (purpose), findExistingStart (options), &filter, nullptr),
      dialogBox (options.title, {}, browser, options.warnAboutOverwriting && purpose == Purpose::saveFile, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
    nameBox = findDirectChild<juce::TextEditor> (browser);
    okButton = findDescendant<juce::TextButton> (dialogBox, [verb = browser.getActionVerb()] (juce::TextButton& b)
                                                 { return b.getButtonText() == verb; });
    jassert (nameBox != nullptr && okButton != nullptr);

    if (purpose == Purpose::chooseFolder)
    {
        browser.setFilenameBoxLabel ("folder:");
        okButton->setButtonText ("Choose");
        browser.addListener (this);
    }
    else
    {
        showOwnList (findExistingStart (options));
    }

    setUpKeyboard();
}

FileDialog::~FileDialog()
{
    masterReference.clear();

    if (dialogBox.isCurrentlyModal (false))
        dialogBox.exitModalState (0);

    dialogBox.removeKeyListener (this);
    nameBox->removeKeyListener (this);

    pathBox->removeComponentListener (this);

    if (auto* pathLabel = findDirectChild<juce::Label> (*pathBox))
        pathLabel->removeListener (this);

    browser.removeListener (this);

    if (list != nullptr)
    {
        list->removeListener (this);

        if (auto* hidden = dynamic_cast<juce::Component*> (browser.getDisplayComponent()))
            hidden->removeComponentListener (this);
    }
}

void FileDialog::showOwnList (const juce::File& start)
{
    auto* frameworkList = browser.getDisplayComponent();
    auto& contents = frameworkList->directoryContentsList;

    // The framework's list sorts itself again after every entry it takes: it reads
    // from now on without taking any, and the own list shows what it finds.
    contents.setFileFilter (&noEntries);
    browser.refresh();

    list = std::make_unique<FolderListBox> (contents, filter);
    list->setOutlineThickness (1);
    list->addListener (this);

    if (!start.isDirectory())
        list->setSelectedFile (start);

    auto& hidden = dynamic_cast<juce::Component&> (*frameworkList);
    hidden.setVisible (false);
    hidden.addComponentListener (this);
    browser.addAndMakeVisible (*list);
    list->setBounds (hidden.getBounds());
}

void FileDialog::setUpKeyboard()
{
    // A window takes the focus itself, where Tab would lead nowhere: its parts take it.
    dialogBox.setWantsKeyboardFocus (false);
    dialogBox.initialFocus = &getInitialFocus();

    // Escape cancels from wherever the focus is: the name box and the path box's editor
    // would keep it to themselves.
    dialogBox.addKeyListener (this);
    nameBox->addKeyListener (this);

    auto browsersOwnHandling = nameBox->onReturnKey;
    nameBox->onReturnKey = [this, browsersOwnHandling]
    { nameBoxReturnPressed (browsersOwnHandling); };

    pathBox = findDirectChild<juce::ComboBox> (browser);
    jassert (pathBox != nullptr);
    pathBox->setHasFocusOutline (true);
    pathBox->addComponentListener (this);
    setUpPathLabel();

    nameBox->setHasFocusOutline (true);
    dynamic_cast<juce::Component&> (getFileList()).setHasFocusOutline (true);

    for (auto* parent : {dialogBox.getContentComponent(), static_cast<juce::Component*> (&browser)})
        for (auto* child : parent->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setHasFocusOutline (true);
}

void FileDialog::setUpPathLabel()
{
    // The box makes its label anew whenever its colours or look change.
    if (auto* pathLabel = findDirectChild<juce::Label> (*pathBox))
    {
        pathLabel->setHasFocusOutline (true);
        pathLabel->addListener (this);
    }
}

juce::DirectoryContentsDisplayComponent& FileDialog::getFileList() noexcept
{
    if (list != nullptr)
        return *list;

    return *browser.getDisplayComponent();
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

std::unique_ptr<juce::ComponentTraverser> FileDialog::DialogBox::createKeyboardFocusTraverser()
{
    // Where the window puts the focus when it gets it: the window system gives it later
    // than the dialog is shown.
    struct StartingAt : juce::KeyboardFocusTraverser
    {
        explicit StartingAt (juce::Component& window, juce::Component* start) : owner (window), initial (start) {}

        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            if (parent == &owner && initial != nullptr && initial->isShowing())
                return initial;

            return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
        }

        juce::Component& owner;
        juce::Component* initial;
    };

    return std::make_unique<StartingAt> (*this, initialFocus);
}

juce::Component& FileDialog::getInitialFocus()
{
    if (purpose == Purpose::saveFile)
        return *nameBox;

    return dynamic_cast<juce::Component&> (getFileList());
}

juce::File FileDialog::getChosenFile() const
{
    // Return presses the button even while it is disabled for a name that names nothing.
    return browser.currentFileIsValid() ? browser.getSelectedFile (0) : juce::File();
}

//==============================================================================
void FileDialog::selectionChanged()
{
    if (list == nullptr)
    {
        keepTypedFolder();
        return;
    }

    const auto highlighted = list->getSelectedFile (0);

    // As in the framework's list: a highlighted file is copied into the name box, a
    // folder is not. Typing afterwards replaces it.
    if (highlighted != juce::File() && !highlighted.isDirectory())
        putIntoNameBox (highlighted.getFileName());
}

void FileDialog::keepTypedFolder()
{
    // The framework's tree copies its highlighted folder into the name box whenever its
    // selection changes, and again when the box loses the focus (to the button). When
    // the box says something else, the user typed: the highlight goes, so that the tree
    // does not copy it back over the typed text.
    const auto highlighted = browser.getHighlightedFile();

    if (highlighted != juce::File() && highlighted.isDirectory() && browser.getSelectedFile (0) != highlighted)
        browser.deselectAllFiles();
}

void FileDialog::putIntoNameBox (const juce::String& name)
{
    browser.setFileName (name);

    // The box tells the dialog of its new text in a message of its own, later; the
    // buttons follow at once when the browser is told its (hidden) list changed.
    browser.getDisplayComponent()->sendSelectionChangeMessage();
}

void FileDialog::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
    {
        browser.setRoot (file);
        return;
    }

    putIntoNameBox (file.getFileName());
    okButton->triggerClick();
}

void FileDialog::nameBoxReturnPressed (const std::function<void()>& browsersOwnHandling)
{
    const auto text = nameBox->getText();
    const auto named = browser.getRoot().getChildFile (text);
    const auto isPath = text.containsChar (juce::File::getSeparatorChar());

    // A path to what the dialog chooses is taken at once, wherever it lies; a path to a
    // folder when choosing a file, or a plain name, is left to the browser, which opens
    // the folder or takes the file as a double click would.
    const auto takesAtOnce = isPath && (purpose == Purpose::chooseFolder ? named.isDirectory() : !named.isDirectory() && browser.currentFileIsValid());

    if (takesAtOnce)
        okButton->triggerClick();
    else if (browsersOwnHandling)
        browsersOwnHandling();
}

//==============================================================================
bool FileDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Whether the dialog is up: while the path box's text is edited, its label is the
    // modal one.
    if (!key.isKeyCode (juce::KeyPress::escapeKey) || !dialogBox.isShowing())
        return false;

    cancel();
    return true;
}

void FileDialog::cancel()
{
    // What the Cancel button does: a hidden dialog leaves its modal state with 0.
    dialogBox.setVisible (false);
}

void FileDialog::componentMovedOrResized (juce::Component& moved, bool, bool)
{
    // The own list takes the place the browser lays out for its hidden one.
    if (list != nullptr && &moved != pathBox)
        list->setBounds (moved.getBounds());
}

void FileDialog::componentChildrenChanged (juce::Component& parent)
{
    if (&parent == pathBox)
        setUpPathLabel();
}

void FileDialog::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.addKeyListener (this);
    editor.setHasFocusOutline (true);
}
