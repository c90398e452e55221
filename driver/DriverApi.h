/*
    Declarations of the USB audio driver's API library (libveltoqvmapi_x64.so).

    Written from what the device layer needs of the library: the entry points it
    binds by name, their arguments, and the records with the offsets it reads.
    The library itself (driver/) emulates connected units on machines without
    the real driver; both sides include this header so they cannot drift apart.

    Plain C, no JUCE. Every entry point returns a 32-bit status, 0 for success.
    Device handles are 32-bit. Wide texts are UTF-16 (char16_t). Events are
    eventfd descriptors owned by the caller; the library sets them by writing
    to them and never closes them.
*/
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* C linkage keeps the entry-point names unmangled, so they can be bound by name and match the
   exported symbols. */
extern "C"
{
#endif

#if defined(__GNUC__)
    /* Default visibility keeps the entry points exported even when the library is built with
       hidden symbols; other compilers expand the macro to nothing. */
    #define VELTO_DRIVER_EXPORT __attribute__ ((visibility ("default")))
#else
    #define VELTO_DRIVER_EXPORT
#endif

    /* Returned by every entry point except the string, version and count queries. 0 is
       driverStatusOk; the other codes are not defined in this header. */
    typedef uint32_t DriverStatus;
    /* A plain number issued by OpenDeviceByIndex and valid until CloseDevice, not a pointer. */
    typedef uint32_t DriverHandle;
    /* Negative values stand for no event: RegisterPnpNotification refuses a call in which both
       events are negative, and UnregisterPnpNotification resets both to -1. */
    typedef int DriverEvent; /* an eventfd descriptor */

    /* Record sizes and protocol codes share one anonymous enum. The sizes must agree with the
       structs below, and the static_asserts check them for the device properties, driver info,
       ASIO and stream format records. */
    enum
    {
        driverStatusOk = 0,
        /* GetApiVersion packs the version as major<<16 | minor, so 5.7 gives 0x00050007.
           CheckApiVersion accepts the same major together with any minor up to 7. */
        driverApiVersionMajor = 5,
        driverApiVersionMinor = 7,
        driverDevicePropertiesSize = 1040,
        driverInfoSize = 24,
        /* 36 header bytes plus 40 four-byte buffer sizes: 36 + 160 = 196. */
        driverAsioInstanceInfoSize = 196,
        /* 16 bytes of numbers plus 158 UTF-16 chars: 16 + 316 = 332. */
        driverStreamFormatRecordSize = 332,
        /* Upper bound a caller may pass as maxFormats. The emulator reports 2 formats in each
           direction. */
        driverMaxStreamFormats = 32,
        driverExtendedInfoSize = 384,
        driverInstanceIdChars = 260,
        driverNotificationDataSize = 64,
        /* 128 UTF-16 chars plus the 4-byte format id make the 260-byte profile entry. */
        driverProfileNameChars = 128,
        driverAsioMaxBufferSizes = 40,

        /* Notification types returned by ReadDeviceNotification. A sample-rate event carries the
           unit's rate, and any other type carries the ASIO preferred buffer size. */
        driverNotifySampleRateChanged = 1,
        driverNotifyAsioBufferChanged = 7,
        /* Category count for RegisterDeviceNotification's filter; the emulator ignores the filter
           and delivers every type. */
        driverNotificationCategories = 33,

        /* The only infoType that GetExtendedInfo answers. Its key is a 4-byte format id, and its
           answer is the UTF-16 profile name. */
        driverExtendedInfoProfileName = 10,
        driverControlRequestCur = 1,

        /* States reported after the procedure has ended. The running states 2, 3 and 4 are written
           as plain numbers by the progress code. */
        driverDfuStateDone = 5,
        driverDfuStateFailed = 6,

        /* Bit 16 both in DriverAsioInstanceInfo.flags and in the flags passed to
           SetASIOBufferPreferredSize. */
        driverAsioSafeModeFlag = 1 << 16
    };

    /** The device properties record: 1040 bytes. */
    typedef struct DriverDeviceProperties
    {
        /* The emulator fills this from vendorId for every unit. */
        uint32_t usbVendorId;       /* byte 0 */
        /* Also compared with the target word of a firmware image, unless that word is 0. */
        uint16_t usbProductId;      /* byte 4; 176 marks a ZTQ unit */
        uint16_t reserved0;         /* byte 6 */
        /* A good download replaces this with the image's version word; a failed, rejected or
           aborted one leaves it as it was. */
        uint32_t usbRevisionId;     /* byte 8: firmware version */
        uint32_t flags;             /* byte 12 */
        /* Filled as eight uppercase hex digits of the unit's serial number followed by a NUL. */
        char16_t serialNumber[128]; /* byte 16 */
        char16_t manufacturer[128]; /* byte 272 */
        char16_t product[128];      /* byte 528 */
        /* Pads the record to its full size: 784 + 256 = 1040. */
        uint8_t reserved1[256];     /* byte 784 */
    } DriverDeviceProperties;

    /** Driver information: six 32-bit fields, 24 bytes. */
    typedef struct DriverInfo
    {
        /* GetDriverInfo copies driverApiVersionMajor and driverApiVersionMinor here; they are the
           same numbers GetApiVersion packs. */
        uint32_t apiVersionMajor;    /* byte 0 */
        uint32_t apiVersionMinor;    /* byte 4 */
        uint32_t driverVersionMajor; /* byte 8 */
        uint32_t driverVersionMinor; /* byte 12 */
        uint32_t driverVersionSub;   /* byte 16 */
        /* GetDriverInfo sets this to 0. */
        uint32_t flags;              /* byte 20 */
    } DriverInfo;

    /** ASIO instance record: 196 bytes. */
    typedef struct DriverAsioInstanceInfo
    {
        /* Only index 0 exists in the emulator; any other index gets the no-ASIO-instance status. */
        uint32_t instanceIndex;                         /* byte 0 */
        /* Must be passed back to SetASIOBufferPreferredSize, which refuses an id that does not
           match. */
        uint32_t instanceId;                            /* byte 4 */
        uint32_t reserved0[2];                          /* byte 8 */
        uint32_t flags;                                 /* byte 16: bit 16 = safe mode */
        uint32_t reserved1[2];                          /* byte 20 */
        uint32_t preferredBufferSize;                   /* byte 28 */
        /* Number of valid entries in bufferSizes, limited to 40 even when the state lists more. */
        uint32_t bufferSizeCount;                       /* byte 32 */
        /* Entries past bufferSizeCount read as zero because the record is cleared before it is
           filled. */
        uint32_t bufferSizes[driverAsioMaxBufferSizes]; /* byte 36 */
    } DriverAsioInstanceInfo;

    /** One stream format record: 332 bytes, the format id first. */
    typedef struct DriverStreamFormat
    {
        /* In the emulator this is 0x0101 or 0x0102 for input and 0x0201 or 0x0202 for output. */
        uint32_t formatId;      /* byte 0 */
        /* Bytes per sample: 3 for the 24-bit format and 4 for the 32-bit one. */
        uint32_t sampleSize;    /* byte 4 */
        uint32_t bitsPerSample; /* byte 8 */
        uint32_t channelCount;  /* byte 12 */
        /* NUL-terminated inside its 158 chars, which bring the record to 332 bytes. */
        char16_t name[158];     /* byte 16 */
    } DriverStreamFormat;

    /** One entry of a sound-device profile switch. */
    typedef struct DriverSoundDeviceProfile
    {
        /* Must name a known input or output format id, or SetSoundDeviceProfile refuses the whole
           list. */
        uint32_t formatId;
        /* NUL-terminated UTF-16 text. The emulator turns every non-ASCII char into '?' before
           comparing it. */
        char16_t name[driverProfileNameChars];
    } DriverSoundDeviceProfile;

#ifdef __cplusplus
    /* These asserts fix the offsets that the device layer reads, so a field change that shifts one
       of them stops the build instead of producing records that are read wrongly. */
    static_assert (sizeof (DriverDeviceProperties) == 1040, "device properties record");
    static_assert (offsetof (DriverDeviceProperties, usbProductId) == 4, "product id offset");
    static_assert (offsetof (DriverDeviceProperties, usbRevisionId) == 8, "firmware version offset");
    static_assert (sizeof (DriverInfo) == 24, "driver info record");
    static_assert (sizeof (DriverAsioInstanceInfo) == 196, "ASIO instance record");
    static_assert (offsetof (DriverAsioInstanceInfo, instanceId) == 4, "ASIO instance id offset");
    static_assert (offsetof (DriverAsioInstanceInfo, flags) == 16, "ASIO flags offset");
    static_assert (offsetof (DriverAsioInstanceInfo, preferredBufferSize) == 28, "ASIO buffer size offset");
    static_assert (offsetof (DriverAsioInstanceInfo, bufferSizes) == 36, "ASIO buffer list offset");
    static_assert (sizeof (DriverStreamFormat) == 332, "stream format record");
    /* 4 + 128*2 = 260 bytes with no padding, so an array of profiles packs exactly. */
    static_assert (sizeof (DriverSoundDeviceProfile) == 260, "sound device profile entry");
#endif

/* Entry points: one function-pointer type per name, so the binding and the
   library agree on every signature. */
#define VELTO_DRIVER_ENTRY_POINTS(X)                                                                                                                                                                                                         \
    X (const char16_t*, TUSBAUDIO_StatusCodeStringW, (DriverStatus status))                                                                                                                                                                  \
    X (DriverStatus, TUSBAUDIO_CloseDevice, (DriverHandle handle))                                                                                                                                                                           \
    X (DriverStatus, TUSBAUDIO_RegisterPnpNotification, (DriverEvent arrivalEvent, DriverEvent removalEvent, void* window, uint32_t message, uint32_t flags))                                                                                \
    X (DriverStatus, TUSBAUDIO_UnregisterPnpNotification, (void) )                                                                                                                                                                           \
    X (DriverStatus, TUSBAUDIO_EnumerateDevices, (void) )                                                                                                                                                                                    \
    X (uint32_t, TUSBAUDIO_GetDeviceCount, (void) )                                                                                                                                                                                          \
    X (DriverStatus, TUSBAUDIO_OpenDeviceByIndex, (uint32_t deviceIndex, DriverHandle * handle))                                                                                                                                             \
    X (DriverStatus, TUSBAUDIO_GetDeviceUsbMode, (DriverHandle handle, uint32_t * usbMode))                                                                                                                                                  \
    X (DriverStatus, TUSBAUDIO_GetDeviceProperties, (DriverHandle handle, DriverDeviceProperties * properties))                                                                                                                              \
    X (DriverStatus, TUSBAUDIO_GetDeviceInstanceIdString, (DriverHandle handle, char16_t* buffer, uint32_t bufferChars))                                                                                                                     \
    X (DriverStatus, TUSBAUDIO_AudioControlRequestGet, (DriverHandle handle, uint32_t entityId, uint32_t request, uint32_t selector, uint32_t channel, void* buffer, uint32_t length, uint32_t* bytesTransferred, uint32_t timeoutMs))       \
    X (DriverStatus, TUSBAUDIO_AudioControlRequestSet, (DriverHandle handle, uint32_t entityId, uint32_t request, uint32_t selector, uint32_t channel, const void* buffer, uint32_t length, uint32_t* bytesTransferred, uint32_t timeoutMs)) \
    X (DriverStatus, TUSBAUDIO_RegisterDeviceNotification, (DriverHandle handle, uint32_t categoryFilter, DriverEvent event, uint32_t flags))                                                                                                \
    X (DriverStatus, TUSBAUDIO_ReadDeviceNotification, (DriverHandle handle, uint32_t * type, uint8_t * data, uint32_t dataSize, uint32_t * bytesReturned))                                                                                  \
    X (DriverStatus, TUSBAUDIO_GetCurrentSampleRate, (DriverHandle handle, uint32_t * sampleRate))                                                                                                                                           \
    X (DriverStatus, TUSBAUDIO_SetSampleRate, (DriverHandle handle, uint32_t sampleRate))                                                                                                                                                    \
    X (DriverStatus, TUSBAUDIO_GetDriverInfo, (DriverInfo * info))                                                                                                                                                                           \
    X (DriverStatus, TUSBAUDIO_GetASIOInstanceInfo, (uint32_t instanceIndex, DriverAsioInstanceInfo * info))                                                                                                                                 \
    X (DriverStatus, TUSBAUDIO_SetASIOBufferPreferredSize, (uint32_t instanceIndex, uint32_t instanceId, uint32_t bufferSize, uint32_t flags))                                                                                               \
    X (uint32_t, TUSBAUDIO_GetApiVersion, (void) )                                                                                                                                                                                           \
    X (uint32_t, TUSBAUDIO_CheckApiVersion, (uint32_t major, uint32_t minor))                                                                                                                                                                \
    X (DriverStatus, TUSBAUDIO_LoadFirmwareImageFromBuffer, (const uint8_t* image, uint32_t size, uint32_t flags))                                                                                                                           \
    X (DriverStatus, TUSBAUDIO_UnloadFirmwareImage, (void) )                                                                                                                                                                                 \
    X (DriverStatus, TUSBAUDIO_StartDfuDownload, (uint32_t deviceIndex, uint32_t flags, uint32_t reserved))                                                                                                                                  \
    X (DriverStatus, TUSBAUDIO_StartDfuRevertToFactoryImage, (uint32_t deviceIndex, uint32_t flags))                                                                                                                                         \
    X (DriverStatus, TUSBAUDIO_GetDfuStatus, (uint32_t * state, uint32_t * bytesDone, uint32_t * bytesTotal, DriverStatus * completionStatus))                                                                                               \
    X (DriverStatus, TUSBAUDIO_EndDfuProc, (void) )                                                                                                                                                                                          \
    X (DriverStatus, TUSBAUDIO_GetSupportedStreamFormats, (DriverHandle handle, uint32_t isInput, uint32_t maxFormats, DriverStreamFormat * formats, uint32_t * formatCount))                                                                \
    X (DriverStatus, TUSBAUDIO_GetExtendedInfo, (DriverHandle handle, uint32_t infoType, const void* key, uint32_t keySize, void* buffer, uint32_t bufferSize, uint32_t* bytesReturned))                                                     \
    X (DriverStatus, TUSBAUDIO_SetSoundDeviceProfile, (DriverHandle handle, const DriverSoundDeviceProfile* profiles, uint32_t profileCount))                                                                                                \
    X (DriverStatus, TUSBAUDIO_QueryDeviceStatistics, (DriverHandle handle, void* statistics, uint32_t size))                                                                                                                                \
    X (DriverStatus, TUSBAUDIO_GetUsbStringDescriptorString, (DriverHandle handle, uint8_t index, uint16_t languageId, char16_t* buffer, uint32_t bufferChars))

/* Turns each entry into a pointer type named after the entry point with _Fn appended; for example,
   TUSBAUDIO_GetDeviceCount_Fn is uint32_t (*)(void). */
#define VELTO_DRIVER_DECLARE_TYPE(ret, name, args) typedef ret (*name##_Fn) args;
    /* The library expands the same list again to declare its exports, so a signature changed in
       the list reaches both the binding and the library. */
    VELTO_DRIVER_ENTRY_POINTS (VELTO_DRIVER_DECLARE_TYPE)
#undef VELTO_DRIVER_DECLARE_TYPE

#ifdef __cplusplus
}
#endif
