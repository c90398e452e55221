#include "TaskQueue.h"

#include "DialogPlacement.h"
#include "IdentifierTable.h"
#include "ModalDialogTask.h"

#include <utility>

const juce::String TaskQueue::defaultApplicationName ("Velto Control Panel");

juce::ValueTree TaskQueue::createStateTree()
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree tree (ids.TaskQueue);

    for (int slot = 0; slot < numModuleSlots; ++slot)
        tree.appendChild (juce::ValueTree (ids.Module), nullptr);

    return tree;
}

TaskQueue::TaskQueue (juce::ValueTree tree)
    : stateTree (std::move (tree))
{
}

TaskQueue::~TaskQueue()
{
    // Cancelling a current box would otherwise start the next pending task, even a
    // firmware download, on the way out.
    isClosing = true;
    cancelAll();

    if (currentTask != nullptr)
        currentTask->waitUntilWorkEnded();

    // Tasks still referenced elsewhere may finish later; their queue pointer is empty by then.
    masterReference.clear();
}

void TaskQueue::setAlertParent (juce::Component* parent)
{
    alertParent = parent;

    // A dialog that went onto the desktop before (no main window yet, or the program lived
    // in the tray) could sit behind the new window, where no window manager raises it, and
    // a hidden modal box leaves that window deaf to clicks: it moves in, as later ones go.
    if (parent != nullptr && parent->isShowing() && currentTask != nullptr)
    {
        if (auto* dialog = currentTask->getComponent(); dialog != nullptr && dialog->isOnDesktop())
        {
            DialogPlacement::showInside (*dialog, *parent);
            dialog->toFront (true);
        }
    }
}

void TaskQueue::addTask (Task::Ptr task)
{
    jassert (task != nullptr);

    if (task == nullptr)
        return;

    task->queue = this;
    pendingTasks.add (task);
    startNextTask();
}

void TaskQueue::cancelAll()
{
    if (currentTask != nullptr)
    {
        const auto current = currentTask;
        current->cancel();
    }

    while (!pendingTasks.isEmpty())
    {
        const Task::Ptr task (pendingTasks.removeAndReturn (pendingTasks.size() - 1));
        task->cancel();
    }
}

void TaskQueue::showOkCancelBox (const juce::String& message,
                                 const juce::String& firstButtonText,
                                 const juce::String& secondButtonText,
                                 std::function<void (int)> callback)
{
    queueBox (std::unique_ptr<juce::AlertWindow> (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
                  applicationName, message, firstButtonText, secondButtonText, {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr)),
              std::move (callback));
}

void TaskQueue::showMessageBox (const juce::String& message, juce::MessageBoxIconType icon, std::function<void (int)> callback)
{
    queueBox (std::unique_ptr<juce::AlertWindow> (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
                  applicationName, message, "Close", {}, {}, icon, 1, nullptr)),
              std::move (callback));
}

std::function<void (const juce::String&)> TaskQueue::makeWarningBoxSink()
{
    return [queue = juce::WeakReference<TaskQueue> (this)] (const juce::String& text)
    {
        auto show = [queue, text]
        {
            if (auto* q = queue.get())
                q->showMessageBox (text, juce::MessageBoxIconType::WarningIcon);
        };

        if (juce::MessageManager::existsAndIsCurrentThread())
            show();
        else
            juce::MessageManager::callAsync (std::move (show));
    };
}

void TaskQueue::whenQuitMayProceed (std::function<void()> quit)
{
    if (isQuitDeferred())
    {
        deferredQuit = std::move (quit);
        return;
    }

    if (quit)
        quit();
}

void TaskQueue::taskFinished (Task& task)
{
    if (currentTask.get() == &task)
    {
        currentTask = nullptr;

        if (auto quit = std::exchange (deferredQuit, nullptr))
        {
            const juce::WeakReference<TaskQueue> stillHere (this);
            quit();

            if (stillHere == nullptr)
                return;
        }
    }

    startNextTask();
}

void TaskQueue::startNextTask()
{
    if (currentTask != nullptr || pendingTasks.isEmpty() || isClosing)
        return;

    const Task::Ptr task (pendingTasks.removeAndReturn (0));
    currentTask = task;

    if (auto* component = task->getComponent())
        showComponent (*component);

    // The task may finish inside its start, and the next one start with it.
    task->start();
}

void TaskQueue::showComponent (juce::Component& component)
{
    if (alertParent != nullptr && alertParent->isShowing())
        DialogPlacement::showInside (component, *alertParent);
    else
        DialogPlacement::showOnDesktop (component);
}

void TaskQueue::queueBox (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> callback)
{
    // The factory puts the window on the desktop; it waits hidden until its turn.
    box->removeFromDesktop();
    addTask (new ModalDialogTask (std::move (callback), std::move (box)));
}
