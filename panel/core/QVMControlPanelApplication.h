#pragma once

#include "ApplicationShell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Controller;
class InterProcessBroadcasts;
class MainWindow;
class TerminationSignal;
class TrayIcon;

namespace velto
{
class InstanceLock;
}

//==============================================================================
/**
    The application object of Velto Control Panel.

    It keeps the program to one instance per user: the first start takes the lock
    "VeltoControlPanel" in the user's runtime folder; a second start sends
    "Velto Control Panel/" and its command line on the broadcast bus, ends with exit
    code 0 and builds nothing (StartHandOver). The running instance hears that as
    another start (it shows its main window and checks the firmware again), or, when an
    argument is "quit", "exit" or "shutdown", as a request to end without offering to
    save (isQuitRequest()). A start with such an argument never runs itself: with no
    copy to hand it to, it ends at once with exit code 0, without touching the display.
    A first start without a connection to the display says so on stderr and ends with
    exit code 1.

    initialise() creates the Controller and wires the unit list, the Session, the
    Commander and the Controller in a fixed order; the application owns the main
    window and the tray icon, which follows the setting ShowTrayIcon. SIGTERM, the
    system's request to end, takes the Exit path, which first offers to save the
    session; SIGINT keeps the framework's plain quit.

    Everything runs on the message thread.
*/
class QVMControlPanelApplication : public juce::JUCEApplication,
                                   public ApplicationShell,
                                   private juce::ActionListener,
                                   private juce::ValueTree::Listener
{
public:
    /** The lock that keeps the program to one instance. */
    static constexpr const char* instanceLockName = "VeltoControlPanel";

    /** Builds nothing yet: initialise() does. */
    QVMControlPanelApplication();
    ~QVMControlPanelApplication() override;

    /** "Velto Control Panel". */
    const juce::String getApplicationName() override;
    /** The suite's version, "5.0.6". */
    const juce::String getApplicationVersion() override;
    /** True: the instance lock and the broadcast bus do the framework's single-instance
        work (its lock sits in a folder all users share, and its hand-over does nothing
        on Linux).
    */
    bool moreThanOneInstanceAllowed() override;

    /** Start-up; see the class description. */
    void initialise (const juce::String& commandLine) override;
    /** Deletes the tray icon, the main window and the Controller (which saves the settings). */
    void shutdown() override;
    /** Another start handed its command line over: shows the main window. */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** The system asks the program to end: the Exit path, which first offers to save. */
    void systemRequestedQuit() override;

    //==============================================================================
    /** Creates the main window when there is none, makes its content the parent of the
        task queue's boxes and, with a unit selected, runs the firmware check.
    */
    void showMainWindow() override;
    /** Deletes the main window; without a tray icon the program then ends. */
    void closeMainWindow() override;
    /** The framework's quit(). */
    void postQuitMessage() override;

    /** Creates the tray icon (a new one replaces an existing one) when ShowTrayIcon is
        on, else deletes it.
    */
    void updateTrayIcon();

    //==============================================================================
    /** The Controller; null before initialise(), after shutdown() and in a second start. */
    Controller* getController() const noexcept { return controller.get(); }

    /** The main window; null while it is closed. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The tray icon; null while ShowTrayIcon is off. */
    TrayIcon* getTrayIcon() const noexcept { return trayIcon.get(); }

private:
    /** A text on the broadcast bus: the quit rule (isQuitRequest()), else a second
        start's hand-over ("<name>/<command line>") goes to anotherInstanceStarted().
    */
    void actionListenerCallback (const juce::String& message) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    /** Ends the program, but never under a running firmware task: the quit then waits
        until the task has ended (TaskQueue::whenQuitMayProceed()).
    */
    void quitWhenFirmwareAllows();

    std::unique_ptr<velto::InstanceLock> instanceLock;
    std::unique_ptr<InterProcessBroadcasts> broadcasts;
    std::unique_ptr<TerminationSignal> terminationSignal;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TrayIcon> trayIcon;
    juce::ValueTree settingsTree; // listened to: a tree's listeners belong to the handle

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMControlPanelApplication)
};
