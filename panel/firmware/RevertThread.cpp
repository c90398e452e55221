/*
 * Runs a factory revert on a worker thread. runThreadedTask() starts the driver procedure through
 * startProcedure(), and only if that succeeds does followRevert() poll the driver. Polling stops
 * when the driver reports done or failed, when the deadline passes, or when the thread is asked to
 * stop; the procedure then ends, followed by the wait for the reboot.
 */
#include "RevertThread.h"

RevertThread::RevertThread (QVMXUInterfaces& units, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion)
    : InterfaceModuleFirmwareThread ("Reverting firmware...", units, std::move (unit), std::move (onCompletion))
{
}

void RevertThread::runThreadedTask()
{
    const auto startRevert = [] (Thesycon& binding, juce::uint32 driverIndex)
    {
        // A binding without the revert entry point yields noFinalStatus instead of a call.
        return binding.TUSBAUDIO_StartDfuRevertToFactoryImage != nullptr ? binding.TUSBAUDIO_StartDfuRevertToFactoryImage (driverIndex, 0)
                                                                         : noFinalStatus;
    };

    if (startProcedure ({}, startRevert, "Unable to start firmware reversion"))
        followRevert();
}

void RevertThread::followRevert()
{
    setStatusMessage ("Reverting firmware...");
    DriverStatus finalStatus = noFinalStatus;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timings.procedureLimitMs;

    while (!threadShouldExit())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            setResult ("Timed out waiting for unit to reboot");
            break;
        }

        wait (timings.statusPollMs);

        const auto status = readDfuStatus();
        // The state is divided by 5; for example, state 3 shows 0.6.
        setProgress (status.state / 5.0);
        // Only the last status read is kept; a stop request before any read leaves noFinalStatus.
        finalStatus = status.completion;

        if (status.state == driverDfuStateDone || status.state == driverDfuStateFailed)
            break;
    }

    endDfuProcedure (finalStatus, "reversion");

    // The reboot wait runs only when neither the timeout nor endDfuProcedure() has set a result.
    if (getResult().isEmpty())
        waitForReboot();
}
