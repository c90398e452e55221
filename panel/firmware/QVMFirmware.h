#pragma once

#include "ARMModuleDFU.h"
#include "QVMInterfaceModuleDFU.h"
#include "TModuleDFU.h"

#include "core/ModuleSessionConfiguration.h"

class Controller;

//==============================================================================
/**
    The firmware prompts: reports the end of every firmware job to the user, then
    re-reads the unit and checks its firmware again; asks to update a QVM-T module
    whose firmware is older than the program's image. It owns the three
    firmware-update strategies.

    This build carries no firmware images: checkFirmwareVersions() asks nothing, and
    every update ends with DFUBase::getNotAvailableText() as its result.

    A member of the Controller, built with it. Message thread only.
*/
class QVMFirmware : public ModuleSessionConfiguration::Listener
{
public:
    /** The version of the TDM module image the program offers. */
    static constexpr juce::uint16 tdmModuleImageVersion = 0x0228;

    /** Builds the three strategies on the Controller's task queue and unit list. */
    explicit QVMFirmware (Controller& controller);

    ~QVMFirmware() override;

    //==============================================================================
    /** Offers the program's interface image to the selected unit when it is older;
        in this build there is no image, so nothing is asked.
    */
    void checkFirmwareVersions();

    /** Reports the end of a firmware job: logs "QVMFirmware::firmwareDone " with the
        completion text and the result, shows the completion text in an information box
        when the result is empty or else the result in a warning box, then refreshes the
        Session, starts the Heartbeat and checks the firmware again.
    */
    void firmwareDone (const juce::String& result, const juce::String& completionText);

    /** A module configuration has read its registers: logs, leaves the
        configuration's listeners (each registration yields at most one question) and,
        for a TDM module whose version is below the program's image or unknown
        (0xFFFF), asks whether to update it.
    */
    void moduleRegistersChanged (ModuleSessionConfiguration& configuration) override;

    //==============================================================================
    /** The strategy for the unit's own firmware. */
    QVMInterfaceModuleDFU& getInterfaceDFU() noexcept { return interfaceDFU; }
    /** The strategy for the TDM module's firmware. */
    TModuleDFU& getTModuleDFU() noexcept { return tModuleDFU; }
    /** The strategy for the ARM modules' firmware. */
    ARMModuleDFU& getARMModuleDFU() noexcept { return armModuleDFU; }

private:
    void updateTDMModule (int slot);

    QVMInterfaceModuleDFU interfaceDFU;
    TModuleDFU tModuleDFU;
    ARMModuleDFU armModuleDFU;
    Controller& controller;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QVMFirmware)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMFirmware)
};
