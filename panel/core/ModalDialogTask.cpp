#include "ModalDialogTask.h"

// Reports the end of one modal state to the task, if the task still exists.
class ModalDialogTask::ModalEnd : public juce::ModalComponentManager::Callback
{
public:
    ModalEnd (ModalDialogTask& task, int sessionNumber)
        : owner (&task),
          session (sessionNumber)
    {
    }

    void modalStateFinished (int result) override
    {
        if (auto* task = owner.get())
            task->modalStateEnded (session, result);
    }

private:
    juce::WeakReference<ModalDialogTask> owner;
    const int session;
};

ModalDialogTask::ModalDialogTask (Completion onCompletion, std::unique_ptr<juce::Component> dialogToShow)
    : completion (std::move (onCompletion)),
      dialog (std::move (dialogToShow))
{
    jassert (dialog != nullptr);

    if (dialog != nullptr)
        placement = std::make_unique<DialogPlacement> (*dialog, [this]
                                                       { keepWaitingOnDesktop(); });
}

ModalDialogTask::~ModalDialogTask()
{
    masterReference.clear();
    removeDialog();
}

void ModalDialogTask::start()
{
    if (dialog == nullptr || ended)
        return;

    started = true;
    enterModalState();
}

void ModalDialogTask::cancel()
{
    if (dialog == nullptr || ended)
        return;

    const Ptr keepAlive (this);
    ended = true;
    // Deleting a modal dialog makes the framework report the end of its modal state
    // later, with 0; the box has ended by then, so that report is ignored.
    removeDialog();

    if (completion)
        completion (0);

    finished();
}

void ModalDialogTask::enterModalState()
{
    if (dialog->isCurrentlyModal (false))
        return;

    // Only a dialog on the screen can take the keyboard focus.
    const auto takeFocus = dialog->isShowing();
    dialog->enterModalState (takeFocus, new ModalEnd (*this, ++modalSession), false);
}

void ModalDialogTask::modalStateEnded (int session, int result)
{
    if (ended || session != modalSession)
        return;

    // The framework ends a box with 0 when the box stops being visible, e.g. when the
    // main window is hidden. Nobody answered it, so it moves where it can be answered.
    if (dialog != nullptr && !dialog->isShowing() && dialog->getParentComponent() != nullptr)
    {
        DialogPlacement::showOnDesktop (*dialog);
        enterModalState();
        return;
    }

    end (result);
}

void ModalDialogTask::keepWaitingOnDesktop()
{
    // Losing its window ended the dialog's modal state, unless the move came first.
    if (started && !ended && !dialog->isCurrentlyModal (false))
        enterModalState();
}

void ModalDialogTask::end (int result)
{
    const Ptr keepAlive (this);
    ended = true;

    if (completion)
        completion (result);

    // Gone before the next task starts, so that two boxes never stand at once.
    removeDialog();
    finished();
}

void ModalDialogTask::removeDialog()
{
    placement.reset();
    dialog.reset();
}
