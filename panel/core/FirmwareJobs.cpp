/*
 * Binds the firmware jobs to QVMFirmware. StrategyJobs keeps a reference to the firmware object
 * and hands each job straight to a strategy, passing on its unit, path and completion unchanged.
 * The two unit jobs go to the interface strategy and the module job goes to the ARM module
 * strategy.
 */
#include "FirmwareJobs.h"

#include "firmware/QVMFirmware.h"

namespace
{
class StrategyJobs : public FirmwareJobs
{
public:
    explicit StrategyJobs (QVMFirmware& firmwareToUse) : firmware (firmwareToUse) {}

    void downloadUnitFirmware (QVMXUInterfaceWindows::Ptr unit, const juce::String& path, Completion completion) override
    {
        // The unit strategy gets -1 in the position where the module strategy gets the slot
        // number.
        firmware.getInterfaceDFU().updateFromFile (std::move (unit), -1, path, std::move (completion));
    }

    void revertUnitFirmware (Completion completion) override
    {
        firmware.getInterfaceDFU().revertToFactory (std::move (completion));
    }

    void updateModuleFirmware (QVMXUInterfaceWindows::Ptr unit, int slot, const juce::String& path, Completion completion) override
    {
        firmware.getARMModuleDFU().updateFromFile (std::move (unit), slot, path, std::move (completion));
    }

private:
    // This is a reference, not ownership, so the caller of createFor must keep the firmware object
    // alive for as long as these jobs exist.
    QVMFirmware& firmware;
};
} // namespace

std::unique_ptr<FirmwareJobs> FirmwareJobs::createFor (QVMFirmware& firmware)
{
    return std::make_unique<StrategyJobs> (firmware);
}
