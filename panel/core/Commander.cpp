/*
 * Implements the program's single command target, driven by the `commandDescriptions` table and
 * the live state of the unit, the session and its module configurations. `getCommandInfo` reads a
 * command's text and key from the table and asks `isCommandEnabled` whether it is active;
 * `perform` dispatches to the session, firmware and window actions. Session actions that would
 * replace or close a document go through `saveDocumentThen`, which runs the follow-up only after a
 * successful save answer. Every asynchronous callback holds a WeakReference, so an answer that
 * arrives after the Commander is gone does nothing. The Session's change broadcaster, its document
 * and the TDM configurations all feed `updateCommandStatus`, so menus follow the state without
 * polling.
 */
#include "Commander.h"

#include "Controller.h"
#include "IdentifierTable.h"
#include "ui/AboutDialog.h"
#include "ui/MainMenu.h"

namespace
{
// One row per command, read by `getCommandInfo` through `findDescription`.
struct CommandDescription
{
    juce::CommandID id;
    const char* name;
    const char* description;
    const char* category;
    // For example, 'n' becomes the default keypress command-modifier+N; rows holding 0 get no
    // default keypress.
    char key; // with the command modifier (Ctrl); 0 for none
};

// The per-slot commands take two consecutive ids, base and base + 1, one per module slot. The
// handlers subtract the base to get slot 0 or 1.
constexpr CommandDescription commandDescriptions[] = {
    {CommandIds::newSession, "New session", "Create a new session", "File", 'n'},
    {CommandIds::openSession, "Open a session file", "Open a session", "File", 'o'},
    {CommandIds::saveSession, "Save session file", "Save the current session", "File", 's'},
    {CommandIds::saveSessionAs, "Save session file as...", "Save the current session with a different file name...", "File", 0},
    {CommandIds::clearRecentFiles, "Clear menu", "Clear list of most recent files", "File", 0},
    {CommandIds::exit, "Exit", "Save the current session and exit", "File", 0},
    {CommandIds::updateModuleSettings, "Update module settings", "Update the settings for this module", "Module", 0},
    {CommandIds::updateModuleSettings + 1, "Update module settings", "Update the settings for this module", "Module", 0},
    {CommandIds::updateModuleFirmware, "Update module firmware", "Update the firmware for this module", "Module", 0},
    {CommandIds::updateModuleFirmware + 1, "Update module firmware", "Update the firmware for this module", "Module", 0},
    {CommandIds::downloadFirmware, "Download firmware", "Download firmware", "Firmware", 0},
    {CommandIds::revertFirmware, "Revert firmware", "Revert firmware to factory image", "Firmware", 0},
    {CommandIds::bluetoothScan, "Bluetooth Scan", "Scan for Bluetooth devices in pairing mode", "Bluetooth", 0},
    {CommandIds::bluetoothPair, "Bluetooth Pair", "Pair with a Bluetooth device", "Bluetooth", 0},
    {CommandIds::bluetoothUnpair, "Bluetooth Unpair", "Forget about a Bluetooth device", "Bluetooth", 0},
    {CommandIds::bluetoothConnectProfile, "Bluetooth Connect Profile", "Connect the selected profile for this device", "Bluetooth", 0},
    {CommandIds::bluetoothDisconnectAllProfiles, "Bluetooth Disconnect All Profiles", "Disconnect all profiles", "Bluetooth", 0},
    {CommandIds::bluetoothStartProfile, "Bluetooth Start Profile", "Start streaming over Profile", "Bluetooth", 0},
    {CommandIds::bluetoothStopProfile, "Bluetooth Stop Profile", "Stop Profile streaming", "Bluetooth", 0},
    {CommandIds::showMainWindow, "Show main window", "Show the main window", "Window", 0},
    {CommandIds::closeMainWindow, "Close main window", "Close the main window", "Window", 0},
    {CommandIds::about, "About Control Panel", "About Control Panel", "Help", 0},
};

// Linear search over the table. An id missing from the table returns nullptr, and `getCommandInfo`
// then leaves its result untouched.
const CommandDescription* findDescription (juce::CommandID id)
{
    for (const auto& description : commandDescriptions)
        if (description.id == id)
            return &description;

    return nullptr;
}

/** The lowest unit firmware version that can download and revert firmware. */
constexpr juce::uint32 firstFirmwareWithDownload = 0x50;

/** The version word of a TDM module whose version is unknown. */
constexpr juce::uint16 unknownModuleVersion = 0xFFFF;

// Shared by the download and revert confirmations, so both ask the same question.
const char* const disconnectOutputsQuestion = "Please disconnect all outputs from this unit.";
} // namespace

//==============================================================================
Commander::Commander (Controller& owner) : controller (owner)
{
    // Once ten files are listed, adding another drops the oldest.
    recentFiles.setMaxNumberOfItems (maxRecentFiles);
}

// Listeners are removed before the members they point into go away. The recent list is written
// here as well, so the last changes reach the settings tree.
Commander::~Commander()
{
    auto& session = controller.getSession();
    session.getMessage().removeListener (this);
    saveRecentFiles();

    // Only `initialise` adds this listener, so a Commander that was never initialised skips the
    // removal.
    if (isListeningToSession)
        session.getChangeBroadcaster().removeChangeListener (this);

    if (auto* document = session.getDocument())
        document->removeChangeListener (this);

    leaveTDMConfigurations();
    fileChooser.reset();
    mainMenu.reset();
    // From here on every WeakReference to this Commander reads null, so late dialog or job
    // callbacks return early.
    masterReference.clear();
}

// Must run once after construction. `registerAllCommandsForTarget` immediately calls
// `getAllCommands` and `getCommandInfo`, which query the controller's session and unit.
void Commander::initialise()
{
    // Loaded before `MainMenu` is built, so the menu is constructed around the stored list rather
    // than an empty one.
    loadRecentFiles();

    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    mainMenu = std::make_unique<MainMenu> (controller, recentFiles);
    mainMenu->setApplicationCommandManagerToWatch (&commandManager);

    // A message the Session held before the listener was added would otherwise never be shown,
    // since `valueChanged` fires only on later changes.
    messageValueChanged();

    auto& session = controller.getSession();
    session.getChangeBroadcaster().addChangeListener (this);
    isListeningToSession = true;
    session.getMessage().addListener (this);
}

void Commander::setDocumentActions (std::unique_ptr<SessionDocumentActions> actions)
{
    documentActions = std::move (actions);
}

void Commander::setFileChooser (std::unique_ptr<FirmwareFileChooser> chooser)
{
    fileChooser = std::move (chooser);
}

void Commander::setFirmwareJobs (std::unique_ptr<FirmwareJobs> jobs)
{
    firmwareJobs = std::move (jobs);
}

//==============================================================================
juce::ApplicationCommandTarget* Commander::getNextCommandTarget()
{
    // No chain: commands this target does not handle are simply not performed.
    return nullptr;
}

void Commander::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Registers every id in the closed range from `first` to `last`, including both ends.
    for (auto id = CommandIds::first; id <= CommandIds::last; ++id)
        commands.add (id);
}

void Commander::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* description = findDescription (commandID);

    if (description == nullptr)
        return;

    // Flags are 0; the active state is set separately below from the current enabled rule.
    result.setInfo (description->name, description->description, description->category, 0);

    if (description->key != 0)
        result.addDefaultKeypress (description->key, juce::ModifierKeys::commandModifier);

    result.setActive (isCommandEnabled (commandID));
}

bool Commander::isCommandEnabled (juce::CommandID commandID) const
{
    switch (commandID)
    {
        case CommandIds::newSession:
        case CommandIds::openSession:
        case CommandIds::saveSession:
        case CommandIds::saveSessionAs:
            // File commands need a selected unit that has modules and a session document; see
            // `isUnitReady`.
            return isUnitReady();

        case CommandIds::updateModuleSettings:
        case CommandIds::updateModuleSettings + 1:
        {
            // For example, updateModuleSettings + 1 gives slot 1. The command stays disabled while
            // that slot has no TDM configuration or its version word is still 0xFFFF.
            const auto* tdm = getTDMConfiguration (commandID - CommandIds::updateModuleSettings);
            return tdm != nullptr && tdm->getFirmwareVersion() != unknownModuleVersion;
        }

        case CommandIds::updateModuleFirmware:
        case CommandIds::updateModuleFirmware + 1:
        {
            // Slot derived the same way as above; any module configuration type may allow this,
            // not only TDM.
            const auto configuration = controller.getSession().getModuleConfiguration (commandID - CommandIds::updateModuleFirmware);
            return configuration != nullptr && configuration->canUpdateFirmware();
        }

        case CommandIds::downloadFirmware:
        case CommandIds::revertFirmware:
        {
            const auto unit = controller.getSelectedUnit();
            // A unit reporting version 0x4F stays disabled; 0x50 and above enables both download
            // and revert.
            return unit != nullptr && unit->getFirmwareVersion() >= firstFirmwareWithDownload;
        }

        case CommandIds::bluetoothScan:
        case CommandIds::bluetoothPair:
        case CommandIds::bluetoothUnpair:
        case CommandIds::bluetoothConnectProfile:
        case CommandIds::bluetoothDisconnectAllProfiles:
        case CommandIds::bluetoothStartProfile:
        case CommandIds::bluetoothStopProfile:
            return controller.getSession().hasBluetoothModule();

        default:
            // Reached by the recent-files, exit, window and about commands, which are always
            // enabled.
            return true;
    }
}

bool Commander::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;

    // Commands that end with break fall through to the status refresh at the end. The window
    // commands return early without it.
    switch (id)
    {
        case CommandIds::newSession:
            newSession();
            break;
        case CommandIds::openSession:
            openSession();
            break;
        case CommandIds::saveSession:
            saveSession (false);
            break;
        case CommandIds::saveSessionAs:
            saveSession (true);
            break;
        case CommandIds::clearRecentFiles:
            recentFiles.clear();
            break;
        case CommandIds::exit:
            quitApplication();
            break;
        case CommandIds::updateModuleSettings:
        case CommandIds::updateModuleSettings + 1:
            updateModuleSettings (id - CommandIds::updateModuleSettings);
            break;
        case CommandIds::updateModuleFirmware:
        case CommandIds::updateModuleFirmware + 1:
            updateModuleFirmware (id - CommandIds::updateModuleFirmware);
            break;
        case CommandIds::downloadFirmware:
            downloadFirmware();
            break;
        case CommandIds::revertFirmware:
            revertFirmware();
            break;
        case CommandIds::about:
            showAboutDialog();
            break;

        case CommandIds::showMainWindow:
            if (controller.getSelectedUnit() != nullptr)
                controller.getApplication().showMainWindow();
            return true;

        case CommandIds::closeMainWindow:
            closeMainWindow();
            return true;

        default: // the Bluetooth commands are the Bluetooth page's to handle
            return false;
    }

    // Enabled states may have changed, so menus and buttons re-query `getCommandInfo`.
    // Asynchronous actions refresh again later through the change callbacks.
    updateCommandStatus();
    return true;
}

//==============================================================================
void Commander::newSession()
{
    saveDocumentThen ([this]
                      { controller.getSession().newSession(); });
}

void Commander::openSession()
{
    // A loaded file replaces the unit's settings: unsaved changes are offered first.
    saveDocumentThen ([this]
                      { chooseSessionFileToLoad(); });
}

void Commander::chooseSessionFileToLoad()
{
    auto* document = controller.getSession().getDocument();

    if (document == nullptr)
        return;

    // Only a load that succeeded puts the file into the recent list. The weak reference covers a
    // Commander destroyed while the dialog was open.
    auto onLoaded = [weakThis = juce::WeakReference<Commander> (this)] (juce::Result result)
    {
        if (weakThis != nullptr && result.wasOk())
            weakThis->addDocumentToRecentFiles();
    };

    getDocumentActions().loadFromUserSpecifiedFile (*document, std::move (onLoaded));
}

void Commander::saveSession (bool askForFile)
{
    auto* document = controller.getSession().getDocument();

    if (document == nullptr)
        return;

    // `askForFile` is passed on so that only a Save As refreshes the menu, where the file name may
    // have changed.
    auto saved = [weakThis = juce::WeakReference<Commander> (this), askForFile] (SessionDocumentActions::SaveResult result)
    {
        if (weakThis != nullptr && result == juce::FileBasedDocument::savedOk)
            weakThis->rememberSavedDocument (askForFile);
    };

    if (askForFile)
        getDocumentActions().saveAsInteractive (*document, std::move (saved));
    else
        getDocumentActions().save (*document, std::move (saved));
}

void Commander::closeMainWindow()
{
    saveDocumentThen ([this]
                      { controller.getApplication().closeMainWindow(); });
}

void Commander::quitApplication()
{
    saveDocumentThen ([this]
                      { controller.quit(); });
}

// A document that is missing or has an empty title has nothing to offer for saving, so `then` runs
// immediately and synchronously.
void Commander::saveDocumentThen (std::function<void()> then)
{
    auto* document = controller.getSession().getDocument();

    if (document == nullptr || document->getDocumentTitle().isEmpty())
    {
        then();
        return;
    }

    auto onAnswered = [weakThis = juce::WeakReference<Commander> (this), then = std::move (then)] (SessionDocumentActions::SaveResult result)
    {
        // A failed write is no save: what follows would lose the user's changes.
        if (weakThis == nullptr || result != juce::FileBasedDocument::savedOk)
            return;

        weakThis->rememberSavedDocument (true);
        // Reached only after `weakThis` was checked, so the raw this captured inside `then` still
        // refers to a live Commander.
        then();
    };

    getDocumentActions().saveIfNeededAndUserAgrees (*document, std::move (onAnswered));
}

//==============================================================================
void Commander::openSessionFile (const juce::String& path)
{
    // The path is copied into the lambda because the save question may be answered after the
    // caller's string is gone.
    saveDocumentThen ([this, path]
                      { loadSessionFile (path); });
}

void Commander::loadSessionFile (const juce::String& path)
{
    auto* document = controller.getSession().getDocument();

    if (document == nullptr)
        return;

    // A relative path becomes an empty File. For example, "sessions/a.xml" produces the failed
    // result below without touching the disk.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    const auto result = file != juce::File() ? getDocumentActions().loadFrom (*document, file)
                                             : juce::Result::fail ("Not a full path: " + path);

    if (result.failed())
    {
        // Only a real file can be removed from the list. The list is stored even when nothing was
        // removed.
        if (file != juce::File())
            recentFiles.removeFile (file);

        saveRecentFiles();
    }
    else
    {
        addDocumentToRecentFiles();
    }

    updateCommandStatus();
}

void Commander::addDocumentToRecentFiles()
{
    auto* document = controller.getSession().getDocument();

    // A document without a file on disk (new, or deleted meanwhile) is not listed.
    if (document == nullptr || !document->getFile().existsAsFile())
        return;

    recentFiles.addFile (document->getFile());
    saveRecentFiles();
}

void Commander::rememberSavedDocument (bool refreshMenu)
{
    auto* document = controller.getSession().getDocument();

    // A file deleted meanwhile is no recent file (a save-first step that saved nothing).
    if (document != nullptr && document->getFile().existsAsFile())
        recentFiles.addFile (document->getFile());

    saveRecentFiles();

    // `mainMenu` is null before `initialise`, so the refresh is skipped then.
    if (refreshMenu && mainMenu != nullptr)
        mainMenu->menuItemsChanged();
}

void Commander::saveRecentFiles()
{
    // `RecentlyOpenedFilesList::toString` joins the paths with newlines; `loadRecentFiles` splits
    // them again with `addLines`.
    controller.getSettingsTree().setProperty (getIdentifierTable().RecentFiles, recentFiles.toString(), nullptr);
}

void Commander::loadRecentFiles()
{
    juce::StringArray paths;
    paths.addLines (controller.getSettingsTree()[getIdentifierTable().RecentFiles].toString());

    // Cleared first, so a second load replaces the list instead of merging into it.
    recentFiles.clear();

    // Most recent first: adding from the last keeps the stored order. Lines that are no
    // full path (a hand-edited file) are dropped.
    for (int i = paths.size(); --i >= 0;)
        if (juce::File::isAbsolutePath (paths[i]))
            recentFiles.addFile (juce::File (paths[i]));
}

//==============================================================================
void Commander::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& session = controller.getSession();

    // A session change may bring a new document or new module configurations, so listening is
    // extended to them. Changes from the document only refresh the command status.
    if (source == &session.getChangeBroadcaster())
    {
        if (auto* document = session.getDocument())
            document->addChangeListener (this); // a second add is ignored

        listenToTDMConfigurations();
    }

    updateCommandStatus();
}

void Commander::moduleRegistersChanged (ModuleSessionConfiguration&)
{
    // A register change can replace an unknown version word, which enables the module settings
    // command for that slot.
    updateCommandStatus();
}

void Commander::valueChanged (juce::Value&)
{
    messageValueChanged();
}

void Commander::messageValueChanged()
{
    const auto text = controller.getSession().getMessage().toString();

    // An empty message means there is nothing to report.
    if (text.isNotEmpty())
        showWarning (text);
}

void Commander::listenToTDMConfigurations()
{
    // Configurations destroyed since the last call are pruned, so the list does not keep growing
    // with dead references.
    listenedConfigurations.removeIf ([] (const auto& configuration)
                                     { return configuration == nullptr; });

    for (int slot = 0; slot < TaskQueue::numModuleSlots; ++slot)
    {
        if (auto* tdm = getTDMConfiguration (slot))
        {
            tdm->addListener (this); // a second add is ignored

            // The contains check keeps each configuration listed once, so `leaveTDMConfigurations`
            // removes the listener once per configuration.
            if (!listenedConfigurations.contains (tdm))
                listenedConfigurations.add (tdm);
        }
    }
}

void Commander::leaveTDMConfigurations()
{
    // Configurations already destroyed are skipped; their weak references read null.
    for (auto& configuration : listenedConfigurations)
        if (auto* tdm = configuration.get())
            tdm->removeListener (this);

    listenedConfigurations.clear();
}

void Commander::updateCommandStatus()
{
    commandManager.commandStatusChanged();
}

//==============================================================================
void Commander::updateModuleSettings (int slot)
{
    auto* tdm = getTDMConfiguration (slot);

    if (tdm == nullptr)
        return;

    // An empty result string means the write succeeded; any other text is the error shown to the
    // user.
    auto onWritten = [weakThis = juce::WeakReference<Commander> (this)] (const juce::String& result)
    {
        if (weakThis != nullptr && result.isNotEmpty())
            weakThis->showWarning ("TDM write error: " + result);
    };

    tdm->writeRegisters (std::move (onWritten));
}

void Commander::downloadFirmware()
{
    // Runs only after the chooser returned a real file. The unit is looked up when the user
    // confirms, not when the file is chosen.
    auto confirm = [this] (const juce::File& image)
    {
        auto download = [this, path = image.getFullPathName()]
        {
            getFirmwareJobs().downloadUnitFirmware (controller.getSelectedUnit(), path, reportFirmwareJob ("Firmware update complete."));
        };

        askThen (disconnectOutputsQuestion, "Continue", "Stop", std::move (download));
    };

    // False lets the chooser start in the stored folder even if it no longer exists.
    chooseFirmwareFile ("Please select the firmware image file", false, std::move (confirm));
}

void Commander::revertFirmware()
{
    auto revert = [this]
    {
        getFirmwareJobs().revertUnitFirmware (reportFirmwareJob ("Firmware reversion complete."));
    };

    // Two questions in a row: a Revert answer leads to the disconnect question, and only Continue
    // starts the job. The `revert` lambda is copied into the second question.
    askThen ("Revert this unit to the factory firmware?", "Revert", "Don't revert", [this, revert]
             { askThen (disconnectOutputsQuestion, "Continue", "Stop", revert); });
}

void Commander::updateModuleFirmware (int slot)
{
    auto update = [this, slot] (const juce::File& image)
    {
        // The firmware report starts it again.
        controller.getHeartbeat().stop();
        getFirmwareJobs().updateModuleFirmware (controller.getSelectedUnit(), slot, image.getFullPathName(), reportFirmwareJob ("Firmware update complete"));
    };

    // True makes the start folder fall back to the home folder when the stored one is gone.
    chooseFirmwareFile ("Select module firmware image", true, std::move (update));
}

void Commander::chooseFirmwareFile (const juce::String& title, bool startFolderMustExist, std::function<void (const juce::File&)> onChosen)
{
    auto onClosed = [weakThis = juce::WeakReference<Commander> (this), onChosen = std::move (onChosen)] (const juce::File& chosen)
    {
        // An empty File is treated as a cancelled chooser: no folder is stored and nothing runs.
        if (weakThis == nullptr || chosen == juce::File())
            return;

        // One folder for every firmware chooser: the next one starts here.
        const auto folder = chosen.getParentDirectory().getFullPathName();
        weakThis->controller.getSettingsTree().setProperty (getIdentifierTable().LastFolder, folder, nullptr);
        onChosen (chosen);
    };

    // Only files matching "*.bin" are offered.
    getFileChooser().chooseFile (title, getFirmwareStartFolder (startFolderMustExist), "*.bin", std::move (onClosed));
}

void Commander::askThen (const juce::String& question, const juce::String& firstButton, const juce::String& secondButton, std::function<void()> onFirstButton)
{
    auto onAnswered = [weakThis = juce::WeakReference<Commander> (this), onFirstButton = std::move (onFirstButton)] (int answer)
    {
        // Answer 1 is the first button; any other answer, or a destroyed Commander, drops the
        // action.
        if (weakThis != nullptr && answer == 1)
            onFirstButton();
    };

    controller.getTaskQueue().showOkCancelBox (question, firstButton, secondButton, std::move (onAnswered));
}

void Commander::showWarning (const juce::String& text)
{
    controller.getTaskQueue().showMessageBox (text, juce::MessageBoxIconType::WarningIcon);
}

void Commander::showAboutDialog()
{
    constexpr int aboutWidth = 380, aboutHeight = 150;
    auto dialog = std::make_unique<AboutDialog>();
    dialog->setSize (aboutWidth, aboutHeight);

    juce::DialogWindow::LaunchOptions options;
    // Ownership moves to the dialog content, which deletes the component with the window.
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Velto";
    options.dialogBackgroundColour = juce::Colour (0xffffffff);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    // What launchAsync() does, except that the content keeps its size: the framework
    // switches to the native title bar after sizing the window for its own one.
    auto* window = options.create();
    window->setContentComponentSize (aboutWidth, aboutHeight);
    // The last argument makes the window delete itself when dismissed, so nothing here keeps a
    // pointer to it.
    window->enterModalState (true, nullptr, true);
}

//==============================================================================
bool Commander::isUnitReady() const
{
    return controller.hasUnitWithModules() && controller.getSession().getDocument() != nullptr;
}

TDMSessionConfiguration* Commander::getTDMConfiguration (int slot) const
{
    // The dynamic_cast yields nullptr both for an empty slot and for a slot holding another kind
    // of module configuration.
    return dynamic_cast<TDMSessionConfiguration*> (controller.getSession().getModuleConfiguration (slot).get());
}

// Examples: an empty or relative stored value gives the home folder. An absolute stored folder
// that was deleted is returned when `mustExist` is false, and replaced by the home folder when it
// is true.
juce::File Commander::getFirmwareStartFolder (bool mustExist) const
{
    const auto profile = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto stored = controller.getSettingsTree()[getIdentifierTable().LastFolder].toString();

    if (!juce::File::isAbsolutePath (stored))
        return profile;

    const juce::File lastFolder (stored);
    return !mustExist || lastFolder.exists() ? lastFolder : profile;
}

// Builds the completion every firmware job reports through. The job's result string and this
// command's completion text both go to the Firmware object.
FirmwareJobs::Completion Commander::reportFirmwareJob (const juce::String& completionText)
{
    return [weakThis = juce::WeakReference<Commander> (this), completionText] (const juce::String& result)
    {
        if (weakThis != nullptr)
            weakThis->controller.getFirmware().firmwareDone (result, completionText);
    };
}

FirmwareJobs& Commander::getFirmwareJobs()
{
    // Created on first use unless `setFirmwareJobs` already supplied a replacement.
    if (firmwareJobs == nullptr)
        firmwareJobs = FirmwareJobs::createFor (controller.getFirmware());

    return *firmwareJobs;
}

SessionDocumentActions& Commander::getDocumentActions()
{
    // Same lazy default as above; `setDocumentActions` given earlier wins.
    if (documentActions == nullptr)
        documentActions = SessionDocumentActions::createWithDialogs (controller.getTaskQueue());

    return *documentActions;
}

FirmwareFileChooser& Commander::getFileChooser()
{
    // Same lazy default as above; `setFileChooser` given earlier wins.
    if (fileChooser == nullptr)
        fileChooser = FirmwareFileChooser::createDialog();

    return *fileChooser;
}
