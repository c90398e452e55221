#include "DFUBase.h"

#include "core/TaskQueue.h"

DFUBase::DFUBase (TaskQueue& queue) : taskQueue (queue)
{
}

DFUBase::~DFUBase() = default;

void DFUBase::updateFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& path, Completion completion)
{
    juce::String error;

    if (auto task = createTaskFromFile (std::move (unit), moduleIndex, path, completion, error))
        taskQueue.addTask (task);
    else if (completion)
        completion (error);
}

void DFUBase::updateFromBuiltInImage (QVMXUInterfaceWindows::Ptr, int, Completion completion)
{
    if (completion)
        completion (getNotAvailableText());
}

juce::String DFUBase::getNotAvailableText()
{
    return "Firmware update is not available in this version of Velto Control Panel.";
}

Task::Ptr DFUBase::createTaskFromFile (QVMXUInterfaceWindows::Ptr, int, const juce::String&, Completion, juce::String& error)
{
    error = getNotAvailableText();
    return {};
}
