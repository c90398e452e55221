#pragma once

#include "Task.h"

#include <functional>

//==============================================================================
/**
    Runs tasks strictly one at a time, in the order they were added, on the message
    thread, and shows each task's component (its dialog) over the main window.

    Message boxes are queued as tasks too (showMessageBox(), showOkCancelBox()), so a box
    never appears while a firmware dialog or another box is up. The Controller owns the
    program's one queue; the alert parent is the main window's content component, set
    each time the main window is shown.

    A component is shown inside the alert parent, centred on its window. When there is
    no alert parent on screen (the main window is closed and the program lives in the
    tray), it is shown on the desktop, centred on the main display, so that no box waits
    where nobody can see it; it moves into the main window once that is shown.

    The queue's state tree has type "TaskQueue" and one child of type "Module" per module
    slot, the first for slot 0; a slot's background tasks write "Running", "Progress" and
    "Updating" into its child, and the tree's listeners hear those changes.

    Every call happens on the message thread.
*/
class TaskQueue
{
public:
    /** The number of module slots, each with a child in the state tree. */
    static constexpr int numModuleSlots = 2;

    /** The title of every queued box until setApplicationName() changes it. */
    static const juce::String defaultApplicationName;

    /** Makes a new state tree for a queue: type "TaskQueue" with a "Module" child per slot. */
    static juce::ValueTree createStateTree();

    /** Makes an idle queue without an alert parent, holding the given state tree. */
    explicit TaskQueue (juce::ValueTree stateTree);

    /** Cancels every task (starting none of the pending ones), waits until the current
        task's work has ended, then lets go of all tasks.
    */
    ~TaskQueue();

    //==============================================================================
    /** Sets the component that queued dialogs are shown in; it may be deleted at any time.
        A dialog already shown on the desktop moves into a parent that is on the screen.
    */
    void setAlertParent (juce::Component* parent);

    /** The alert parent, or nullptr when none was set or it was deleted. */
    juce::Component* getAlertParent() const noexcept { return alertParent.getComponent(); }

    /** Sets the title of message boxes queued from now on (the application's name). */
    void setApplicationName (const juce::String& name) { applicationName = name; }

    /** The queue's state tree. */
    juce::ValueTree getStateTree() const { return stateTree; }

    /** The state-tree child of a module slot (0 or 1), or an invalid tree for another slot. */
    juce::ValueTree getModuleState (int slot) const { return stateTree.getChild (slot); }

    /** True while a task is current; pending tasks do not count. */
    bool hasCurrentTask() const noexcept { return currentTask != nullptr; }

    /** True while the current task defers the program's quit (a firmware task). */
    bool isQuitDeferred() const { return currentTask != nullptr && currentTask->defersQuit(); }

    /** Runs the program's quit now, or, while the current task defers quitting, right
        after that task has ended: after its completion callback and before the next task
        starts, so the quit's cancelAll() finds nothing new running. A later call replaces
        a quit still waiting; the queue's destruction drops it.
    */
    void whenQuitMayProceed (std::function<void()> quit);

    //==============================================================================
    /** Appends a task (which must not be null) and starts it at once, before this
        returns, when no task is current.
    */
    void addTask (Task::Ptr task);

    /** Cancels the current task, then removes and cancels the pending tasks from the last
        added to the first. A threaded task stays current until its work has ended; a box
        ends inside its cancel, which lets the first pending task start at once.
    */
    void cancelAll();

    //==============================================================================
    /** Queues a question box titled with the application's name, with the question icon
        and two buttons. The callback gets 1 for the first button (or Return) and 0 for the
        second (or Escape), and 0 when the box is cancelled.
    */
    void showOkCancelBox (const juce::String& message,
                          const juce::String& firstButtonText,
                          const juce::String& secondButtonText,
                          std::function<void (int)> callback);

    /** Queues a box titled with the application's name, with the given icon and one button
        "Close" (also Return and Escape). The callback, which may be empty, gets 0. Callers
        use the warning icon for errors and the information icon otherwise.
    */
    void showMessageBox (const juce::String& message,
                         juce::MessageBoxIconType icon,
                         std::function<void (int)> callback = {});

    /** A function that shows a text as a warning box in this queue, callable from any
        thread (off the message thread the box is queued by a posted message). It does
        nothing once the queue is gone, so it may outlive the queue: hand it to the
        diagnostic logger as its failure sink.
    */
    std::function<void (const juce::String&)> makeWarningBoxSink();

private:
    friend class Task;

    void taskFinished (Task& task);
    void startNextTask();
    void showComponent (juce::Component& component);
    void queueBox (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> callback);

    juce::ValueTree stateTree;
    juce::Component::SafePointer<juce::Component> alertParent;
    juce::String applicationName{defaultApplicationName};
    Task::Ptr currentTask;
    juce::ReferenceCountedArray<Task> pendingTasks;
    std::function<void()> deferredQuit;
    bool isClosing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TaskQueue)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaskQueue)
};
