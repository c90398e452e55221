#pragma once

#include "device/QVMXUInterfaceWindows.h"

#include <functional>
#include <memory>

class QVMFirmware;

//==============================================================================
/**
    The firmware jobs that the Commander's firmware commands hand over once the user
    has chosen and confirmed: download an image file to the unit, revert the unit to
    its factory image, write an image file to a module.

    The program's own (createFor()) passes them to the firmware-update strategies of
    QVMFirmware; tests put a recording one in its place.

    Message thread only. Each job's completion runs once, on the message thread, with
    the job's result text (empty on success).
*/
class FirmwareJobs
{
public:
    using Completion = std::function<void (const juce::String& result)>;

    virtual ~FirmwareJobs() = default;

    /** Downloads an interface image file to a unit (which may be empty: no unit). */
    virtual void downloadUnitFirmware (QVMXUInterfaceWindows::Ptr unit, const juce::String& path, Completion completion) = 0;

    /** Reverts the selected unit to its factory firmware. */
    virtual void revertUnitFirmware (Completion completion) = 0;

    /** Writes a module image file to the module in a slot of a unit. */
    virtual void updateModuleFirmware (QVMXUInterfaceWindows::Ptr unit, int slot, const juce::String& path, Completion completion) = 0;

    /** The jobs of the program: QVMFirmware's unit strategy for the first two, its ARM
        module strategy for the third. The firmware object must outlive them.
    */
    static std::unique_ptr<FirmwareJobs> createFor (QVMFirmware& firmware);
};
