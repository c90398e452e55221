#pragma once

#include "QVMModule.h"

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
/**
    One connected unit, as far as every build of the device layer shares it: the
    listener list, the shared lock of the unit list, the module objects, the name
    stored in the unit and the device record with the driver's handle.

    Units are made by the unit list and held by counted references. The driver calls
    and register accessors are those of QVMXUInterfaceWindows.
*/
class QVMXUInterface : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QVMXUInterface>;

    /** The unit list's lock, held by counted reference so that a unit kept past the
        list's life still has a lock to take.
    */
    struct SharedLock : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SharedLock>;
        juce::CriticalSection section;
    };

    //==============================================================================
    /**
        Receives the unit's driver notifications.

        Callbacks arrive on the unit's notification thread while the unit list's lock
        is held: a listener must only record the fact or post work to the message
        thread, never wait for the message thread, and never drop the last reference
        to the unit. The thread-less VeltoAPI build never calls a listener.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The unit's sample rate was changed in the driver (notification type 1). */
        virtual void sampleRateChanged() = 0;

        /** The ASIO buffer size was changed in the driver (notification type 7). */
        virtual void asioBufferSizeChanged() = 0;
    };

    ~QVMXUInterface() override;

    /** True for a unit without module slots; false for every unit of this system. */
    virtual bool hasNoModules() const { return false; }

    //==============================================================================
    /** Adds a listener under the shared lock; adding one already in the list changes nothing. */
    void addListener (Listener* listener);

    /** Removes a listener under the shared lock. */
    void removeListener (Listener* listener);

    /** The shared lock of the unit list, which guards every driver call of every unit. */
    juce::CriticalSection& getLock() const noexcept { return lock->section; }

    /** The unit's name from its calibration block (up to 16 characters); empty until
        readCalibrationBlock() found a valid one. Views show it as the unit's name when
        it is not empty.
    */
    juce::String getStoredName() const;

    /** The unit's module objects, one per slot in slot order (empty when the module
        types could not be read).
    */
    const juce::OwnedArray<QVMModule>& getModules() const noexcept { return modules; }

protected:
    /** For QVMXUInterfaceWindows: a unit without device record or modules yet. */
    explicit QVMXUInterface (SharedLock::Ptr sharedLock);

    class Internal;

    /** Stops the notification thread and closes the device; safe to call twice. */
    void shutDown();

    juce::ListenerList<Listener> listeners;
    SharedLock::Ptr lock;
    juce::OwnedArray<QVMModule> modules;
    juce::String storedName;
    std::unique_ptr<Internal> internal;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMXUInterface)
};
