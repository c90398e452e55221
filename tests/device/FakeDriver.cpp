/*
 * Supplies the driver's entry points as plain functions that all read or change the one FakeDriver
 * object, and makeBinding puts them into a Thesycon binding that loaded nothing. makeBinding first
 * resets every field, so a test sets shortBy, productId, firmwareVersion, moduleTypes or
 * propertiesStatus only after calling it. Notifications run in a fixed order: registerNotification
 * records the event, postNotifications appends types and writes to that event, and each
 * readNotification call takes the oldest type until the queue is empty. The notification fields
 * and closeCount are changed under the object's mutex; the fields that properties and requestGet
 * read are not.
 */
#include "FakeDriver.h"

#include <cstring>
#include <unistd.h>

namespace velto::test
{

namespace
{
    const char16_t* statusText (DriverStatus) { return u"fake failure"; }
    DriverStatus ok() { return 0; }
    uint32_t deviceCount() { return 1; }

    DriverStatus openDevice (uint32_t index, DriverHandle* handle)
    {
        *handle = 7 + index;
        return 0;
    }

    DriverStatus closeDevice (DriverHandle)
    {
        auto& fake = FakeDriver::get();
        const std::lock_guard<std::mutex> guard (fake.mutex);
        // The count is changed under the mutex, so a test that takes the same mutex reads a
        // settled value.
        ++fake.closeCount;
        return 0;
    }

    DriverStatus usbMode (DriverHandle, uint32_t* mode)
    {
        *mode = 0;
        return 0;
    }

    DriverStatus properties (DriverHandle, DriverDeviceProperties* p)
    {
        auto& fake = FakeDriver::get();
        // The record is filled before the status is returned, so a non-zero propertiesStatus gives
        // a filled record together with a failure.
        p->usbProductId = fake.productId;
        p->usbRevisionId = fake.firmwareVersion;
        return fake.propertiesStatus;
    }

    DriverStatus instanceId (DriverHandle, char16_t* buffer, uint32_t chars)
    {
        const char16_t text[] = u"FAKE\\7";
        // Copies the smaller of two sizes: the text with its zero (14 bytes) or the caller's
        // buffer (chars times two bytes).
        std::memcpy (buffer, text, std::min<size_t> (sizeof (text), chars * sizeof (char16_t)));
        return 0;
    }

    DriverStatus requestGet (DriverHandle, uint32_t, uint32_t, uint32_t selector, uint32_t, void* buffer, uint32_t length, uint32_t* transferred, uint32_t)
    {
        auto& fake = FakeDriver::get();
        // The whole buffer is zeroed first, so every answer reads as zeros except the first byte
        // of a selector 138 request.
        std::memset (buffer, 0, length);

        if (selector == 138 && length > 0)
            static_cast<uint8_t*> (buffer)[0] = fake.moduleTypes;

        if (transferred != nullptr)
            *transferred = length > fake.shortBy ? length - fake.shortBy : 0;

        return 0;
    }

    DriverStatus requestSet (DriverHandle, uint32_t, uint32_t, uint32_t, uint32_t, const void*, uint32_t, uint32_t*, uint32_t)
    {
        return 0;
    }

    DriverStatus registerNotification (DriverHandle, uint32_t, DriverEvent event, uint32_t)
    {
        auto& fake = FakeDriver::get();
        const std::lock_guard<std::mutex> guard (fake.mutex);
        fake.notificationEvent = event;
        return 0;
    }

    DriverStatus readNotification (DriverHandle, uint32_t* type, uint8_t*, uint32_t, uint32_t*)
    {
        auto& fake = FakeDriver::get();
        const std::lock_guard<std::mutex> guard (fake.mutex);

        if (fake.notifications.empty())
            return 0xee000061;

        *type = fake.notifications.front();
        fake.notifications.pop_front();
        return 0;
    }
} // namespace

FakeDriver& FakeDriver::get()
{
    // One object is created on first use and shared by the fakes, the binding and the test.
    static FakeDriver instance;
    return instance;
}

Thesycon::Ptr FakeDriver::makeBinding()
{
    auto& fake = get();
    {
        // The object outlives each test, so whatever the previous test left is cleared here, under
        // the lock that the callbacks use.
        const std::lock_guard<std::mutex> guard (fake.mutex);
        fake.notifications.clear();
        fake.notificationEvent = -1;
        fake.shortBy = 0;
        fake.productId = 0xa0;
        fake.firmwareVersion = 0x5038;
        fake.moduleTypes = 0x71;
        fake.propertiesStatus = 0;
        fake.closeCount = 0;
    }

    Thesycon::SearchRoots nowhere; // no folder at all: nothing is loaded
    Thesycon::Ptr binding (new Thesycon (nowhere));
    // Each entry point the code under test calls is pointed at a fake above; the driver library
    // itself is never loaded.
    binding->TUSBAUDIO_StatusCodeStringW = statusText;
    binding->TUSBAUDIO_EnumerateDevices = ok;
    binding->TUSBAUDIO_GetDeviceCount = deviceCount;
    binding->TUSBAUDIO_OpenDeviceByIndex = openDevice;
    binding->TUSBAUDIO_CloseDevice = closeDevice;
    binding->TUSBAUDIO_GetDeviceUsbMode = usbMode;
    binding->TUSBAUDIO_GetDeviceProperties = properties;
    binding->TUSBAUDIO_GetDeviceInstanceIdString = instanceId;
    binding->TUSBAUDIO_AudioControlRequestGet = requestGet;
    binding->TUSBAUDIO_AudioControlRequestSet = requestSet;
    binding->TUSBAUDIO_RegisterDeviceNotification = registerNotification;
    binding->TUSBAUDIO_ReadDeviceNotification = readNotification;
    return binding;
}

void FakeDriver::postNotifications (std::initializer_list<uint32_t> types)
{
    int event = -1;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        // New types go after those still queued, so readNotification hands them out oldest first.
        notifications.insert (notifications.end(), types.begin(), types.end());
        event = notificationEvent;
    }

    const uint64_t one = 1;
    // The event is copied under the lock but written after the lock is released, so a reader woken
    // by the write can take the mutex at once; the write's result is ignored.
    [[maybe_unused]] const auto written = ::write (event, &one, sizeof (one));
}

} // namespace velto::test
