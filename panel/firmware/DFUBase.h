#pragma once

#include "core/Task.h"

#include "device/QVMXUInterfaceWindows.h"

#include <functional>

class TaskQueue;

//==============================================================================
/**
    Base of the firmware-update strategies: makes the firmware task for an image and
    adds it to the task queue; when no task can be made, the completion gets the
    reason at once and nothing is queued.

    This build updates no firmware yet: every strategy refuses with
    getNotAvailableText(), so no caller is ever told that an update succeeded when
    nothing was done.

    Message thread only.
*/
class DFUBase
{
public:
    /** Receives the result text of a firmware job: empty on success, else the error. */
    using Completion = std::function<void (const juce::String& result)>;

    /** A strategy that queues its tasks in the given queue, which must outlive it. */
    explicit DFUBase (TaskQueue& queue);

    virtual ~DFUBase();

    /** Updates the unit (moduleIndex -1) or the module in a slot from an image file. */
    void updateFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& path, Completion completion);

    /** Updates the unit (moduleIndex -1) or the module in a slot from the image built
        into the program for it.
    */
    void updateFromBuiltInImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, Completion completion);

    /** The result text of every firmware job in this build. */
    static juce::String getNotAvailableText();

protected:
    /** Makes the task that writes an image file, or returns nothing and puts the
        reason into error.
    */
    virtual Task::Ptr createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& path, Completion completion, juce::String& error);

    TaskQueue& taskQueue;

private:
    JUCE_DECLARE_NON_COPYABLE (DFUBase)
};
