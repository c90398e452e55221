/*
 * Builds the ARM module writer task, from either a file path or an image in memory, gives it the
 * strategy's timings through withTimings, and returns it for DFUBase to queue.
 */
#include "ARMModuleDFU.h"

#include "ARMFirmwareWriterTask.h"

FirmwareTask::Ptr ARMModuleDFU::createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion)
{
    return withTimings (new ARMFirmwareWriterTask (std::move (unit), moduleIndex, filePath, std::move (onCompletion)));
}

FirmwareTask::Ptr ARMModuleDFU::createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion)
{
    return withTimings (new ARMFirmwareWriterTask (std::move (unit), moduleIndex, image, std::move (onCompletion)));
}
