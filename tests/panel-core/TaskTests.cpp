/*
 * Tests background tasks that run on their own threads, the queue that runs tasks one after
 * another, the progress bar that mirrors a task's state tree, and modal dialog tasks. Each
 * background task is a gated task: its work body blocks on `release` until the test signals it,
 * and the test waits on `workStarted`, so the test controls exactly when work is in flight.
 * Finishing a task goes through posted messages, so the main thread pumps the message loop before
 * it checks the completion callback, the Running and Progress properties, and whether the queue
 * moved on. The tests observe state only through value trees and the locals their callbacks
 * capture.
 */
#include "helpers/TaskTestSupport.h"
#include "panel/core/FastProgressBar.h"
#include "panel/core/ModalDialogTask.h"
#include "panel/core/TaskQueue.h"
#include "panel/core/ThreadedBackgroundTask.h"

#include <gtest/gtest.h>

using velto::test::GatedTask;
using velto::test::pumpPending;
using velto::test::pumpUntil;

namespace
{
using BackgroundTask = GatedTask<ThreadedBackgroundTask>;

// Short aliases for the two properties a task writes into its state tree; the recorder
// expectations below show them by name as Progress and Running.
const auto& running = ThreadedTask::runningProperty;
const auto& progress = ThreadedTask::progressProperty;

// Records every property change of a tree and of the trees below it.
struct ChangeRecorder : juce::ValueTree::Listener
{
    // The recorder keeps its own handle to the tree, so the destructor removes the listener from
    // the same shared tree even after the caller's handle is gone.
    explicit ChangeRecorder (juce::ValueTree treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~ChangeRecorder() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // Each entry is "name=value" with the value as text after the change, so a double zero
        // reads "0.0" and a bool reads "1" or "0", as the expected lists spell them.
        changes.push_back (property.toString() + "=" + changed[property].toString());
    }

    juce::ValueTree tree;
    std::vector<juce::String> changes;
};
} // namespace

// The whole life of a background task in the queue, as the status bar and the session see it.
TEST (ThreadedTask, RunsReportsOnceAndLetsTheQueueGoOn)
{
    // The module states are children of this root tree, so a recorder on the root also sees
    // changes to module 1.
    TaskQueue queue (TaskQueue::createStateTree());
    ChangeRecorder recorder (queue.getStateTree());
    std::vector<juce::String> results;

    BackgroundTask::Ptr task = new BackgroundTask (
        [] (BackgroundTask& self)
        {
            // With no timeout, the work stays blocked until the test signals, so the running state
            // can be checked while the task is still busy.
            self.release.wait (-1);
            self.setResult ("Error getting module register: timed out");
        },
        "Module reader",
        queue.getModuleState (1),
        [&] (const juce::String& result)
        { results.push_back (result); });

    auto log = velto::test::makeEventLog();
    velto::test::RecordingTask::Ptr next = new velto::test::RecordingTask ("next", log);

    queue.addTask (task);
    queue.addTask (next);
    // The 20 s bound stops a task that never starts from hanging the test, and ASSERT ends the
    // test instead of signalling work that never began.
    ASSERT_TRUE (task->workStarted.wait (20000));
    EXPECT_TRUE (queue.getModuleState (1)[running]);
    // Zero starts shows that the queue runs one task at a time while the first is still working.
    EXPECT_EQ (next->starts, 0);

    task->release.signal();
    // The completion arrives by message, so pump until it has run, then drain what that finishing
    // message posted, such as starting the next task.
    ASSERT_TRUE (pumpUntil ([&]
                            { return !results.empty(); }));
    pumpPending();

    EXPECT_EQ (results, std::vector<juce::String> ({"Error getting module register: timed out"}));
    // This is the exact sequence: progress is reset before Running goes true, and Running is
    // cleared once, with no repeated or extra changes.
    EXPECT_EQ (recorder.changes, std::vector<juce::String> ({"Progress=0.0", "Running=1", "Running=0"}));
    EXPECT_EQ (task->getResult(), "Error getting module register: timed out");
    EXPECT_EQ (next->starts, 1) << "the queue was told and started the next task";
}

// Work that ignores the exit flag is waited for 2 s, never killed, and still finishes once.
TEST (ThreadedTask, CancelWaitsTwoSecondsForStubbornWorkAndNeverKillsIt)
{
    int completions = 0;
    TaskQueue queue (TaskQueue::createStateTree());
    BackgroundTask::Ptr task = new BackgroundTask ([] (BackgroundTask& self)
                                                   { self.release.wait (-1); },
                                                   "Stubborn",
                                                   queue.getModuleState (0),
                                                   [&] (const juce::String&)
                                                   { ++completions; });
    queue.addTask (task);
    ASSERT_TRUE (task->workStarted.wait (20000));

    // The bound of 1900 ms rather than 2000 ms leaves room for timer granularity around the
    // two-second wait.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    queue.cancelAll();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - before;

    EXPECT_GE (waited, 1900.0);
    // After the wait runs out, the thread is still alive, the queue still holds the task as
    // current, and the completion has not run.
    EXPECT_TRUE (task->isThreadRunning()) << "the thread was killed";
    EXPECT_TRUE (queue.hasCurrentTask());
    EXPECT_EQ (completions, 0);

    task->release.signal();
    ASSERT_TRUE (pumpUntil ([&]
                            { return completions > 0; }));
    pumpPending();
    // A completion count of exactly one shows that a cancel followed by late completion does not
    // report twice.
    EXPECT_EQ (completions, 1);
    EXPECT_FALSE (queue.hasCurrentTask());
}

// Cooperative work wakes from its wait at once and is over when cancel returns.
TEST (ThreadedTask, CancelWakesCooperativeWork)
{
    juce::StringArray results;
    BackgroundTask::Ptr task = new BackgroundTask (
        [] (BackgroundTask& self)
        {
            // `threadShouldExit` tells a wake caused by cancel from a normal end, so only a
            // cancelled run sets a result.
            self.waitCooperatively();
            if (self.threadShouldExit())
                self.setResult ("Cancelled");
        },
        "Cooperative",
        juce::ValueTree ("Module"),
        [&] (const juce::String& result)
        { results.add (result); });

    // The task starts directly on a standalone tree, with no queue involved.
    task->start();
    ASSERT_TRUE (task->workStarted.wait (20000));
    task->cancel();
    // Unlike the stubborn case, cancel returns only after the cooperative thread has ended.
    EXPECT_FALSE (task->isThreadRunning());

    // Even after cancel, the result reaches the callback only through the message loop.
    ASSERT_TRUE (pumpUntil ([&]
                            { return !results.isEmpty(); }));
    EXPECT_EQ (results, juce::StringArray ("Cancelled"));
}

// A queue that goes while its task runs stops the work first, and the task, still held
// elsewhere, finishes later without reaching the queue.
TEST (ThreadedTask, OutlivesItsQueueSafely)
{
    int completions = 0;
    BackgroundTask::Ptr task;
    {
        // The queue is destroyed at the end of this block while the test still holds a reference
        // to the running task.
        TaskQueue queue (TaskQueue::createStateTree());
        task = new BackgroundTask ([] (BackgroundTask& self)
                                   { self.waitCooperatively(); },
                                   "Orphan",
                                   queue.getModuleState (0),
                                   [&] (const juce::String&)
                                   { ++completions; });
        queue.addTask (task);
        ASSERT_TRUE (task->workStarted.wait (20000));
    }

    // Destroying the queue stopped the thread and cleared the task's link to it, yet the
    // completion is still delivered once.
    EXPECT_FALSE (task->isThreadRunning());
    EXPECT_EQ (task->getQueue(), nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return completions > 0; }));
    EXPECT_EQ (completions, 1);
}

// A task released before its finishing message arrives is skipped by that message.
TEST (ThreadedTask, ReleasedTaskIsSkippedByItsPostedMessages)
{
    int completions = 0;
    juce::ValueTree tree ("Module");
    BackgroundTask::Ptr task = new BackgroundTask (
        [] (BackgroundTask& self)
        { self.setProgress (0.5); },
        "Released",
        tree,
        [&] (const juce::String&)
        { ++completions; });

    task->start();
    // The work has ended and posted its finishing messages. The last reference is dropped before
    // pumping, so those messages find no task and do nothing.
    task->waitUntilWorkEnded();
    task = nullptr;
    pumpPending();

    EXPECT_EQ (completions, 0);
    // The reported 0.5 never lands in the tree, and Running keeps the value that start gave it.
    EXPECT_EQ ((double) tree[progress], 0.0);
    EXPECT_TRUE (tree[running]) << "only the finishing message clears it";
}

// What a background task stores, and what a bar bound to its tree draws.
TEST (FastProgressBar, ShowsPushedProgressAsRoundedPercent)
{
    struct Case
    {
        double reported, drawn;
        const char* text;
    };

    // The bar clamps 1.7 to 1.0 and shows "100%", while the tree keeps 1.7. For 0.424, 42.4 rounds
    // to "42%".
    for (const auto& c : {Case{1.7, 1.0, "100%"}, Case{0.424, 0.424, "42%"}, Case{0.0, 0.0, "0%"}})
    {
        juce::ValueTree tree ("Module");
        FastProgressBar bar (tree);
        bool done = false;
        BackgroundTask::Ptr task = new BackgroundTask ([&c] (BackgroundTask& self)
                                                       { self.setProgress (c.reported); },
                                                       "Progress",
                                                       tree,
                                                       [&] (const juce::String&)
                                                       { done = true; });
        tree.setProperty (progress, 0.9, nullptr); // so that each report is a change the bar must see
        task->start();
        ASSERT_TRUE (pumpUntil ([&]
                                { return done; }));

        // The tree stores the reported value unclamped; only the bar clamps it.
        EXPECT_EQ ((double) tree[progress], c.reported) << c.reported;
        EXPECT_EQ (bar.getProgress(), c.drawn) << c.reported;
        EXPECT_EQ (bar.getProgressText(), juce::String (c.text)) << c.reported;
    }
}

// Visible exactly while "Running" is true, from construction on, also for trees below.
TEST (FastProgressBar, FollowsRunningFromTheStart)
{
    // Inside this test, the local `running` hides the namespace alias.
    juce::ValueTree running ("Module"), idle ("Module");
    running.setProperty (ThreadedTask::runningProperty, true, nullptr);

    // The bars are temporaries, so visibility must already be set from the tree at construction,
    // not only on a later change.
    EXPECT_TRUE (FastProgressBar (running).isVisible());
    EXPECT_FALSE (FastProgressBar (idle).isVisible());

    auto queueTree = TaskQueue::createStateTree();
    FastProgressBar bar (queueTree);
    // The bar is bound to the queue root but follows Running and Progress set on child 1.
    queueTree.getChild (1).setProperty (ThreadedTask::runningProperty, true, nullptr);
    queueTree.getChild (1).setProperty (ThreadedTask::progressProperty, 0.25, nullptr);
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getProgress(), 0.25);
    queueTree.getChild (1).setProperty (ThreadedTask::runningProperty, false, nullptr);
    EXPECT_FALSE (bar.isVisible());
}

// Whatever ends a box, and whatever follows, its completion runs exactly once.
TEST (ModalDialogTask, EndsExactlyOnce)
{
    enum class Step
    {
        answerOne,
        cancel,
        pump
    };

    struct Case
    {
        const char* name;
        bool started;
        std::vector<Step> steps;
        int expected;
    };

    // Answering the box yields 1. Every cancel path yields 0, including a task that was never
    // started.
    const Case cases[] = {
        {"answered, then cancelled", true, {Step::answerOne, Step::pump, Step::cancel, Step::pump}, 1},
        {"cancelled twice", true, {Step::cancel, Step::cancel, Step::pump}, 0},
        {"cancelled, the framework's deferred end arrives", true, {Step::cancel, Step::pump, Step::pump}, 0},
        {"cancelled while pending", false, {Step::cancel, Step::cancel, Step::pump}, 0},
    };

    for (const auto& c : cases)
    {
        std::vector<int> results;
        auto dialog = std::make_unique<juce::Component>();
        dialog->setSize (200, 100);
        // A raw pointer is kept because ownership of the component moves into the task; the test
        // uses it to answer the box.
        auto* shown = dialog.get();
        ModalDialogTask::Ptr task = new ModalDialogTask ([&] (int result)
                                                         { results.push_back (result); },
                                                         std::move (dialog));

        if (c.started)
            task->start();

        for (auto step : c.steps)
        {
            if (step == Step::answerOne)
                shown->exitModalState (1);
            else if (step == Step::cancel)
                task->cancel();
            else if (step == Step::pump)
                pumpPending();
        }

        // Each case yields exactly one result, whatever extra cancels or pumps follow.
        EXPECT_EQ (results, std::vector<int>{c.expected}) << c.name;
        // Once the box has ended, the task no longer holds its component.
        EXPECT_EQ (task->getComponent(), nullptr) << c.name;
        task = nullptr; // destroying an ended box is safe
        pumpPending();
        // Pumping after destruction delivers no deferred second result.
        EXPECT_EQ (results.size(), 1u) << c.name;
    }
}
