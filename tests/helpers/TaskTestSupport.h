#pragma once

// Fakes and waits for tests of the control panel's tasks and task queue.

#include "panel/core/Task.h"
#include "panel/core/ThreadedTask.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace velto::test
{

/** Runs the message loop until a condition holds, or gives up after a generous limit
    that only a hung test reaches. Returns the condition's last value.
*/
inline bool pumpUntil (const std::function<bool()>& condition, int limitMilliseconds = 20000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMilliseconds;

    while (!condition() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return condition();
}

/** Runs the message loop briefly, so that anything already posted arrives. */
inline void pumpPending()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** A shared record of what tasks did, in order, e.g. "start A", "cancel B". */
using EventLog = std::shared_ptr<std::vector<juce::String>>;

inline EventLog makeEventLog()
{
    return std::make_shared<std::vector<juce::String>>();
}

/** A task without a thread or component that records its start and cancel. It ends when
    the test calls finishNow(), or, when it acts like a box, inside its cancel.
*/
class RecordingTask : public Task
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RecordingTask>;

    RecordingTask (juce::String taskName, EventLog eventLog, bool finishesWhenCancelled = false)
        : name (std::move (taskName)),
          log (std::move (eventLog)),
          actsLikeABox (finishesWhenCancelled)
    {
    }

    void start() override
    {
        ++starts;
        log->push_back ("start " + name);
    }

    void cancel() override
    {
        log->push_back ("cancel " + name);

        if (actsLikeABox)
            finishNow();
    }

    juce::Component* getComponent() override { return nullptr; }

    void finishNow() { finished(); }

    int starts = 0;

private:
    const juce::String name;
    EventLog log;
    const bool actsLikeABox;
};

/** A threaded task (of the given framework base) whose work is a function the test
    supplies, with latches the test and the work use to meet. Records its cancel.
*/
template <typename Base>
class GatedTask : public Base
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GatedTask>;
    using Work = std::function<void (GatedTask&)>;

    template <typename... Args>
    explicit GatedTask (Work workToRun, Args&&... baseArguments)
        : Base (std::forward<Args> (baseArguments)...),
          work (std::move (workToRun))
    {
    }

    ~GatedTask() override { this->waitForThreadToEnd(); }

    void cancel() override
    {
        if (log != nullptr)
            log->push_back ("cancel " + this->getThreadName());

        Base::cancel();
    }

    /** Pauses the work the way real tasks must: until cancelled, or the test says go. */
    void waitCooperatively()
    {
        while (!this->threadShouldExit() && !goAhead.wait (0))
            this->wait (-1);
    }

    /** Lets cooperative work go on (wakes its wait). */
    void letGo()
    {
        goAhead.signal();
        this->notify();
    }

    using Base::setResult;
    using Base::threadShouldExit;

    juce::WaitableEvent workStarted{true}, release{true}, goAhead{true};
    EventLog log;

protected:
    void runThreadedTask() override
    {
        workStarted.signal();

        if (work)
            work (*this);
    }

private:
    Work work;
};

} // namespace velto::test
