#pragma once

#include "DFUBase.h"

//==============================================================================
/**
    The strategy for ARM-based plug-in modules: ARMFirmwareWriterTask writes module
    flash through the module flash controls. A file's task is titled "Update Module";
    an image's, "Update Combo Module" (the task copies the bytes). The version is not used.
*/
class ARMModuleDFU : public DFUBase
{
public:
    using DFUBase::DFUBase;

    FirmwareTask::Ptr createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion) override;
    FirmwareTask::Ptr createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion) override;
};
