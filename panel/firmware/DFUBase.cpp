/*
 * Turns update requests into queued tasks. Each update call asks the subclass for a task and
 * queues whatever comes back. A null task, from a file refused at once, is dropped.
 */
#include "DFUBase.h"

#include "core/TaskQueue.h"

DFUBase::DFUBase (TaskQueue& queue)
    : taskQueue (queue)
{
}

DFUBase::~DFUBase() = default;

void DFUBase::updateFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion)
{
    queue (createTaskFromFile (std::move (unit), moduleIndex, filePath, std::move (onCompletion)));
}

void DFUBase::updateFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion)
{
    queue (createTaskFromImage (std::move (unit), moduleIndex, image, std::move (onCompletion)));
}

FirmwareTask::Ptr DFUBase::withTimings (FirmwareTask::Ptr task) const
{
    // A null task passes through untouched, so a subclass can wrap a refused file's null result
    // directly.
    if (task != nullptr)
        task->setTimings (timings);

    return task;
}

void DFUBase::queue (FirmwareTask::Ptr task)
{
    if (task != nullptr)
        taskQueue.addTask (task.get());
}
