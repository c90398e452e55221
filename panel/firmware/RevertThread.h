#pragma once

#include "InterfaceModuleFirmwareThread.h"

//==============================================================================
/**
    Returns the task's unit to its factory image through the driver, titled
    "Reverting firmware...".

    In one hold of the unit list's lock the list is emptied and the revert starts on the
    unit's driver index; the task then reads the driver's status every 250 ms (progress
    state / 5) for at most 20000 ms, ends the procedure and, when all went well, waits
    for the unit to come back. Failures end in "No unit selected", "Unable to start
    firmware reversion", "Timed out waiting for unit to reboot", "Firmware reversion
    canceled", "Firmware reversion error: ..." and "Firmware operation timed out".
*/
class RevertThread : public InterfaceModuleFirmwareThread
{
public:
    RevertThread (QVMXUInterfaces& unitList, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion);

protected:
    void runThreadedTask() override;

private:
    void followRevert();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RevertThread)
};
