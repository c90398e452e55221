/*
 * Holds what every firmware task shares: the title, the module slot and the unit. The unit pointer
 * is swapped under its own lock, so other threads can read it while the task's thread replaces it.
 */
#include "FirmwareTask.h"

FirmwareTask::FirmwareTask (const juce::String& taskTitle, QVMXUInterfaceWindows::Ptr unitToUpdate, int module, Completion onCompletion)
    : ThreadedModalDialogTask (taskTitle, std::move (onCompletion)),
      title (taskTitle),
      taskUnit (std::move (unitToUpdate)),
      moduleIndex (module)
{
}

FirmwareTask::~FirmwareTask()
{
    // The work uses this object's members.
    waitForThreadToEnd();
}

QVMXUInterfaceWindows::Ptr FirmwareTask::getUnit() const
{
    const juce::ScopedLock scopedLock (unitLock);
    return taskUnit;
}

void FirmwareTask::setUnit (QVMXUInterfaceWindows::Ptr newUnit)
{
    QVMXUInterfaceWindows::Ptr old;
    {
        const juce::ScopedLock scopedLock (unitLock);
        old = std::move (taskUnit);
        taskUnit = std::move (newUnit);
    }
    // The old unit object is released here, outside every lock.
}

void FirmwareTask::pause (int milliseconds)
{
    // A zero or negative pause skips the sleep, so a timing set to 0 costs nothing.
    if (milliseconds > 0)
        juce::Thread::sleep (milliseconds);
}
