#pragma once

//==============================================================================
/**
    What the Controller and the Commander ask of the application object around them:
    showing and closing the main window and ending the program.

    QVMControlPanelApplication is the program's one; tests put a recording one in its
    place, so the Controller and the commands run without windows or a message loop
    that really ends. Every call happens on the message thread.
*/
class ApplicationShell
{
public:
    virtual ~ApplicationShell() = default;

    /** Creates the main window when there is none (an open one stays as it is), puts
        the task queue's dialogs over it and, with a unit selected, runs the firmware
        check.
    */
    virtual void showMainWindow() = 0;

    /** Deletes the main window, if any; without a tray icon this also ends the program. */
    virtual void closeMainWindow() = 0;

    /** Posts the framework's quit message: the message loop ends when it reaches it, after
        the messages posted before it.
    */
    virtual void postQuitMessage() = 0;
};
