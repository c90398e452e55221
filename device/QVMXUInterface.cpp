#include "QVMXUInterfaceInternal.h"

#include "QVMModule.h"

//==============================================================================
QVMXUInterface::QVMXUInterface (SharedLock::Ptr sharedLock) : lock (std::move (sharedLock))
{
}

QVMXUInterface::~QVMXUInterface()
{
    shutDown();
}

void QVMXUInterface::shutDown()
{
    if (internal == nullptr)
        return;

    // The thread is stopped first, without the lock: it may be waiting for the lock
    // or delivering a notification under it.
    internal->stopNotifications();

    {
        const juce::ScopedLock scopedLock (lock->section);

        if (internal->binding != nullptr && internal->binding->TUSBAUDIO_CloseDevice != nullptr)
            internal->binding->TUSBAUDIO_CloseDevice (internal->handle);
    }

    internal.reset();
    modules.clear();
}

void QVMXUInterface::addListener (Listener* listener)
{
    const juce::ScopedLock scopedLock (lock->section);
    listeners.add (listener); // ListenerList ignores a listener it already has
}

void QVMXUInterface::removeListener (Listener* listener)
{
    const juce::ScopedLock scopedLock (lock->section);
    listeners.remove (listener);
}

juce::String QVMXUInterface::getStoredName() const
{
    const juce::ScopedLock scopedLock (lock->section);
    return storedName;
}

//==============================================================================
QVMXUInterface::Internal::Internal (DriverHandle deviceHandle,
                                    juce::CriticalSection& sharedLock,
                                    Thesycon::Ptr driverBinding,
                                    juce::ListenerList<QVMXUInterface::Listener>& listenerList)
    :
#if !VELTO_API_BUILD
      juce::Thread ("QVMXUInterface"),
#endif
      lock (sharedLock),
      binding (std::move (driverBinding)),
      listeners (listenerList),
      handle (deviceHandle)
{
}

QVMXUInterface::Internal::~Internal()
{
    stopNotifications();
}

#if VELTO_API_BUILD

void QVMXUInterface::Internal::startNotifications()
{
}
void QVMXUInterface::Internal::stopNotifications() {}
bool QVMXUInterface::Internal::isNotifying() const { return false; }

#else

void QVMXUInterface::Internal::startNotifications()
{
    if (binding == nullptr || binding->TUSBAUDIO_RegisterDeviceNotification == nullptr)
        return;

    try
    {
        event = std::make_unique<velto::AutoResetEvent>();
    }
    catch (const std::exception&)
    {
        return;
    }

    const auto status = binding->TUSBAUDIO_RegisterDeviceNotification (handle, driverNotificationCategories, event->getDescriptor(), 0);

    if (status == driverStatusOk)
        startThread();
    else
        juce::Logger::writeToLog ("Failed to register for device change notification - error:"
                                  + binding->statusToResult (status).getErrorMessage());
}

void QVMXUInterface::Internal::stopNotifications()
{
    if (!isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    if (event != nullptr)
        event->signal();

    // No time limit: the thread only ever waits on its event or polls for the lock,
    // and it checks for exit in both, so it ends promptly. A killed thread could
    // leave the shared lock held.
    waitForThreadToExit (-1);
}

bool QVMXUInterface::Internal::isNotifying() const
{
    return isThreadRunning();
}

bool QVMXUInterface::Internal::enterLockUnlessAskedToExit()
{
    // Polled rather than blocking, so a thread that destroys this unit while it
    // holds the shared lock can still stop this thread.
    while (!lock.tryEnter())
    {
        if (threadShouldExit())
            return false;

        wait (2);
    }

    if (threadShouldExit())
    {
        lock.exit();
        return false;
    }

    return true;
}

void QVMXUInterface::Internal::run()
{
    while (!threadShouldExit())
    {
        if (!event->wait (-1) || threadShouldExit())
            return;

        if (!enterLockUnlessAskedToExit())
            return;

        deliverNotifications();
        lock.exit();
    }
}

void QVMXUInterface::Internal::deliverNotifications()
{
    if (binding->TUSBAUDIO_ReadDeviceNotification == nullptr)
        return;

    juce::uint32 type = 200;
    juce::uint8 data[driverNotificationDataSize] = {};

    while (!threadShouldExit()
           && binding->TUSBAUDIO_ReadDeviceNotification (handle, &type, data, sizeof (data), nullptr) == driverStatusOk)
    {
        if (type == driverNotifySampleRateChanged)
            listeners.call ([] (QVMXUInterface::Listener& l)
                            { l.sampleRateChanged(); });
        else if (type == driverNotifyAsioBufferChanged)
            listeners.call ([] (QVMXUInterface::Listener& l)
                            { l.asioBufferSizeChanged(); });
    }
}

#endif
