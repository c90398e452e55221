#pragma once

#include "DialogPlacement.h"
#include "FastProgressBar.h"
#include "ThreadedTask.h"

//==============================================================================
/**
    A threaded task shown as an alert window with its title, a status text and a
    progress bar, such as a firmware download.

    The window has no buttons: the user cannot dismiss a running task. It is never
    modal; the queue shows it on top of the main window's content, centred, and the rest
    of the window stays usable. When the task finishes the window leaves the screen.

    Subclasses implement runThreadedTask() and report through setStatusMessage() and
    setProgress(), which are safe from the task's thread.
*/
class ThreadedModalDialogTask : public ThreadedTask
{
public:
    /** Makes the task with a new state tree of type "ThreadedModalDialogTask" and its
        window, titled with the task's name, made by the default look and feel.
    */
    ThreadedModalDialogTask (const juce::String& title, Completion onCompletion);

    ~ThreadedModalDialogTask() override;

    /** The alert window. */
    juce::Component* getComponent() override;

    /** Sets the window's message. On the message thread this happens at once; from any
        other thread it is posted, and dropped if the task no longer exists then.
    */
    void setStatusMessage (const juce::String& message);

    /** Shows progress, limited to at most 1.0; callable from any thread. Always posted,
        and dropped if the task no longer exists then.
    */
    void setProgress (double progress);

    /** The bar in the window (for views and tests that read what it shows). */
    const FastProgressBar& getProgressBar() const noexcept { return progressBar; }

protected:
    /** Takes the window off the screen, then finishes as every threaded task does. */
    void threadedTaskFinished() override;

private:
    void showBarTrack();

    FastProgressBar progressBar;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    std::unique_ptr<DialogPlacement> placement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedModalDialogTask)
};
