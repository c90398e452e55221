#pragma once

#include "CommandIds.h"
#include "FirmwareFileChooser.h"
#include "FirmwareJobs.h"
#include "ModuleSessionConfiguration.h"
#include "SessionDocumentActions.h"
#include "TDMSessionConfiguration.h"

#include <juce_gui_extra/juce_gui_extra.h>

class Controller;
class MainMenu;

//==============================================================================
/**
    The program's one command target: declares the 22 commands (CommandIds.h) with
    their names, descriptions, categories, keys and enabled states, performs them,
    keeps the list of recently opened session files, owns the main menu and shows the
    Session's messages as warning boxes.

    Menus, buttons, the tray icon and the main window only invoke command numbers
    through getCommandManager(); everything a command does is decided here. The
    session commands go through the document operations, the firmware commands
    through a file chooser and the firmware jobs; all three can be replaced
    (setDocumentActions(), setFileChooser(), setFirmwareJobs()), so tests answer
    instead of a user.

    Every box goes through the task queue, one at a time. A member of the Controller;
    message thread only.
*/
class Commander : public juce::ApplicationCommandTarget,
                  private juce::ChangeListener,
                  private ModuleSessionConfiguration::Listener,
                  private juce::Value::Listener
{
public:
    /** The most session files the recent list holds. */
    static constexpr int maxRecentFiles = 10;

    /** A Commander with an empty recent list and no menu yet; initialise() finishes it. */
    explicit Commander (Controller& controller);

    /** Stops listening, writes the recent list into the settings, leaves the listener
        lists of the Session, its document and the TDM configurations, then deletes the
        chooser and the menu.
    */
    ~Commander() override;

    /** Loads the recent list from the setting RecentFiles, registers the commands,
        creates the main menu, shows a message the Session already holds, then listens
        to the Session and its message. Called once, at start-up.
    */
    void initialise();

    //==============================================================================
    /** Returns none: this is the only target. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    /** The command numbers 1 to 22. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    /** Name, description, category, default key and enabled state; another number leaves the info alone. */
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    /** Performs a command; returns false for the Bluetooth commands and unknown numbers. */
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    /** The exit path: a session document with a file is first offered for saving; only
        a save that succeeded, a choice not to save, or nothing to save goes on (the file
        goes to the head of the recent list), and then the Controller quits. Also used
        when the system asks the program to end.
    */
    void quitApplication();

    /** Opens a session file of the recent list: one that fails to load leaves the list.
        Unsaved changes of a document with a file are first offered for saving, as on
        exit; only a save that succeeded or a choice not to save goes on to the load.
    */
    void openSessionFile (const juce::String& path);

    /** Puts the document's file at the head of the recent list when it exists on disk,
        then writes the list into the settings.
    */
    void addDocumentToRecentFiles();

    /** Writes the recent list into the setting RecentFiles (paths joined by "\n"). */
    void saveRecentFiles();

    /** Command 11: choose an image file, confirm, then download it to the selected unit. */
    void downloadFirmware();

    /** Commands 9 and 10: choose a module image file, then write it to the module in the slot. */
    void updateModuleFirmware (int slot);

    //==============================================================================
    /** The command manager that every menu, button and key invokes commands through. */
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    /** The recent session files, most recent first. */
    juce::RecentlyOpenedFilesList& getRecentFiles() noexcept { return recentFiles; }

    /** The main menu; nullptr before initialise(). */
    MainMenu* getMainMenu() const noexcept { return mainMenu.get(); }

    /** Whether a command may run now (the enabled rule behind getCommandInfo()). */
    bool isCommandEnabled (juce::CommandID commandID) const;

    /** The module tree the Bluetooth rows set before they invoke a Bluetooth command. */
    juce::ValueTree bluetoothModuleTree;

    //==============================================================================
    /** Replaces the document operations (the program's own dialogs by default). */
    void setDocumentActions (std::unique_ptr<SessionDocumentActions> actions);

    /** Replaces the firmware file chooser (the program's file dialog by default). */
    void setFileChooser (std::unique_ptr<FirmwareFileChooser> chooser);

    /** Replaces the firmware jobs (QVMFirmware's strategies by default). */
    void setFirmwareJobs (std::unique_ptr<FirmwareJobs> jobs);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void moduleRegistersChanged (ModuleSessionConfiguration& configuration) override;
    void valueChanged (juce::Value& value) override;
    void messageValueChanged();

    void newSession();
    void openSession();
    void chooseSessionFileToLoad();
    void loadSessionFile (const juce::String& path);
    void saveSession (bool askForFile);
    void closeMainWindow();
    void showAboutDialog();
    void updateModuleSettings (int slot);
    void revertFirmware();

    /** Runs then() only when the document is saved, not saved by choice, or has nothing
        to save; a document without a file goes straight on.
    */
    void saveDocumentThen (std::function<void()> then);
    /** The document's file goes to the head of the recent list, which is stored. */
    void rememberSavedDocument (bool refreshMenu);
    void loadRecentFiles();
    void listenToTDMConfigurations();
    void leaveTDMConfigurations();
    void updateCommandStatus();

    void chooseFirmwareFile (const juce::String& title, bool startFolderMustExist, std::function<void (const juce::File&)> onChosen);
    void askThen (const juce::String& question, const juce::String& firstButton, const juce::String& secondButton, std::function<void()> onFirstButton);
    void showWarning (const juce::String& text);

    bool isUnitReady() const;
    TDMSessionConfiguration* getTDMConfiguration (int slot) const;
    juce::File getFirmwareStartFolder (bool mustExist) const;
    FirmwareJobs& getFirmwareJobs();
    FirmwareJobs::Completion reportFirmwareJob (const juce::String& completionText);
    SessionDocumentActions& getDocumentActions();
    FirmwareFileChooser& getFileChooser();

    Controller& controller;
    juce::ApplicationCommandManager commandManager;
    juce::RecentlyOpenedFilesList recentFiles;
    std::unique_ptr<MainMenu> mainMenu;
    std::unique_ptr<FirmwareFileChooser> fileChooser;
    std::unique_ptr<SessionDocumentActions> documentActions;
    std::unique_ptr<FirmwareJobs> firmwareJobs;
    juce::Array<juce::WeakReference<TDMSessionConfiguration>> listenedConfigurations;
    bool isListeningToSession = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Commander)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Commander)
};
