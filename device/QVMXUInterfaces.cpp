/*
 * Finds the units served by the TUSBAudio driver through the Thesycon function table and keeps a
 * list of them, all sharing one lock, plus a selected unit. The constructor runs a first rescan,
 * which releases the old units through clear(), opens each device, keeps those whose USB mode is 0
 * and selects the first. In the threaded build a background thread waits on arrival, removal and
 * stop events registered with the driver, rescans after arrival or removal, and sends a change
 * message. close() must stop that thread before the units are cleared, the notification is
 * unregistered and the events are closed.
 */
#include "QVMXUInterfaces.h"

#include "platform/AutoResetEvent.h"

//==============================================================================
/** The plug-and-play events (threaded build) and a pointer back to the list. */
class QVMXUInterfaces::Internal
{
public:
    // owner ties the helper to its list.
    explicit Internal (QVMXUInterfaces& list) : owner (list) {}

#if !VELTO_API_BUILD
    // The order of these indices must match the event array and the list passed to waitForAny,
    // whose returned index is compared against them.
    enum EventIndex
    {
        arrival = 0,
        removal = 1,
        stop = 2
    };

    /** Creates the three events, unset; false when any cannot be had. */
    bool createEvents()
    {
        // Events made before a failing one stay in place; closeEvents releases them.
        try
        {
            for (auto& event : events)
                event = std::make_unique<velto::AutoResetEvent>();
        }
        catch (const std::exception&)
        {
            return false;
        }

        return true;
    }

    bool hasEvents() const { return events[arrival] != nullptr && events[removal] != nullptr && events[stop] != nullptr; }

    void closeEvents()
    {
        for (auto& event : events)
            event.reset();
    }

    std::unique_ptr<velto::AutoResetEvent> events[3];
#endif

    QVMXUInterfaces& owner;
};

//==============================================================================
QVMXUInterfaces::QVMXUInterfaces() : QVMXUInterfaces (Thesycon::Ptr (new Thesycon()))
{
}

// The lock is created once and handed to every unit object, so the list and its units share one
// lock.
QVMXUInterfaces::QVMXUInterfaces (Thesycon::Ptr binding)
    :
#if !VELTO_API_BUILD
      juce::Thread ("QVMXUInterfaces"),
#endif
      lock (new QVMXUInterface::SharedLock()),
      thesycon (std::move (binding)),
      internal (std::make_unique<Internal> (*this))
{
    // The first scan and the driver-version log run under the lock; juce::CriticalSection is
    // re-entrant, so both can take it again.
    const juce::ScopedLock scopedLock (getLock());

    rescan();
    juce::Logger::writeToLog ("TUSBAudio driver version " + getDriverVersion());

#if !VELTO_API_BUILD
    // Watching starts only after the first scan.
    startWatching();
#endif
}

QVMXUInterfaces::~QVMXUInterfaces()
{
    // close() stops the thread and releases the units before the events and the driver binding are
    // dropped.
    close();
    internal.reset();
    thesycon = nullptr;
}

//==============================================================================
void QVMXUInterfaces::rescan()
{
    // The old units are released outside this function's hold of the lock, so
    // their notification threads are not kept waiting on it.
    clear();

    const juce::ScopedLock scopedLock (getLock());
    units.clear();
    selectedUnit = nullptr;

    // Without a binding the list stays empty and nothing is selected.
    if (thesycon == nullptr)
        return;

    // A missing enumerate function is turned into a non-OK status, so it is logged like a driver
    // failure.
    const auto status = thesycon->TUSBAUDIO_EnumerateDevices != nullptr ? thesycon->TUSBAUDIO_EnumerateDevices()
                                                                        : DriverStatus (0xee000001);

    if (status != driverStatusOk)
    {
        juce::Logger::writeToLog ("Failed to enumerate devices: " + thesycon->statusToResult (status).getErrorMessage());
        return;
    }

    const auto count = thesycon->TUSBAUDIO_GetDeviceCount != nullptr ? thesycon->TUSBAUDIO_GetDeviceCount() : 0u;

    // Without these functions no device is opened, and the list stays empty.
    if (thesycon->TUSBAUDIO_OpenDeviceByIndex == nullptr || thesycon->TUSBAUDIO_GetDeviceUsbMode == nullptr
        || thesycon->TUSBAUDIO_CloseDevice == nullptr)
    {
        juce::Logger::writeToLog ("Open/Get/Close API functions not available.");
        return;
    }

    // Each device is opened by index. A failed open is logged and skipped, and a failed mode query
    // closes the handle. Only USB mode 0 devices are kept: their handle passes to the new unit
    // together with the shared lock, the binding and the index, and every other handle is closed.
    for (juce::uint32 index = 0; index < count; ++index)
    {
        DriverHandle handle = 0;
        auto openStatus = thesycon->TUSBAUDIO_OpenDeviceByIndex (index, &handle);

        if (openStatus != driverStatusOk)
        {
            juce::Logger::writeToLog ("Failed to open device " + juce::String (index) + ":"
                                      + thesycon->statusToResult (openStatus).getErrorMessage());
            continue;
        }

        juce::uint32 usbMode = 0;
        const auto modeStatus = thesycon->TUSBAUDIO_GetDeviceUsbMode (handle, &usbMode);

        if (modeStatus != driverStatusOk)
        {
            juce::Logger::writeToLog ("Failed GetDeviceUsbMode for device " + juce::String (index) + ":"
                                      + thesycon->statusToResult (modeStatus).getErrorMessage());
            thesycon->TUSBAUDIO_CloseDevice (handle);
        }
        else if (usbMode == 0)
        {
            units.add (new QVMXUInterfaceWindows (handle, lock, thesycon, int (index)));
        }
        else
        {
            thesycon->TUSBAUDIO_CloseDevice (handle);
        }
    }

    // Selection was cleared above, so unit 0 is selected and a change message is sent whenever any
    // unit was found; with none, nothing is selected or sent.
    selectUnit (0);
}

void QVMXUInterfaces::clear()
{
    // Declared before the lock, so these are destroyed after the lock is released.
    juce::ReferenceCountedArray<QVMXUInterfaceWindows> oldUnits;
    QVMXUInterfaceWindows::Ptr oldSelection;

    const juce::ScopedLock scopedLock (getLock());
    oldUnits.swapWith (units);
    oldSelection = std::move (selectedUnit);
    selectedUnit = nullptr;
    // The scoped lock ends before the old units are released (reverse declaration order).
}

void QVMXUInterfaces::selectUnit (int index)
{
    const juce::ScopedLock scopedLock (getLock());

    // An out-of-range index, or the unit already selected, changes nothing and sends no message.
    if (!juce::isPositiveAndBelow (index, units.size()) || units[index] == selectedUnit)
        return;

    selectedUnit = units[index];
    juce::Logger::writeToLog ("Selected QVM " + selectedUnit->getDisplayName());
    juce::Logger::writeToLog ("QVM firmware version " + juce::String::toHexString (static_cast<juce::int64> (selectedUnit->getFirmwareVersion())));
    sendChangeMessage();
}

int QVMXUInterfaces::getSelectedIndex() const
{
    const juce::ScopedLock scopedLock (getLock());
    // -1 when nothing is selected.
    return selectedUnit != nullptr ? units.indexOf (selectedUnit) : -1;
}

QVMXUInterfaceWindows::Ptr QVMXUInterfaces::getSelectedUnit() const
{
    const juce::ScopedLock scopedLock (getLock());
    return selectedUnit;
}

QVMXUInterfaceWindows::Ptr QVMXUInterfaces::getUnit (int index) const
{
    const juce::ScopedLock scopedLock (getLock());
    return juce::isPositiveAndBelow (index, units.size()) ? units[index] : nullptr;
}

int QVMXUInterfaces::getNumUnits() const
{
    const juce::ScopedLock scopedLock (getLock());
    return units.size();
}

juce::String QVMXUInterfaces::getDriverVersion() const
{
    const juce::ScopedLock scopedLock (getLock());

    if (thesycon == nullptr || thesycon->TUSBAUDIO_GetDriverInfo == nullptr)
        return {};

    DriverInfo info{};

    if (thesycon->TUSBAUDIO_GetDriverInfo (&info) != driverStatusOk)
        return {};

    // Formatted as major.minor.sub, e.g. "5.2.0"; an empty string when the driver gives no info.
    return juce::String (info.driverVersionMajor) + "." + juce::String (info.driverVersionMinor) + "." + juce::String (info.driverVersionSub);
}

//==============================================================================
#if VELTO_API_BUILD

void QVMXUInterfaces::close()
{
    // The API build has no watcher thread, so closing only releases the units.
    clear();
}

bool QVMXUInterfaces::isWatching() const
{
    return false;
}

#else

bool QVMXUInterfaces::isWatching() const
{
    return isThreadRunning();
}

void QVMXUInterfaces::startWatching()
{
    // The thread starts only when all three events exist and the binding can register. It is
    // started before registering, and a failed registration is only logged.
    if (!internal->createEvents() || thesycon == nullptr || thesycon->TUSBAUDIO_RegisterPnpNotification == nullptr)
        return;

    startThread();

    const auto status = thesycon->TUSBAUDIO_RegisterPnpNotification (internal->events[Internal::arrival]->getDescriptor(),
                                                                     internal->events[Internal::removal]->getDescriptor(),
                                                                     nullptr,
                                                                     0,
                                                                     0);

    if (status != driverStatusOk)
        juce::Logger::writeToLog ("Failed to register for PNP notification - error:" + thesycon->statusToResult (status).getErrorMessage());
}

void QVMXUInterfaces::close()
{
    // Cooperative stop without a time limit: the thread checks for exit after every
    // wait and never holds the lock across one, so it ends once its rescan is done.
    if (isThreadRunning())
    {
        // The stop event wakes waitForAny, while signalThreadShouldExit and notify wake the
        // one-second wait after an arrival.
        if (internal->events[Internal::stop] != nullptr)
            internal->events[Internal::stop]->signal();

        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    clear();

    // Unregistering happens only when the events were made and the binding offers it, and it runs
    // under the shared lock.
    if (internal->events[Internal::arrival] != nullptr && internal->events[Internal::removal] != nullptr
        && thesycon != nullptr && thesycon->TUSBAUDIO_UnregisterPnpNotification != nullptr)
    {
        const juce::ScopedLock scopedLock (getLock());
        thesycon->TUSBAUDIO_UnregisterPnpNotification();
    }

    // The events are closed last, once no thread waits on them.
    internal->closeEvents();
}

void QVMXUInterfaces::run()
{
    const std::vector<velto::AutoResetEvent*> events{internal->events[Internal::arrival].get(),
                                                     internal->events[Internal::removal].get(),
                                                     internal->events[Internal::stop].get()};

    while (!threadShouldExit())
    {
        // Any index other than arrival or removal, including stop, ends the thread.
        const auto index = velto::AutoResetEvent::waitForAny (events, -1);

        if (threadShouldExit())
            return;

        if (index == Internal::arrival)
        {
            // The driver signals arrival before the unit is ready to answer.
            wait (1000);

            if (threadShouldExit())
                return;
        }
        else if (index != Internal::removal)
        {
            return;
        }

        // The rescan's own selection may already have sent a change message; this one always
        // follows.
        rescan();
        sendChangeMessage();
    }
}

#endif
