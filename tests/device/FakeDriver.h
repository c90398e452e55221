#pragma once

#include "device/Thesycon.h"

#include <deque>
#include <mutex>

namespace velto::test
{

/**
    A driver stand-in in plain functions, for what the emulator cannot be made to
    do on demand: short transfers, notification types of our choosing, and exact
    timing of a notification against a teardown. One unit (handle 7).
*/
struct FakeDriver
{
    static FakeDriver& get();

    /** Resets the state and returns a binding whose entry points are the fakes. */
    static Thesycon::Ptr makeBinding();

    /** Queues notifications and sets the registered event, as the driver would. */
    void postNotifications (std::initializer_list<uint32_t> types);

    std::mutex mutex;
    std::deque<uint32_t> notifications;
    int notificationEvent = -1;
    uint32_t shortBy = 0; // GET answers this many bytes fewer than asked
    uint16_t productId = 0xa0;
    uint32_t firmwareVersion = 0x5038;
    uint8_t moduleTypes = 0x71;        // analog in slot 0, combination in slot 1
    DriverStatus propertiesStatus = 0; // non-zero: the properties read fills the record, then fails
    int closeCount = 0;
};

} // namespace velto::test
