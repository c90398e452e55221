#pragma once

#include "platform/FileLock.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The lock that turns a read-modify-write of a unit's registers into one step for
    every thread and process of the user: the control panel, VeltoAPI in any host
    program and every VeltoCLI run.

    It is keyed by the unit's device instance path, so every process that opens the
    same unit takes the same lock file in the user's runtime folder, whatever index or
    handle the unit has there. Within a process it is re-entrant per thread: the
    holder may take it again (a write-back that calls the register accessors), while
    other threads wait for it.

    Take it outside the unit list's shared lock, never while holding that lock: a
    thread holding this lock takes the shared lock for each of its requests. Waiting
    is limited (5 s by default); when the lock cannot be had, the operation fails with
    a text rather than writing unguarded.

    Reach a unit's lock through QVMXUInterfaceWindows::getRegisterLock(); the unit's
    own module register writes and updateModuleRegister() take it already.
*/
class UnitRegisterLock
{
public:
    /** A lock for the unit with this device instance path; nothing is opened yet.
        enter() waits at most waitLimitMs for another process.
    */
    explicit UnitRegisterLock (const juce::String& deviceInstancePath, int waitLimitMs = defaultWaitLimitMs);
    ~UnitRegisterLock();

    /** Takes the lock, waiting for at most the wait limit when another process (or
        another lock object of the same unit) holds it. Each successful enter() needs one
        exit() on the same thread.
    */
    juce::Result enter();

    /** Gives back one enter(); the last one releases the lock for other processes. */
    void exit();

    /** The lock file's name (without ".lock") for a device instance path: a readable
        part and a hash of the whole path, so that any path gives a safe, distinct name.
    */
    static juce::String lockNameFor (const juce::String& deviceInstancePath);

    /** How long enter() waits for another process before it gives up, unless told otherwise. */
    static constexpr int defaultWaitLimitMs = 5000;

    //==============================================================================
    /** Holds a unit's register lock for the life of the object, when it could be had. */
    class ScopedHold
    {
    public:
        explicit ScopedHold (UnitRegisterLock& lockToHold);
        ~ScopedHold();

        /** Whether the lock was taken; when not, getResult() says why. */
        bool isHeld() const noexcept { return result.wasOk(); }
        const juce::Result& getResult() const noexcept { return result; }

    private:
        UnitRegisterLock& lock;
        juce::Result result;

        JUCE_DECLARE_NON_COPYABLE (ScopedHold)
    };

private:
    juce::CriticalSection threadSection;
    velto::FileLock fileLock;
    const int waitLimitMs;
    int depth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitRegisterLock)
};
