/*
 * Reports a task's end to its queue, holding a reference so the task survives that call.
 */
#include "Task.h"

#include "TaskQueue.h"

Task::~Task() = default;

TaskQueue* Task::getQueue() const noexcept
{
    return queue.get();
}

void Task::finished()
{
    const Ptr keepAlive (this);

    if (auto* owner = queue.get())
        owner->taskFinished (*this);
}
