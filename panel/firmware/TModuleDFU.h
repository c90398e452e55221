#pragma once

#include "DFUBase.h"

//==============================================================================
/**
    The strategy for the QVM-T (TDM) module: TFirmwareWriterTask writes a flash image
    through the unit's extended flash sector buffer. A file's version comes from its
    name (parseFirmwareFileVersion()); an image brings its own.
*/
class TModuleDFU : public DFUBase
{
public:
    using DFUBase::DFUBase;

    FirmwareTask::Ptr createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion) override;
    FirmwareTask::Ptr createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion) override;
};
