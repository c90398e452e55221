#pragma once

#include "QVMXUInterface.h"
#include "Thesycon.h"

#include "platform/AutoResetEvent.h"

#include <memory>

//==============================================================================
/**
    A unit's device record: the driver handle, the driver binding, the device
    properties and, in the threaded build, the notification thread "QVMXUInterface"
    that waits on the driver's device-notification event and passes sample-rate and
    ASIO buffer-size changes to the unit's listeners.

    Private to the device layer.
*/
class QVMXUInterface::Internal
#if !VELTO_API_BUILD
    : private juce::Thread
#endif
{
public:
    Internal (DriverHandle handle,
              juce::CriticalSection& sharedLock,
              Thesycon::Ptr binding,
              juce::ListenerList<QVMXUInterface::Listener>& listeners);

    /** Stops the thread cooperatively; waits for it without a time limit, which is safe
        because the thread never blocks on the shared lock once asked to exit.
    */
    ~Internal()
#if !VELTO_API_BUILD
        override
#endif
        ;

    /** Registers for device notifications and starts the thread when the driver accepts. */
    void startNotifications();

    /** Asks the thread to exit and waits until it has; a no-op when none runs. */
    void stopNotifications();

    /** True while the notification thread runs. */
    bool isNotifying() const;

    juce::CriticalSection& lock;
    Thesycon::Ptr binding;
    DriverDeviceProperties properties{};
    juce::ListenerList<QVMXUInterface::Listener>& listeners;
    DriverHandle handle;

private:
#if !VELTO_API_BUILD
    void run() override;
    bool enterLockUnlessAskedToExit();
    void deliverNotifications();

    std::unique_ptr<velto::AutoResetEvent> event;
#endif

    JUCE_DECLARE_NON_COPYABLE (Internal)
};
