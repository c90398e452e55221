#pragma once

#include "DialogPlacement.h"
#include "Task.h"

#include <functional>

//==============================================================================
/**
    A task that shows a ready-made dialog component modally, such as the task queue's
    message boxes, and ends when the dialog's modal state ends.

    The completion callback receives the modal result exactly once, whatever ends the
    box: a button, a key, cancel() (result 0), the dialog's deletion or the program's
    quit. When the dialog loses the window it sits in (the main window closes while the
    program stays in the tray), it moves onto the desktop and keeps waiting for the
    user's answer instead of ending unanswered.

    Everything runs on the message thread.
*/
class ModalDialogTask : public Task
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModalDialogTask>;

    /** The completion callback: receives the modal result. */
    using Completion = std::function<void (int result)>;

    /** Takes ownership of the dialog; the completion may be empty. */
    ModalDialogTask (Completion onCompletion, std::unique_ptr<juce::Component> dialog);

    /** Deletes the dialog, if still there, without calling the completion. */
    ~ModalDialogTask() override;

    //==============================================================================
    /** Puts the dialog into its modal state, taking the keyboard focus. */
    void start() override;

    /** While the dialog exists and the box has not ended: deletes the dialog, calls the
        completion with 0, then tells the queue. Otherwise nothing.
    */
    void cancel() override;

    /** The dialog, or nullptr once the box has ended. */
    juce::Component* getComponent() override { return dialog.get(); }

    /** True once the completion has run (or would have, had there been one). */
    bool hasEnded() const noexcept { return ended; }

private:
    class ModalEnd;

    void enterModalState();
    void modalStateEnded (int session, int result);
    void keepWaitingOnDesktop();
    void end (int result);
    void removeDialog();

    Completion completion;
    std::unique_ptr<juce::Component> dialog;
    std::unique_ptr<DialogPlacement> placement;
    // Counts the dialog's modal states; the end of an earlier one is stale and ignored.
    int modalSession = 0;
    bool started = false, ended = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModalDialogTask)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalDialogTask)
};
