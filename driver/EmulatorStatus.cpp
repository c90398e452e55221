/*
 * Gives each status code the library returns a fixed human-readable text, as UTF-16 for the driver
 * interface and narrowed to UTF-8 for tools; codes it does not list get an empty text.
 */
#include "EmulatorStatus.h"

namespace velto::emu
{

// The texts are string literals, so the returned pointer stays valid for the life of the program
// and the caller never frees it. A code outside this list falls to the default and yields an empty
// string, never null.
const char16_t* statusText (uint32_t status) noexcept
{
    switch (status)
    {
        case statusOk:
            return u"Success";
        case statusInvalidHandle:
            return u"Invalid device handle";
        case statusInvalidParameter:
            return u"Invalid parameter";
        case statusBufferTooSmall:
            return u"Buffer too small";
        case statusDeviceNotPresent:
            return u"Device not present";
        case statusInvalidDeviceIndex:
            return u"Invalid device index";
        case statusNotEnumerated:
            return u"Devices not enumerated";
        case statusStallEntity:
            return u"Request stalled: unknown entity";
        case statusStallSelector:
            return u"Request stalled: unknown control selector";
        case statusStallChannel:
            return u"Request stalled: invalid channel";
        case statusStallLength:
            return u"Request stalled: wrong length";
        case statusStallReadOnly:
            return u"Request stalled: control is read-only";
        case statusStallWriteOnly:
            return u"Request stalled: control is write-only";
        case statusStallValue:
            return u"Request stalled: value rejected";
        case statusStallRequest:
            return u"Request stalled: unsupported request code";
        case statusStallEmptySlot:
            return u"Request stalled: no module in slot";
        case statusStallFirmware:
            return u"Request stalled: not supported by this firmware";
        case statusInjectedFailure:
            return u"Injected failure";
        case statusNoImageLoaded:
            return u"No firmware image loaded";
        case statusDfuBusy:
            return u"A firmware download is in progress";
        case statusNoDfu:
            return u"No firmware download in progress";
        case statusImageCorrupt:
            return u"Firmware image corrupt";
        case statusImageWrongDevice:
            return u"Firmware image not made for this device";
        case statusDfuFailed:
            return u"Firmware download failed";
        case statusDfuAborted:
            return u"Firmware download aborted";
        case statusStateCorrupt:
            return u"Emulator state file corrupt";
        case statusStateUnavailable:
            return u"Emulator state folder unavailable";
        case statusNotSupported:
            return u"Not supported";
        case statusNoNotification:
            return u"No notification pending";
        case statusSampleRateRejected:
            return u"Sample rate not supported";
        case statusBufferSizeRejected:
            return u"ASIO buffer size not supported";
        case statusProfileRejected:
            return u"Sound device profile rejected";
        case statusNoAsioInstance:
            return u"No such ASIO instance";
        default:
            return u"";
    }
}

std::string statusTextUtf8 (uint32_t status)
{
    std::string text;

    // Narrows one UTF-16 unit at a time: units below 0x80 are copied as they are, and any other
    // unit, including each half of a surrogate pair, becomes '?'. Every text in statusText is
    // plain ASCII, so each comes through unchanged; an unknown code gives an empty string because
    // the loop stops at the first terminator.
    for (const char16_t* c = statusText (status); *c != 0; ++c)
        text += char (*c < 0x80 ? *c : '?');

    return text;
}

} // namespace velto::emu
