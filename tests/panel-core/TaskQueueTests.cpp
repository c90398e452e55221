#include "helpers/PanelIds.h"
#include "helpers/TaskTestSupport.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/TaskQueue.h"
#include "panel/core/ThreadedBackgroundTask.h"

#include <gtest/gtest.h>

using velto::test::EventLog;
using velto::test::RecordingTask;

namespace
{
using BackgroundTask = velto::test::GatedTask<ThreadedBackgroundTask>;

using Events = std::vector<juce::String>;
} // namespace

TEST (TaskQueue, StateTreeHasAModuleChildPerSlot)
{
    TaskQueue queue (TaskQueue::createStateTree());
    const auto tree = queue.getStateTree();

    EXPECT_EQ (tree.getType(), ids.TaskQueue);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType(), ids.Module);
    EXPECT_EQ (tree.getChild (1).getType(), ids.Module);
    EXPECT_EQ (queue.getModuleState (0), tree.getChild (0));
    EXPECT_EQ (queue.getModuleState (1), tree.getChild (1));
    EXPECT_FALSE (queue.getModuleState (2).isValid());
}

// First in, first out, one at a time; a task added to an idle queue starts before
// addTask returns, and a task that ends inside its start lets the next one start.
TEST (TaskQueue, RunsTasksOneAtATimeInOrder)
{
    auto log = velto::test::makeEventLog();
    TaskQueue queue (TaskQueue::createStateTree());
    RecordingTask::Ptr a = new RecordingTask ("A", log), b = new RecordingTask ("B", log), c = new RecordingTask ("C", log);

    EXPECT_FALSE (queue.hasCurrentTask());
    queue.addTask (a);
    EXPECT_EQ (*log, Events ({"start A"}));
    EXPECT_TRUE (queue.hasCurrentTask());

    queue.addTask (b);
    queue.addTask (c);
    EXPECT_EQ (*log, Events ({"start A"}));

    a->finishNow();
    EXPECT_EQ (*log, Events ({"start A", "start B"}));
    b->finishNow();
    c->finishNow();
    EXPECT_EQ (*log, Events ({"start A", "start B", "start C"}));
    EXPECT_FALSE (queue.hasCurrentTask());
}

// A finish from a task that is not current starts nothing and disturbs nothing.
TEST (TaskQueue, StaleFinishIsHarmless)
{
    auto log = velto::test::makeEventLog();
    TaskQueue queue (TaskQueue::createStateTree());
    RecordingTask::Ptr a = new RecordingTask ("A", log), b = new RecordingTask ("B", log), c = new RecordingTask ("C", log);
    queue.addTask (a);
    queue.addTask (b);
    queue.addTask (c);
    a->finishNow();

    a->finishNow();
    EXPECT_EQ (*log, Events ({"start A", "start B"}));
    EXPECT_EQ (b->starts, 1);
    EXPECT_TRUE (queue.hasCurrentTask());
}

// The running task first, then the pending ones from the last added to the first; the
// pending threaded tasks were never started, so their cancel calls nothing back.
TEST (TaskQueue, CancelAllStopsTheRunningTaskThenPendingFromLast)
{
    auto log = velto::test::makeEventLog();
    Events completions;
    TaskQueue queue (TaskQueue::createStateTree());

    auto makeTask = [&] (const juce::String& name)
    {
        BackgroundTask::Ptr task = new BackgroundTask ([] (BackgroundTask& self)
                                                       { self.waitCooperatively(); },
                                                       name,
                                                       queue.getModuleState (0),
                                                       [&completions, name] (const juce::String&)
                                                       { completions.push_back (name); });
        task->log = log;
        return task;
    };

    auto runningTask = makeTask ("running");
    auto a = makeTask ("A"), b = makeTask ("B"), c = makeTask ("C");
    for (auto& task : {runningTask, a, b, c})
        queue.addTask (task);
    ASSERT_TRUE (runningTask->workStarted.wait (20000));

    queue.cancelAll();

    EXPECT_EQ (*log, Events ({"cancel running", "cancel C", "cancel B", "cancel A"}));
    EXPECT_FALSE (runningTask->isThreadRunning());
    ASSERT_TRUE (velto::test::pumpUntil ([&]
                                         { return !queue.hasCurrentTask(); }));
    velto::test::pumpPending();
    EXPECT_EQ (completions, Events ({"running"}));
    for (auto& task : {a, b, c})
        EXPECT_FALSE (task->workStarted.wait (0));
}

// A box ends inside its cancel, so the first pending task starts before the rest are cancelled.
TEST (TaskQueue, CancelAllWithABoxCurrentStartsTheFirstPendingTask)
{
    auto log = velto::test::makeEventLog();
    TaskQueue queue (TaskQueue::createStateTree());
    RecordingTask::Ptr box = new RecordingTask ("box", log, true);
    RecordingTask::Ptr a = new RecordingTask ("A", log), b = new RecordingTask ("B", log);
    queue.addTask (box);
    queue.addTask (a);
    queue.addTask (b);

    queue.cancelAll();

    EXPECT_EQ (*log, Events ({"start box", "cancel box", "start A", "cancel B"}));
    EXPECT_TRUE (queue.hasCurrentTask());
}

// Going away, the queue cancels a current box and every pending task, and starts none.
TEST (TaskQueue, DestructionStartsNothingNew)
{
    auto log = velto::test::makeEventLog();
    RecordingTask::Ptr box = new RecordingTask ("box", log, true);
    RecordingTask::Ptr a = new RecordingTask ("A", log), b = new RecordingTask ("B", log);
    {
        TaskQueue queue (TaskQueue::createStateTree());
        queue.addTask (box);
        queue.addTask (a);
        queue.addTask (b);
    }

    EXPECT_EQ (*log, Events ({"start box", "cancel box", "cancel B", "cancel A"}));
    EXPECT_EQ (a->getQueue(), nullptr);
}

// A quit waits for a current task that defers it, and runs right after that task has
// ended, before the next one starts; a later quit replaces one still waiting.
TEST (TaskQueue, QuitWaitsForADeferringTask)
{
    struct DeferringTask : RecordingTask
    {
        using RecordingTask::RecordingTask;
        bool defersQuit() const override { return true; }
    };

    auto log = velto::test::makeEventLog();
    TaskQueue queue (TaskQueue::createStateTree());
    RecordingTask::Ptr box = new RecordingTask ("box", log);
    queue.addTask (box);

    queue.whenQuitMayProceed ([&]
                              { log->push_back ("quit 1"); });
    EXPECT_EQ (*log, Events ({"start box", "quit 1"})); // only firmware-like tasks hold a quit
    box->finishNow();

    RecordingTask::Ptr firmware = new DeferringTask ("firmware", log), next = new RecordingTask ("next", log);
    queue.addTask (firmware);
    queue.addTask (next);
    EXPECT_TRUE (queue.isQuitDeferred());

    queue.whenQuitMayProceed ([&]
                              { log->push_back ("quit 2"); });
    queue.whenQuitMayProceed ([&]
                              { log->push_back ("quit 3"); });
    EXPECT_EQ (log->back(), "start firmware");

    firmware->finishNow();
    EXPECT_EQ (*log, Events ({"start box", "quit 1", "start firmware", "quit 3", "start next"}));
    EXPECT_FALSE (queue.isQuitDeferred());
}
