#pragma once

#include <cstdint>
#include <string>

namespace velto::emu
{

/**
    The status codes that the emulating driver library returns for its own
    failures. Each has a text (TUSBAUDIO_StatusCodeStringW); a stalled control
    request gets one code per reason, so a test can tell a wrong length from a
    wrong selector.
*/
enum Status : uint32_t
{
    statusOk = 0,
    statusInvalidHandle = 0xEE000002,
    statusInvalidParameter = 0xEE000003,
    statusBufferTooSmall = 0xEE000004,
    statusDeviceNotPresent = 0xEE000005,
    statusInvalidDeviceIndex = 0xEE000006,
    statusNotEnumerated = 0xEE000007,

    statusStallEntity = 0xEE000010,
    statusStallSelector = 0xEE000011,
    statusStallChannel = 0xEE000012,
    statusStallLength = 0xEE000013,
    statusStallReadOnly = 0xEE000014,
    statusStallWriteOnly = 0xEE000015,
    statusStallValue = 0xEE000016,
    statusStallRequest = 0xEE000017,
    statusStallEmptySlot = 0xEE000018,
    statusStallFirmware = 0xEE000019,

    statusInjectedFailure = 0xEE000020,

    statusNoImageLoaded = 0xEE000030,
    statusDfuBusy = 0xEE000031,
    statusNoDfu = 0xEE000032,
    statusImageCorrupt = 0xEE000040,
    statusImageWrongDevice = 0xEE000041,
    statusDfuFailed = 0xEE000042,
    statusDfuAborted = 0xEE000043,

    statusStateCorrupt = 0xEE000050,
    statusStateUnavailable = 0xEE000051,

    statusNotSupported = 0xEE000060,
    statusNoNotification = 0xEE000061,
    statusSampleRateRejected = 0xEE000062,
    statusBufferSizeRejected = 0xEE000063,
    statusProfileRejected = 0xEE000064,
    statusNoAsioInstance = 0xEE000065
};

/** The text of a status as UTF-16 with static storage; an empty text for codes
    the library never returns on its own.
*/
const char16_t* statusText (uint32_t status) noexcept;

/** The same text as UTF-8, for tools and test messages. */
std::string statusTextUtf8 (uint32_t status);

} // namespace velto::emu
