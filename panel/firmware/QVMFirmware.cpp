#include "QVMFirmware.h"

#include "core/Controller.h"
#include "core/TDMSessionConfiguration.h"

QVMFirmware::QVMFirmware (Controller& owner)
    : interfaceDFU (owner.getTaskQueue(), owner.getUnitList()),
      tModuleDFU (owner.getTaskQueue()),
      armModuleDFU (owner.getTaskQueue()),
      controller (owner)
{
}

QVMFirmware::~QVMFirmware() = default;

void QVMFirmware::checkFirmwareVersions()
{
}

void QVMFirmware::firmwareDone (const juce::String& result, const juce::String& completionText)
{
    juce::Logger::writeToLog ("QVMFirmware::firmwareDone " + completionText + " result:'" + result + "'");

    if (result.isEmpty())
        controller.getTaskQueue().showMessageBox (completionText, juce::MessageBoxIconType::InfoIcon);
    else
        controller.getTaskQueue().showMessageBox (result, juce::MessageBoxIconType::WarningIcon);

    controller.getSession().refresh();
    controller.getHeartbeat().start();
    checkFirmwareVersions();
}

void QVMFirmware::moduleRegistersChanged (ModuleSessionConfiguration& configuration)
{
    juce::Logger::writeToLog ("QVMFirmware::moduleRegistersChanged()");
    configuration.removeListener (this);

    const auto* tdm = dynamic_cast<TDMSessionConfiguration*> (&configuration);

    if (tdm == nullptr)
        return;

    const auto version = tdm->getFirmwareVersion();

    // 0xFFFF: the version could not be read, so the module has no usable firmware.
    if (version >= tdmModuleImageVersion && version != 0xFFFF)
        return;

    const auto question = "The firmware for your QVM-T module is out of date. Update to version "
                          + juce::String::toHexString ((int) tdmModuleImageVersion) + "?";

    auto onAnswered = [weakThis = juce::WeakReference<QVMFirmware> (this), slot = tdm->getSlot()] (int answer)
    {
        if (answer == 1 && weakThis != nullptr)
            weakThis->updateTDMModule (slot);
    };

    controller.getTaskQueue().showOkCancelBox (question, "Update", "Don't update", std::move (onAnswered));
}

void QVMFirmware::updateTDMModule (int slot)
{
    auto onDone = [weakThis = juce::WeakReference<QVMFirmware> (this)] (const juce::String& result)
    {
        if (weakThis != nullptr)
            weakThis->firmwareDone (result, "TDM firmware update complete.");
    };

    tModuleDFU.updateFromBuiltInImage (controller.getSelectedUnit(), slot, std::move (onDone));
}
