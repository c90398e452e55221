#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TaskQueue;

//==============================================================================
/**
    One job that must not overlap with another: a firmware download, a module flash
    write, a background read of module registers, a message box.

    A task is reference-counted. The TaskQueue holds a reference while the task is
    pending or current and runs one task at a time on the message thread: it calls
    start() once, may call cancel(), and shows getComponent() (when there is one) over
    the main window while the task runs. A task reports its end with finished(), which
    lets the queue start the next one.

    Every call here happens on the message thread.
*/
class Task : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Task>;

    ~Task() override;

    /** Begins the task. Called once, by the queue. */
    virtual void start() = 0;

    /** Stops or abandons the task. The queue calls it for the current task and for
        pending ones (which were never started).
    */
    virtual void cancel() = 0;

    /** The component the queue shows while the task runs, or nullptr for none. */
    virtual juce::Component* getComponent() = 0;

    /** Blocks until work that the task does on a thread of its own has ended. The queue
        calls it before it lets go of a task it cancelled at shutdown, so that no work
        outlives the object it runs in. Tasks without a thread return at once.
    */
    virtual void waitUntilWorkEnded() {}

    /** True for a task that the program's quit must not cut short: while it is current,
        the quit waits until it has ended (see TaskQueue::whenQuitMayProceed()). Firmware
        tasks answer true, since a unit or module left half written is worse than a late exit.
    */
    virtual bool defersQuit() const { return false; }

    /** The queue that holds the task; nullptr before it was added or once that queue is gone. */
    TaskQueue* getQueue() const noexcept;

protected:
    /** Tells the task's queue that this task has ended, so that the next one starts.
        Does nothing without a queue. The task stays alive until the queue is done with
        it, even when the queue held the last reference.
    */
    void finished();

private:
    friend class TaskQueue;
    juce::WeakReference<TaskQueue> queue;
};
