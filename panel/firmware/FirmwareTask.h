#pragma once

#include "FirmwareTimings.h"
#include "core/ThreadedModalDialogTask.h"
#include "device/QVMXUInterfaceWindows.h"

//==============================================================================
/**
    The common base of every firmware task: a threaded task behind a progress dialog
    titled with the task's title, that also holds the unit it works on and the module
    slot (-1 for the unit's own firmware).

    A firmware task runs once. Its result text is empty on success and holds the reason
    on failure; the completion callback receives it on the message thread. While a
    firmware task is current the program does not quit (see defersQuit()): a unit or
    module left half written is worse than a late exit.
*/
class FirmwareTask : public ThreadedModalDialogTask
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FirmwareTask>;

    /** Builds the dialog task with the title and callback, then takes a reference to the
        unit (which may be null: the task then ends with "No unit selected").
    */
    FirmwareTask (const juce::String& title, QVMXUInterfaceWindows::Ptr unit, int moduleIndex, Completion onCompletion);

    ~FirmwareTask() override;

    /** The unit the task works on. A unit download or revert replaces it with the unit's
        new object once the unit has come back. Safe from any thread.
    */
    QVMXUInterfaceWindows::Ptr getUnit() const;

    /** The task's title, which its dialog shows. */
    const juce::String& getTitle() const noexcept { return title; }

    /** The module slot (0 or 1), or -1 for the unit itself. */
    int getModuleIndex() const noexcept { return moduleIndex; }

    /** Sets the time limits and pauses; call before the task starts. */
    void setTimings (const FirmwareTimings& newTimings) { timings = newTimings; }
    const FirmwareTimings& getTimings() const noexcept { return timings; }

    /** True: the program's quit waits until the task has ended. */
    bool defersQuit() const override { return true; }

protected:
    /** Replaces the unit (on the task's thread, when the rebooted unit is found). */
    void setUnit (QVMXUInterfaceWindows::Ptr newUnit);

    /** A plain pause of the task's thread, not cut short by a cancel. */
    static void pause (int milliseconds);

    /** The result of a task whose unit is missing or no longer listed: nothing was done. */
    static constexpr const char* noUnitText = "No unit selected";

    FirmwareTimings timings;

private:
    const juce::String title;
    mutable juce::CriticalSection unitLock;
    QVMXUInterfaceWindows::Ptr taskUnit;
    const int moduleIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareTask)
};
