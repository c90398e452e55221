/*
 * Creates the QVM-T module's firmware tasks: both entry points build a TFirmwareWriterTask, from a
 * file path or from an in-memory image, and pass it through withTimings.
 */
#include "TModuleDFU.h"

#include "TFirmwareWriterTask.h"

FirmwareTask::Ptr TModuleDFU::createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion)
{
    // The module index becomes the task's slot, and the file is read here, while the task is being
    // constructed.
    return withTimings (new TFirmwareWriterTask (std::move (unit), moduleIndex, filePath, std::move (onCompletion)));
}

FirmwareTask::Ptr TModuleDFU::createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion)
{
    return withTimings (new TFirmwareWriterTask (std::move (unit), moduleIndex, image, std::move (onCompletion)));
}
