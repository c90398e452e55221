#pragma once

#include "FirmwareImage.h"
#include "FirmwareTask.h"
#include "FirmwareTimings.h"

class TaskQueue;

//==============================================================================
/**
    A firmware update strategy: turns a request (update this unit or module from this
    file, or from this image in memory) into a firmware task and puts it on the task
    queue, where tasks run one at a time.

    Three strategies exist, one per target: QVMInterfaceModuleDFU (the unit's own
    firmware), ARMModuleDFU (ARM-based modules) and TModuleDFU (the QVM-T module). The
    firmware prompts own one of each. Everything here runs on the message thread.
*/
class DFUBase
{
public:
    /** The completion callback: receives the task's result text, empty on success. */
    using Completion = FirmwareTask::Completion;

    explicit DFUBase (TaskQueue& queue);
    virtual ~DFUBase();

    /** Makes the task for an image in memory; the image's bytes must outlive the task
        unless the strategy copies them.
    */
    virtual FirmwareTask::Ptr createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion) = 0;

    /** Makes the task for an image file (its full path), or none when the file is
        refused at once, in which case the completion has already received the reason.
    */
    virtual FirmwareTask::Ptr createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion) = 0;

    /** Makes the task for a file and queues it (it starts at once when no task runs);
        nothing is queued when no task came back. Module index -1 means the unit itself.
    */
    void updateFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion);

    /** The same for an image in memory. */
    void updateFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion);

    /** The time limits and pauses given to every task made from now on. */
    void setTimings (const FirmwareTimings& newTimings) { timings = newTimings; }

protected:
    /** Gives a new task the strategy's timings, and passes it on. */
    FirmwareTask::Ptr withTimings (FirmwareTask::Ptr task) const;

    /** Queues a task, when there is one. */
    void queue (FirmwareTask::Ptr task);

    TaskQueue& taskQueue;

private:
    FirmwareTimings timings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DFUBase)
};
