#pragma once

// A Controller over emulated units, wired as the application wires it, with fakes in
// place of the application, the clock, the document prompts, the firmware file
// chooser and the firmware jobs.

#include "panel/core/Controller.h"
#include "panel/core/IdentifierTable.h"

#include "driver/EmulatorControl.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/** Stands in for the application: records what the Controller and Commander ask of it.
    onShowMainWindow and onClose, when set, run each time the main window is shown or closed
    (the program's own shows run the firmware check, its closes delete the window).
*/
struct RecordingShell : ApplicationShell
{
    void showMainWindow() override
    {
        calls.push_back ("show");

        if (onShowMainWindow)
            onShowMainWindow();
    }

    void closeMainWindow() override
    {
        calls.push_back ("close");

        if (onClose)
            onClose();
    }

    void postQuitMessage() override { calls.push_back ("quit"); }

    int count (const std::string& call) const { return (int) std::count (calls.begin(), calls.end(), call); }

    std::vector<std::string> calls;
    std::function<void()> onShowMainWindow;
    std::function<void()> onClose; ///< what closing does besides being recorded, e.g. delete a window
};

/** Answers the document's prompts as a user would, without any box or chooser. */
struct ScriptedDocumentActions : SessionDocumentActions
{
    enum class Answer
    {
        save,    ///< "save changes?": yes
        discard, ///< "save changes?": no
        cancel   ///< "save changes?": cancel
    };

    void saveIfNeededAndUserAgrees (Session::Document& document, SaveCallback callback) override
    {
        ++prompts;

        if (!document.hasChangedSinceSaved())
            callback (juce::FileBasedDocument::savedOk);
        else if (answer == Answer::save)
            callback (document.save (false, false));
        else if (answer == Answer::discard)
            callback (juce::FileBasedDocument::savedOk);
        else
            callback (juce::FileBasedDocument::userCancelledSave);
    }

    void save (Session::Document& document, SaveCallback callback) override
    {
        if (document.getFile() == juce::File())
            document.setFile (fileToChoose);

        callback (document.save (false, false));
    }

    void saveAsInteractive (Session::Document& document, SaveCallback callback) override
    {
        callback (document.saveAs (fileToChoose, false, false, false));
    }

    void loadFromUserSpecifiedFile (Session::Document& document, LoadCallback callback) override
    {
        callback (fileToChoose == juce::File() ? juce::Result::fail ("cancelled") : document.loadFrom (fileToChoose, false));
    }

    juce::Result loadFrom (Session::Document& document, const juce::File& file) override
    {
        return document.loadFrom (file, false);
    }

    Answer answer = Answer::save;
    juce::File fileToChoose; ///< what the file choosers return; none: cancelled
    int prompts = 0;
};

/** A firmware file chooser that records what it was asked and answers with a chosen file. */
struct ScriptedFileChooser : FirmwareFileChooser
{
    struct Request
    {
        juce::String title;
        juce::File startLocation;
        juce::String patterns;
    };

    void chooseFile (const juce::String& title, const juce::File& startLocation, const juce::String& patterns, Callback callback) override
    {
        requests.push_back ({title, startLocation, patterns});
        callback (answer);
    }

    juce::File answer; ///< the file the user picks; none: cancelled
    std::vector<Request> requests;
};

/** Records the firmware jobs handed over; the test completes them. */
struct RecordingFirmwareJobs : FirmwareJobs
{
    struct Job
    {
        std::string kind; ///< "download", "revert" or "module"
        QVMXUInterfaceWindows::Ptr unit;
        int slot = -1;
        juce::String path;
        Completion completion;
    };

    void downloadUnitFirmware (QVMXUInterfaceWindows::Ptr unit, const juce::String& path, Completion completion) override
    {
        jobs.push_back ({"download", std::move (unit), -1, path, std::move (completion)});
    }

    void revertUnitFirmware (Completion completion) override
    {
        jobs.push_back ({"revert", nullptr, -1, {}, std::move (completion)});
    }

    void updateModuleFirmware (QVMXUInterfaceWindows::Ptr unit, int slot, const juce::String& path, Completion completion) override
    {
        jobs.push_back ({"module", std::move (unit), slot, path, std::move (completion)});
    }

    std::vector<Job> jobs;
};

/** The profiles of an emulator without units. */
inline const std::vector<std::string> noUnits;

//==============================================================================
/**
    Emulated units of the given profiles, a private settings folder and a Controller
    built and wired in the application's order (connect, first refresh, then the
    Controller listens), with the fakes above in place. The clock is the test's.

    beforeConnecting runs on the built Controller before it is wired; storedSettings
    edits the settings an earlier run left on disk, before the Controller is built;
    settingsFileBeforeStart then gets the settings file, to spoil it as a user might.
*/
class TestController
{
public:
    explicit TestController (const std::vector<std::string>& profiles = {"default"},
                             std::function<void (Controller&)> beforeConnecting = {},
                             std::function<void (juce::ValueTree)> storedSettings = {},
                             std::function<void (const juce::File&)> settingsFileBeforeStart = {})
        : emulatorFolder (profiles),
          configHome ("XDG_CONFIG_HOME", folder.getPath())
    {
        emulator().setMetersMoving (false);

        if (storedSettings)
        {
            Settings earlierRun;
            storedSettings (earlierRun.getTree());
        }

        if (settingsFileBeforeStart)
            settingsFileBeforeStart (getSettingsFile());

        controller = std::make_unique<Controller> (shell, [this]
                                                   { return now; });

        auto& commander = controller->getCommander();
        commander.setDocumentActions (std::unique_ptr<SessionDocumentActions> (documentActions = new ScriptedDocumentActions()));
        commander.setFileChooser (std::unique_ptr<FirmwareFileChooser> (fileChooser = new ScriptedFileChooser()));
        commander.setFirmwareJobs (std::unique_ptr<FirmwareJobs> (firmwareJobs = new RecordingFirmwareJobs()));

        if (beforeConnecting)
            beforeConnecting (*controller);

        controller->connectSession (nullptr);
        controller->getSession().refresh();
        controller->listenToSession();
    }

    ~TestController()
    {
        controller.reset();
        pumpPending();
    }

    emu::Emulator& emulator() { return emulatorFolder.emulator(); }
    Controller& operator*() { return *controller; }
    Controller* operator->() { return controller.get(); }

    /** The settings file the Controller keeps. */
    juce::File getSettingsFile() const { return Settings::getDefaultFile(); }

    /** Destroys the Controller (the program's shutdown). */
    void shutDown()
    {
        controller.reset();
        pumpPending();
    }

    /** Runs the message loop until the work under way has settled: the task queue has
        nothing to do (module reads and queued boxes are its tasks) or a box is up, and
        still so once what was posted meanwhile has arrived. False when it never settled.
        A check that nothing happened waits for this, not for a fixed time.
    */
    bool waitUntilSettled (int limitMilliseconds = 20000)
    {
        const auto isSettled = [this]
        {
            return !controller->getTaskQueue().hasCurrentTask()
                   || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
        };

        return pumpUntil ([&]
                          {
                              if (!isSettled())
                                  return false;
                              pumpPending();
                              return isSettled(); },
                          limitMilliseconds);
    }

    /** Runs the message loop until the unit list has (or has no) selected unit. */
    bool waitForUnit (bool present)
    {
        return pumpUntil ([this, present]
                          { return (controller->getSelectedUnit() != nullptr) == present; });
    }

    TempFolder folder;
    RecordingShell shell;
    juce::int64 now = 1'700'000'000'000;
    ScriptedDocumentActions* documentActions = nullptr;
    ScriptedFileChooser* fileChooser = nullptr;
    RecordingFirmwareJobs* firmwareJobs = nullptr;

private:
    emu::ScopedEmulatorFolder emulatorFolder;
    ScopedEnvironmentVariable configHome;

public:
    std::unique_ptr<Controller> controller;
};

/** Reads the Settings element of a saved settings file as a tree (invalid when unreadable). */
inline juce::ValueTree readSavedSettings (const juce::File& file)
{
    auto document = juce::parseXML (file);

    if (document == nullptr)
        return {};

    auto* value = document->getChildByAttribute ("name", "Settings");

    if (value == nullptr || value->getFirstChildElement() == nullptr)
        return {};

    return juce::ValueTree::fromXml (*value->getFirstChildElement());
}

} // namespace velto::test
