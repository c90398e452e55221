#pragma once

#include "Task.h"

#include <functional>

//==============================================================================
/**
    A task whose work runs on a thread of its own, named after the task.

    start() sets "Running" to true in the state tree and starts the thread, which calls
    runThreadedTask(). When the work returns, a message posted to the message thread sets
    "Running" to false and calls threadedTaskFinished(), which hands the result text to
    the completion callback and then tells the queue. Posted messages hold only a weak
    reference, so a task released in the meantime is skipped.

    Stopping is cooperative: cancel() sets the thread's exit flag, wakes its wait() and
    waits up to 2000 ms; the thread is never killed, since a killed thread can leave the
    unit list's lock held. Work must therefore check threadShouldExit() and pause only
    with wait(). The destructor waits, without limit, until the thread has ended (every
    driver request gives up after 1000 ms, so it does end). For that reason never cancel
    or release a task while holding the unit list's lock, which its requests take, and
    never make the work wait for the message thread.

    A subclass whose work uses the subclass's own members should call
    waitForThreadToEnd() first in its destructor, because the base waits only after the
    subclass's members are gone.
*/
class ThreadedTask : public Task,
                     protected juce::Thread
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ThreadedTask>;

    /** The completion callback: receives the result text, empty on success. */
    using Completion = std::function<void (const juce::String& result)>;

    /** The state-tree property that is true while the task runs. */
    static const juce::Identifier runningProperty;

    /** The state-tree property into which background tasks write their progress. */
    static const juce::Identifier progressProperty;

    /** Makes a task that will run on a thread with the given name and report into the
        given state tree (shared with whoever passed it in). The completion may be empty.
    */
    ThreadedTask (const juce::String& name, juce::ValueTree stateTree, Completion onCompletion);

    /** Asks the thread to stop and waits until it has ended. */
    ~ThreadedTask() override;

    //==============================================================================
    /** Sets "Running" to true in the state tree, then starts the thread. */
    void start() override;

    /** While the thread runs: asks it to exit, wakes it and waits up to 2000 ms; work
        that ignores the request goes on and still finishes normally later. Before the
        start or after the end: nothing, and no callback.
    */
    void cancel() override;

    /** Threaded tasks show nothing by themselves. */
    juce::Component* getComponent() override { return nullptr; }

    /** Waits without limit until the thread has ended. */
    void waitUntilWorkEnded() override;

    /** True while the task's thread exists (started and not yet ended). */
    using juce::Thread::isThreadRunning;

    /** The tree into which the task writes "Running" (and, for some, "Progress"). */
    juce::ValueTree getStateTree() const { return stateTree; }

    /** The result text: empty for success. Read it on the message thread once the task has finished. */
    juce::String getResult() const { return result; }

protected:
    /** The work, run on the task's own thread. Report a failure with setResult(). */
    virtual void runThreadedTask() = 0;

    /** Runs on the message thread after the work: calls the completion callback with the
        result text, then tells the queue. Overrides call this base version last.
    */
    virtual void threadedTaskFinished();

    /** Records the result text; called by the work (on the task's thread) on failure. */
    void setResult (const juce::String& text) { result = text; }

    /** Asks the thread to exit, wakes it and waits, without limit, until it has ended. */
    void waitForThreadToEnd();

    /** Posts a call to the message thread that runs only if the task still exists then.
        Safe from any thread; this is how the work reports anything.
    */
    void postIfStillAlive (std::function<void (ThreadedTask&)> call) const;

private:
    void run() override;
    void workEnded();

    juce::String result;
    juce::ValueTree stateTree;
    Completion completion;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThreadedTask)
    // Made in the constructor, so the thread only ever copies it (copies are thread-safe).
    const juce::WeakReference<ThreadedTask> weakThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedTask)
};
