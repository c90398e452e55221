#pragma once

#include "ARMModuleDFU.h"
#include "QVMInterfaceModuleDFU.h"
#include "TModuleDFU.h"

#include "core/ModuleSessionConfiguration.h"

class Controller;
class TDMSessionConfiguration;

//==============================================================================
/**
    The firmware prompts: offers the built-in interface image to a locked unit whose
    firmware is older, offers the built-in TDM module image to a QVM-T module whose
    firmware is older or unreadable, and reports the end of every firmware operation.
    It owns the three firmware-update strategies.

    While the setting AutoFirmwareUpdate is on, it joins the listeners of every TDM
    configuration that a Session rebuild makes, before the configuration's first read,
    and asks about the module once that read has ended. Each question goes through the
    task queue and holds the unit it is about, with the unit's device instance path as
    read when asking; the answer acts on that unit, whichever unit is selected by then,
    also when it was unplugged and plugged in again meanwhile (it is then the listed unit
    with that path). An answer that finds the unit no longer listed while another unit
    is selected starts nothing and is reported (firmwareDone()) with "The unit this
    question was about is no longer connected."; with no unit selected at all, it starts
    the task without a unit, which ends with "No unit selected".

    A member of the Controller, built with it after the Session; it leaves the Session's
    hook and every listener list it joined when destroyed. Message thread only.
*/
class QVMFirmware : public ModuleSessionConfiguration::Listener
{
public:
    /** Builds the three strategies on the Controller's task queue and unit list, and
        hooks into the Session's rebuilds.
    */
    explicit QVMFirmware (Controller& controller);

    ~QVMFirmware() override;

    //==============================================================================
    /** With AutoFirmwareUpdate on, asks whether to update the selected unit when it is
        locked (bit 0x800) and older than the built-in image for its kind: a ZTQ unit
        below 0x6805, any other unit from 0x3000 up to below 0x4838. Nothing happens
        while the Session holds a unit of the other kind, nor while an earlier offer is
        still waiting for its answers or its download (a refresh that shows the main
        window runs this check too, and one question is enough), nor while a firmware
        task runs: its report (firmwareDone()) checks once it has shown how it went, so
        the question follows that box.
    */
    void checkFirmwareVersions();

    /** Asks the user to disconnect the unit's outputs; "Continue" queues the download of
        the image to that unit, whose end is reported with "Firmware update complete.".
    */
    void askToDisconnectOutputs (QVMXUInterfaceWindows::Ptr unit, const FirmwareImage& image);

    /** Reports the end of a firmware operation: logs "QVMFirmware::firmwareDone " with the
        completion text and " result:'<result>'", shows the completion text in an
        information box when the result is empty and else the result in a warning box,
        then refreshes the Session, starts the Heartbeat and checks the firmware again
        (also while the reporting task is still the current one).
    */
    void firmwareDone (const juce::String& result, const juce::String& completionText);

    /** A configuration it joined has read its module: logs, and at the end of a read
        leaves the configuration's listeners and, for a TDM module whose version is below
        0x0228 or unknown (0xFFFF), asks whether to update it with the built-in image.
        A notification while a read is still pending (a session applied meanwhile) only
        logs: the version is not known yet.
    */
    void moduleRegistersChanged (ModuleSessionConfiguration& configuration) override;

    //==============================================================================
    /** The strategy for the unit's own firmware. */
    QVMInterfaceModuleDFU& getInterfaceDFU() noexcept { return interfaceDFU; }
    /** The strategy for the TDM module's firmware. */
    TModuleDFU& getTModuleDFU() noexcept { return tModuleDFU; }
    /** The strategy for the ARM modules' firmware. */
    ARMModuleDFU& getARMModuleDFU() noexcept { return armModuleDFU; }

    /** Gives every strategy these time limits and pauses (tests and benchmarks shorten them). */
    void setTimings (const FirmwareTimings& timings);

private:
    /** The unit a question is about, with its device instance path read when asking. */
    struct AskedUnit
    {
        QVMXUInterfaceWindows::Ptr unit;
        juce::String devicePath;
    };

    static AskedUnit recordUnit (QVMXUInterfaceWindows::Ptr unit);

    /** The asked unit as listed now: its own object while listed, else the listed unit
        with the recorded path; none when neither is listed.
    */
    QVMXUInterfaceWindows::Ptr findListedUnit (const AskedUnit& asked) const;

    /** True when the asked unit is no longer listed but another unit is selected: the
        answer then reports that the unit has gone (reportAskedUnitGone()) and starts nothing.
    */
    bool hasAskedUnitGone (const AskedUnit& asked) const;

    /** Ends an answer about a unit that has gone: firmwareDone() with its text. */
    void reportAskedUnitGone (const juce::String& completionText);

    void offerUnitUpdate();
    void moduleConfigurationCreated (ModuleSessionConfiguration& configuration);
    void askToUpdateUnit (const AskedUnit& asked, const FirmwareImage& image);
    void askToDisconnectOutputs (const AskedUnit& asked, const FirmwareImage& image);
    void askToUpdateTDMModule (const AskedUnit& asked, int slot);
    void leave (ModuleSessionConfiguration& configuration);
    bool isAutoUpdateOn() const;

    QVMInterfaceModuleDFU interfaceDFU;
    TModuleDFU tModuleDFU;
    ARMModuleDFU armModuleDFU;
    Controller& controller;
    juce::Array<juce::WeakReference<TDMSessionConfiguration>> joined;
    bool unitOfferOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QVMFirmware)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMFirmware)
};
