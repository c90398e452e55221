#pragma once

#include "ApplicationShell.h"
#include "Commander.h"
#include "CoreContext.h"
#include "DiagnosticLogger.h"
#include "Heartbeat.h"
#include "Session.h"
#include "Settings.h"
#include "TaskQueue.h"
#include "WallClock.h"
#include "firmware/QVMFirmware.h"
#include "ui/CustomLookAndFeel.h"

#include "device/QVMXUInterfaces.h"

class InterProcessBroadcasts;

//==============================================================================
/**
    The root of the control panel below the application object. It owns every
    long-lived part of the program by value, builds them in a fixed order, destroys
    them in the reverse order, decides what happens to the main window when units
    come and go, and carries out the orderly quit.

    Members in order of construction: the unit list (which loads the driver library,
    lists the units and starts watching plug-and-play events), the settings, the
    diagnostic logger, the task queue (whose state tree has a Module child per slot),
    the Session, the Heartbeat (running from here on), the Commander, the firmware
    prompts and the look and feel, which becomes every component's default. The unit
    list comes first, so its start-up lines never reach a log file; the warning boxes
    of the settings (an unreadable file, a folder that takes no file) and of the logger
    reach the task queue once that exists.

    When the Session changes (the Controller listens to it once the application has
    done its first refresh): with a unit, the main window is shown if the setting
    ShowMainWindowOnDeviceArrival says so; without one and with no task running, the
    main window closes at once when the tray icon is on (the program stays in the
    tray), else a 10-second countdown starts, at whose end the main window closes and,
    without a tray icon, the program ends. A unit that comes back stops the countdown.

    Message thread only.
*/
class Controller : private juce::ChangeListener,
                   private juce::Timer
{
public:
    /** How long a program without units waits before its main window closes. */
    static constexpr juce::int64 closeCountdownMilliseconds = 10000;

    /** The period of the countdown's check. */
    static constexpr int countdownTickMilliseconds = 100;

    /** Builds every member in order (see the class description). The application
        shell must outlive the Controller; the clock times the close countdown, and an
        empty one stands for the system clock.
    */
    explicit Controller (ApplicationShell& application, WallClock clock = {});

    /** Clears the default look and feel, then destroys the members in reverse order:
        the task queue cancels its tasks, the settings are saved once more, the unit
        list stops watching last.
    */
    ~Controller() override;

    //==============================================================================
    /** Makes the Session a listener of the unit list, of its own tree and of the
        inter-process broadcasts (none: it hears no broadcasts; they must outlive the
        Controller), then initialises the Commander (recent files, commands, menu).
        Called once by the application's start-up.
    */
    void connectSession (InterProcessBroadcasts* broadcasts);

    /** Makes the Controller a listener of the Session. The application calls this after
        its first refresh, so that start-up refresh does not reach it.
    */
    void listenToSession();

    /** The orderly quit: saves the settings, closes the log file, cancels every task,
        dismisses every modal component with result 0 (the oldest first) and posts the
        framework's quit message. The session document is not offered for saving here
        (the Commander's exit path does that first). While a firmware task is current
        all this waits until the task has ended (its completion has run).
    */
    void quit();

    //==============================================================================
    /** Starts (or restarts) the close countdown: the deadline is now plus 10 seconds,
        checked every 100 ms.
    */
    void startCloseCountdown();

    /** True while the close countdown runs. */
    bool isCountingDown() const noexcept { return isTimerRunning(); }

    /** One check of the countdown: a unit that is back stops it; past the deadline the
        main window is closed and the countdown ends. The timer calls it; tests call it
        directly with a clock of their own.
    */
    void timerCallback() override;

    /** The Session has changed; see the class description. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    /** The application object around the Controller. */
    ApplicationShell& getApplication() noexcept { return application; }
    /** The unit list, with the lock that guards every unit. */
    QVMXUInterfaces& getUnitList() noexcept { return unitList; }
    /** The settings store. */
    Settings& getSettings() noexcept { return settings; }
    /** The settings tree (a shared handle). */
    juce::ValueTree getSettingsTree() const { return settings.getTree(); }
    /** The diagnostic logger. */
    DiagnosticLogger& getDiagnosticLogger() noexcept { return diagnosticLogger; }
    /** The task queue, through which every box and firmware task goes. */
    TaskQueue& getTaskQueue() noexcept { return taskQueue; }
    /** The unit list, settings and task queue as the session and its modules take them. */
    CoreContext& getContext() noexcept { return context; }
    /** The session. */
    Session& getSession() noexcept { return session; }
    /** The one heartbeat of the views. */
    Heartbeat& getHeartbeat() noexcept { return heartbeat; }
    /** The command target with its command manager. */
    Commander& getCommander() noexcept { return commander; }
    /** The firmware prompts and update strategies. */
    QVMFirmware& getFirmware() noexcept { return firmware; }
    /** The look and feel every component uses by default. */
    CustomLookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }

    /** The selected unit, taken under the unit list's lock; empty when none is selected. */
    QVMXUInterfaceWindows::Ptr getSelectedUnit() const;

    /** The unit at an index of the unit list, taken under its lock; empty past the end
        (the list may shrink between two calls).
    */
    QVMXUInterfaceWindows::Ptr getUnit (int index) const;

    /** True when a unit is selected and it has module slots. */
    bool hasUnitWithModules() const;

private:
    bool readSetting (const juce::Identifier& key) const;
    void quitNow();

    ApplicationShell& application;
    QVMXUInterfaces unitList;
    Settings settings;
    DiagnosticLogger diagnosticLogger;
    TaskQueue taskQueue;
    CoreContext context;
    Session session;
    Heartbeat heartbeat;
    Commander commander;
    QVMFirmware firmware;
    CustomLookAndFeel lookAndFeel;
    WallClock clock;
    juce::int64 closeDeadline = 0;
    InterProcessBroadcasts* broadcasts = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
};
