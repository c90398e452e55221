#pragma once

#include "FirmwareTask.h"
#include "device/QVMXUInterfaces.h"

#include <functional>

//==============================================================================
/**
    The base of the tasks that change a unit's own (interface) firmware through the
    driver's firmware procedures: the download (DownloadThread) and the revert to the
    factory image (RevertThread).

    The task is bound to its own unit, never to whichever unit is selected when it runs:
    the procedure starts on the driver index of the task's unit object or, when that
    object has left the unit list (a rescan made new ones), of the listed unit with the
    same device instance path. Both end with the unit rebooting; the task then waits
    until the unit is listed again and holds its new object.

    The unit list is emptied just before the procedure starts, inside the same hold of
    the list's lock; the list fills again at its next rescan, which the unit's leaving
    and return bring about. A procedure that fails to start rescans the list at once, so
    the panel never stays without its unit.
*/
class InterfaceModuleFirmwareThread : public FirmwareTask
{
public:
    /** Builds the task for a unit (module index -1), keeps the unit list and the unit's
        device instance path, and opens the dialog with "Waiting for unit to reboot...".
    */
    InterfaceModuleFirmwareThread (const juce::String& taskTitle, QVMXUInterfaces& unitList, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion);

    /** Status text "Waiting for unit to reboot..." and progress 0. */
    void showWaitingForReboot();

    /** Waits until the task's unit is listed again (its path matching the stored one),
        then makes that unit the task's unit. False when the thread was told to exit, or
        with the result "Firmware operation timed out" after the reboot limit.
    */
    bool waitForReboot();

    /** A device instance path split at each '\'. */
    static juce::StringArray splitDevicePath (const juce::String& path);

    /** Whether a listed unit's path names the unit whose path gave the stored tokens: as
        many tokens, each equal to its stored one, except that a token beginning "VID_"
        is compared without its last character on either side (the product id may change
        by one while a unit reboots). An empty path matches nothing.
    */
    static bool devicePathMatches (const juce::StringArray& storedTokens, const juce::String& path);

protected:
    /** Starts a firmware procedure on the task's unit, in one hold of the unit list's lock:
        finds the unit's driver index (none: result "No unit selected", nothing touched),
        runs beforeStart with the driver binding (false: its result stands, nothing
        more), empties the unit list and calls start with the index. When start is missing
        from the binding or fails, the result is startFailureText and the list is rescanned
        at once. True when the procedure runs.
    */
    bool startProcedure (const std::function<bool (Thesycon&)>& beforeStart,
                         const std::function<DriverStatus (Thesycon&, juce::uint32 driverIndex)>& start,
                         const juce::String& startFailureText);

    /** The driver's firmware status: state, bytes done and total, and the completion status. */
    struct DfuStatus
    {
        juce::uint32 state = 0, bytesDone = 0, bytesTotal = 0;
        DriverStatus completion = noFinalStatus;
        bool readable = false; ///< false when the entry point is missing
    };

    /** Reads the firmware status under the lock, from the preset values (0, 0, 0, no final status). */
    DfuStatus readDfuStatus();

    /** Ends the driver's firmware procedure (outside the lock; skipped when missing), after
        setting the result of how it went: "Firmware <operation> canceled" when the thread
        was told to exit, else "Firmware <operation> error: " with the final status's text
        and "\n\nPlease power cycle the QVM." when that status is not 0. Other results
        stand when neither applies.
    */
    void endDfuProcedure (DriverStatus finalStatus, const juce::String& operation);

    /** The driver binding, or nullptr without one. */
    Thesycon* getBinding() const;

    /** The time of the clock that the tasks' limits and pauses are measured with. */
    static double millisecondsNow() { return juce::Time::getMillisecondCounterHiRes(); }

    /** The completion status of a procedure that has reported none (also of a missing entry point). */
    static constexpr DriverStatus noFinalStatus = 0xEE000034;

    QVMXUInterfaces& unitList;

private:
    /** The driver index of the task's unit; -1 when it is no longer listed. Call inside the lock. */
    int findDriverIndex() const;

    /** A listed unit whose path matches the stored one, or nullptr. */
    QVMXUInterfaceWindows::Ptr findReturnedUnit() const;

    const juce::String devicePath;
    const juce::StringArray devicePathTokens;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceModuleFirmwareThread)
};
