/*
 * Runs a task's work on its own thread and brings its end back to the message thread. start()
 * marks the tree as running and launches the thread. run() does the work, then posts workEnded(),
 * which clears Running and calls threadedTaskFinished(). Every report that crosses threads goes
 * through postIfStillAlive(), whose weak reference drops calls meant for a task already destroyed.
 */
#include "ThreadedTask.h"

namespace
{
// Longest time cancel() blocks the message thread for work that is slow to stop.
constexpr int cancelWaitMilliseconds = 2000;
} // namespace

const juce::Identifier ThreadedTask::runningProperty ("Running");
const juce::Identifier ThreadedTask::progressProperty ("Progress");

ThreadedTask::ThreadedTask (const juce::String& name, juce::ValueTree tree, Completion onCompletion)
    : juce::Thread (name),
      stateTree (std::move (tree)),
      completion (std::move (onCompletion)),
      weakThis (this)
{
}

ThreadedTask::~ThreadedTask()
{
    waitForThreadToEnd();
    // Cleared only after the thread has ended, so calls the work posted earlier find no task and
    // are skipped.
    masterReference.clear();
}

void ThreadedTask::start()
{
    stateTree.setProperty (runningProperty, true, nullptr);

    if (!startThread())
    {
        // Without a thread the work never runs, but the task must still end, or the
        // queue would wait for it for ever.
        setResult ("Unable to start a thread for \"" + getThreadName() + "\"");
        // Posted rather than called directly, so start() returns before the completion runs, just
        // as it does when the thread starts.
        postIfStillAlive ([] (ThreadedTask& task)
                          { task.workEnded(); });
    }
}

void ThreadedTask::cancel()
{
    if (!isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    if (!waitForThreadToExit (cancelWaitMilliseconds))
        juce::Logger::writeToLog ("Task \"" + getThreadName() + "\" is still running "
                                  + juce::String (cancelWaitMilliseconds) + " ms after it was cancelled; it will finish by itself");
}

void ThreadedTask::waitUntilWorkEnded()
{
    waitForThreadToEnd();
}

void ThreadedTask::waitForThreadToEnd()
{
    // The exit flag is set first, so work woken by notify() sees it and stops.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void ThreadedTask::threadedTaskFinished()
{
    if (completion)
        completion (result);

    finished();
}

void ThreadedTask::postIfStillAlive (std::function<void (ThreadedTask&)> call) const
{
    juce::MessageManager::callAsync ([weak = weakThis, call = std::move (call)]
                                     {
                                         if (auto* task = weak.get())
                                             call (*task); });
}

void ThreadedTask::run()
{
    runThreadedTask();
    postIfStillAlive ([] (ThreadedTask& task)
                      { task.workEnded(); });
}

void ThreadedTask::workEnded()
{
    // Holds a reference until this returns, in case the completion or finished() releases the last
    // other one.
    const Ptr keepAlive (this);
    stateTree.setProperty (runningProperty, false, nullptr);
    threadedTaskFinished();
}
