/*
    The 32 exported entry points of the emulating driver library. Each one is a
    transaction on the state folder (see DriverProcess and StateStore); nothing
    here throws across the C boundary.
*/
#include "Dfu.h"
#include "DriverApi.h"
#include "DriverProcess.h"
#include "ModuleTable.h"
#include "UnitControls.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

// Declares every listed entry point as an exported C function with its _Fn signature. A definition
// below that differs conflicts with this declaration and fails to compile.
#define VELTO_DRIVER_DECLARE_EXPORT(ret, name, args) extern "C" VELTO_DRIVER_EXPORT ret name args;
VELTO_DRIVER_ENTRY_POINTS (VELTO_DRIVER_DECLARE_EXPORT)
#undef VELTO_DRIVER_DECLARE_EXPORT

using namespace velto::emu;

namespace
{
// Reported by GetDriverInfo as driver version 4.82.0.
constexpr uint32_t driverVersion[3] = {4, 82, 0};
// In each pair, the first id is the 24-bit format and the second the 32-bit one, the order in
// which GetSupportedStreamFormats lists them.
constexpr uint32_t inputFormatIds[] = {0x0101, 0x0102};
constexpr uint32_t outputFormatIds[] = {0x0201, 0x0202};
// Rates that SetSampleRate accepts, further limited by maxSampleRate for each unit.
constexpr uint32_t sampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

DriverProcess& process() { return DriverProcess::get(); }

/** Runs a body that needs the unit of a handle. */
template <typename Fn>
DriverStatus withUnit (const char* entryPoint, DriverHandle handle, Fn&& fn)
{
    // The handle is resolved inside the same call as the body. When unitOf returns null, the body
    // is skipped and unitOf's status is returned.
    return process().call (entryPoint, [&] (EmulatorState& state, bool& changed) -> uint32_t
                           {
            uint32_t status = statusOk;
            auto* unit = process().unitOf (state, handle, status);
            return unit != nullptr ? fn (state, *unit, changed) : status; });
}

/** Copies an ASCII text into a caller's UTF-16 buffer with its terminator. */
DriverStatus copyText (const std::string& text, char16_t* buffer, uint32_t bufferChars)
{
    // Each byte becomes one UTF-16 unit, so only ASCII text comes out unchanged. Room for the
    // terminator is required: a 5-char text needs bufferChars of at least 6.
    if (buffer == nullptr)
        return statusInvalidParameter;

    if (bufferChars < text.size() + 1)
        return statusBufferTooSmall;

    for (size_t i = 0; i < text.size(); ++i)
        buffer[i] = char16_t (uint8_t (text[i]));

    buffer[text.size()] = 0;
    return statusOk;
}

std::string productText (const UnitState& unit)
{
    // The product string and USB string index 2 depend only on isZtq().
    return unit.isZtq() ? "ZTQ" : "QVM";
}

bool isFormatOf (bool input, uint32_t formatId)
{
    // Searches the input id list when input is true and the output list otherwise.
    const auto* begin = input ? std::begin (inputFormatIds) : std::begin (outputFormatIds);
    const auto* end = input ? std::end (inputFormatIds) : std::end (outputFormatIds);
    return std::find (begin, end, formatId) != end;
}

std::string soundProfileOf (const UnitState& unit, uint32_t formatId)
{
    const auto found = unit.soundProfiles.find (formatId);
    // With no stored profile, an input id falls back to rec; every other id, output ids included,
    // falls back to plb.
    return found != unit.soundProfiles.end() ? found->second : std::string (isFormatOf (true, formatId) ? "rec" : "plb");
}

uint32_t maxSampleRate (const UnitState& unit)
{
    // The lower of the two modules' limits: modules allowing 192000 and 96000 limit the unit to
    // 96000.
    return std::min (moduleKindInfo (unit.moduleTypes[0]).maxSampleRate, moduleKindInfo (unit.moduleTypes[1]).maxSampleRate);
}

std::string fromUtf16 (const char16_t* text, size_t maxChars)
{
    std::string result;

    // Stops at the first NUL or at maxChars. Non-ASCII units become '?', so the result can be
    // compared with ASCII names.
    for (size_t i = 0; i < maxChars && text[i] != 0; ++i)
        result += text[i] < 0x80 ? char (text[i]) : '?';

    return result;
}

// The process id goes into the log line of every request; asking the system each
// time costs a call into the kernel. A forked child asks again.
std::atomic<int> cachedProcessId{0};

int processId()
{
    // Registers, once per process, a fork handler that empties the cache in the child. If
    // registration fails, the id is fetched on every call.
    static const bool forgottenInChildren = []
    { return ::pthread_atfork (nullptr, nullptr, []
                               { cachedProcessId = 0; })
             == 0; }();

    auto id = cachedProcessId.load (std::memory_order_relaxed);

    // Fetches the id when the cache is empty, which happens on the first call and in a forked
    // child.
    if (id == 0 || !forgottenInChildren)
        cachedProcessId = id = int (::getpid());

    return id;
}

// Shared by the get and set entry points. Arguments are checked before any state work, and every
// request that reaches the state is appended to the log, whether it succeeds or not, with its
// process id, ids and bytes.
DriverStatus controlRequest (bool isSet, DriverHandle handle, uint32_t entityId, uint32_t request, uint32_t selector, uint32_t channel, void* buffer, uint32_t length, uint32_t* bytesTransferred)
{
    if (bytesTransferred != nullptr)
        *bytesTransferred = 0;

    // Entity, selector and channel are stored as bytes, so a value above 255 is refused rather
    // than truncated.
    if ((buffer == nullptr && length > 0) || entityId > 255 || selector > 255 || channel > 255)
        return statusInvalidParameter;

    auto& driver = process();
    return driver.call (nullptr, [&] (EmulatorState& state, bool& changed) -> uint32_t
                        {
            RequestRecord record;
            record.processId = processId();
            record.isSet = isSet;
            record.entity = uint8_t (entityId);
            record.selector = uint8_t (selector);
            record.channel = uint8_t (channel);
            record.length = length;

            if (isSet)
                record.bytes.assign (static_cast<const uint8_t*> (buffer), static_cast<const uint8_t*> (buffer) + length);

            uint32_t status = statusOk;
            Bytes reply;

            // When the handle does not resolve, status keeps unitOf's error and the record is
            // logged without a unit id.
            if (auto* unit = driver.unitOf (state, handle, status))
            {
                record.unitId = unit->instanceId;
                ControlRequest r { isSet, request, record.entity, record.selector, record.channel, length,
                                   static_cast<const uint8_t*> (buffer) };
                // answerControl produces the reply for a get and may set changed for a set.
                status = answerControl (driver.store(), state, *unit, r, reply, changed);
            }

            if (status == statusOk)
            {
                if (! isSet)
                {
                    // Copies the smaller of length and the reply size into the caller's buffer.
                    std::memcpy (buffer, reply.data(), std::min<size_t> (length, reply.size()));
                    // The log keeps the whole reply, even where the copy above took only part of
                    // it.
                    record.bytes = reply;
                }

                if (bytesTransferred != nullptr)
                    *bytesTransferred = length;
            }
            else if (! isSet)
            {
                // A failed get logs no bytes, while a failed set keeps the bytes it tried to
                // write.
                record.bytes.clear();
            }

            record.status = status;
            driver.store().appendLog (record);
            return status; });
}
} // namespace

//==============================================================================
const char16_t* TUSBAUDIO_StatusCodeStringW (DriverStatus status)
{
    return statusText (status);
}

uint32_t TUSBAUDIO_GetApiVersion (void)
{
    return (uint32_t (driverApiVersionMajor) << 16) | uint32_t (driverApiVersionMinor);
}

uint32_t TUSBAUDIO_CheckApiVersion (uint32_t major, uint32_t minor)
{
    // Returns 1 only for the same major with a minor no newer than 7: (5,3) passes, while (5,8)
    // and (4,7) fail.
    return major == driverApiVersionMajor && minor <= driverApiVersionMinor ? 1 : 0;
}

DriverStatus TUSBAUDIO_GetDriverInfo (DriverInfo* info)
{
    if (info == nullptr)
        return statusInvalidParameter;

    *info = DriverInfo{driverApiVersionMajor, driverApiVersionMinor, driverVersion[0], driverVersion[1], driverVersion[2], 0};
    return statusOk;
}

//==============================================================================
DriverStatus TUSBAUDIO_EnumerateDevices (void)
{
    auto& driver = process();
    return driver.call ("TUSBAUDIO_EnumerateDevices", [&] (EmulatorState& state, bool&) -> uint32_t
                        {
        // Rebuilds this process's device list from present units only, in the order of
        // state.units. Device indices passed to OpenDeviceByIndex and the DFU calls refer to this
        // list until the next enumeration.
        driver.enumerated.clear();

        for (const auto& unit : state.units)
            if (unit.present)
                driver.enumerated.push_back (unit.instanceId);

        return statusOk; });
}

uint32_t TUSBAUDIO_GetDeviceCount (void)
{
    auto& driver = process();
    // Returns the size of the cached list under the process mutex, so the count reflects the last
    // EnumerateDevices and not units that appeared or left since.
    std::lock_guard<std::recursive_mutex> guard (driver.mutex);
    driver.store();
    return uint32_t (driver.enumerated.size());
}

DriverStatus TUSBAUDIO_OpenDeviceByIndex (uint32_t deviceIndex, DriverHandle* handle)
{
    if (handle == nullptr)
        return statusInvalidParameter;

    auto& driver = process();
    return driver.call ("TUSBAUDIO_OpenDeviceByIndex", [&] (EmulatorState& state, bool&) -> uint32_t
                        {
        if (deviceIndex >= driver.enumerated.size())
            return statusInvalidDeviceIndex;

        // The unit is looked up again because it may have left since the enumeration.
        const auto* unit = state.findUnit (driver.enumerated[deviceIndex]);

        if (unit == nullptr || ! unit->present)
            return statusDeviceNotPresent;

        DriverProcess::Handle opened;
        opened.unitId = unit->instanceId;
        opened.plugCount = unit->plugCount;
        // Events numbered below nextEventSequence count as already read and signalled, so a new
        // handle receives only events added after it opened.
        opened.readSequence = opened.signalledSequence = state.nextEventSequence - 1;
        *handle = driver.nextHandle++;
        driver.handles[*handle] = opened;
        return statusOk; });
}

DriverStatus TUSBAUDIO_CloseDevice (DriverHandle handle)
{
    auto& driver = process();
    std::lock_guard<std::recursive_mutex> guard (driver.mutex);
    driver.store();
    // Closing an unknown or already closed handle returns the invalid-handle status.
    return driver.handles.erase (handle) == 1 ? statusOk : statusInvalidHandle;
}

DriverStatus TUSBAUDIO_GetDeviceUsbMode (DriverHandle handle, uint32_t* usbMode)
{
    if (usbMode == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_GetDeviceUsbMode", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        *usbMode = unit.usbMode;
        return statusOk; });
}

DriverStatus TUSBAUDIO_GetDeviceProperties (DriverHandle handle, DriverDeviceProperties* properties)
{
    if (properties == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_GetDeviceProperties", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        // The record is cleared first, so reserved fields and unused text chars read as zero.
        std::memset (properties, 0, sizeof (*properties));
        properties->usbVendorId = vendorId;
        properties->usbProductId = unit.productId;
        properties->usbRevisionId = unit.firmwareVersion;
        char serial[16];
        // Eight zero-padded uppercase hex digits: a serial number of 0x1A2B gives 00001A2B.
        std::snprintf (serial, sizeof (serial), "%08X", unsigned (unit.serialNumber));
        copyText (serial, properties->serialNumber, 128);
        copyText ("Velto", properties->manufacturer, 128);
        copyText (productText (unit), properties->product, 128);
        return statusOk; });
}

DriverStatus TUSBAUDIO_GetDeviceInstanceIdString (DriverHandle handle, char16_t* buffer, uint32_t bufferChars)
{
    return withUnit ("TUSBAUDIO_GetDeviceInstanceIdString", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     { return copyText (deviceInstanceIdOf (unit), buffer, bufferChars); });
}

DriverStatus TUSBAUDIO_GetUsbStringDescriptorString (DriverHandle handle, uint8_t index, uint16_t, char16_t* buffer, uint32_t bufferChars)
{
    return withUnit ("TUSBAUDIO_GetUsbStringDescriptorString", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        char serial[16];
        std::snprintf (serial, sizeof (serial), "%08X", unsigned (unit.serialNumber));

        // Indices 1, 2 and 3 give manufacturer, product and serial; the language id is ignored,
        // and any other index is refused.
        switch (index)
        {
            case 1:  return copyText ("Velto", buffer, bufferChars);
            case 2:  return copyText (productText (unit), buffer, bufferChars);
            case 3:  return copyText (serial, buffer, bufferChars);
            default: return statusInvalidParameter;
        } });
}

DriverStatus TUSBAUDIO_QueryDeviceStatistics (DriverHandle handle, void* statistics, uint32_t size)
{
    if (statistics == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_QueryDeviceStatistics", handle, [&] (EmulatorState&, UnitState&, bool&) -> uint32_t
                     {
        // Statistics are reported as size zero bytes in the caller's buffer.
        std::memset (statistics, 0, size);
        return statusOk; });
}

//==============================================================================
DriverStatus TUSBAUDIO_AudioControlRequestGet (DriverHandle handle, uint32_t entityId, uint32_t request, uint32_t selector, uint32_t channel, void* buffer, uint32_t length, uint32_t* bytesTransferred, uint32_t)
{
    return controlRequest (false, handle, entityId, request, selector, channel, buffer, length, bytesTransferred);
}

DriverStatus TUSBAUDIO_AudioControlRequestSet (DriverHandle handle, uint32_t entityId, uint32_t request, uint32_t selector, uint32_t channel, const void* buffer, uint32_t length, uint32_t* bytesTransferred, uint32_t)
{
    // const is cast away only so that one helper serves both directions; for a set, controlRequest
    // only reads the buffer.
    return controlRequest (true, handle, entityId, request, selector, channel, const_cast<void*> (buffer), length, bytesTransferred);
}

//==============================================================================
DriverStatus TUSBAUDIO_RegisterPnpNotification (DriverEvent arrivalEvent, DriverEvent removalEvent, void*, uint32_t, uint32_t)
{
    // One event is enough; a negative one is stored as it is.
    if (arrivalEvent < 0 && removalEvent < 0)
        return statusInvalidParameter;

    auto& driver = process();
    return driver.call ("TUSBAUDIO_RegisterPnpNotification", [&] (EmulatorState&, bool&) -> uint32_t
                        {
        // Registering again replaces both events held by this process.
        driver.arrivalEvent = arrivalEvent;
        driver.removalEvent = removalEvent;
        driver.startWatching();
        return statusOk; });
}

DriverStatus TUSBAUDIO_UnregisterPnpNotification (void)
{
    auto& driver = process();
    std::lock_guard<std::recursive_mutex> guard (driver.mutex);
    // Only the events are cleared here; the watcher that registration started is not stopped.
    driver.arrivalEvent = driver.removalEvent = -1;
    return statusOk;
}

DriverStatus TUSBAUDIO_RegisterDeviceNotification (DriverHandle handle, uint32_t, DriverEvent event, uint32_t)
{
    if (event < 0)
        return statusInvalidParameter;

    auto& driver = process();
    return withUnit ("TUSBAUDIO_RegisterDeviceNotification", handle, [&] (EmulatorState& state, UnitState&, bool&) -> uint32_t
                     {
        auto& opened = driver.handles[handle];
        opened.event = event;
        // Events issued before registration count as signalled, so only later ones set the event.
        // readSequence is kept if the handle has already read further.
        opened.signalledSequence = std::max (opened.readSequence, state.nextEventSequence - 1);
        driver.startWatching();
        return statusOk; });
}

DriverStatus TUSBAUDIO_ReadDeviceNotification (DriverHandle handle, uint32_t* type, uint8_t* data, uint32_t dataSize, uint32_t* bytesReturned)
{
    if (type == nullptr)
        return statusInvalidParameter;

    auto& driver = process();
    return withUnit ("TUSBAUDIO_ReadDeviceNotification", handle, [&] (EmulatorState& state, UnitState& unit, bool&) -> uint32_t
                     {
        auto& opened = driver.handles[handle];

        // Delivers one event per call: the first event in state.events for this unit with a
        // sequence above readSequence. Callers read until they get the no-notification status.
        for (const auto& event : state.events)
        {
            if (event.unitId != unit.instanceId || event.sequence <= opened.readSequence)
                continue;

            opened.readSequence = event.sequence;
            *type = event.type;
            // The payload is the current value, not the value at the time of the event: a
            // sample-rate event carries the unit's rate now, and any other type carries the
            // present ASIO preferred buffer size.
            const uint32_t value = event.type == driverNotifySampleRateChanged ? unit.sampleRate : state.asio.preferredBufferSize;

            if (data != nullptr)
            {
                std::memset (data, 0, dataSize);
                // At most 4 bytes are copied and the rest of data is zeroed: with dataSize 64,
                // bytesReturned is 4.
                std::memcpy (data, &value, std::min<size_t> (dataSize, sizeof (value)));
            }

            if (bytesReturned != nullptr)
                *bytesReturned = std::min<uint32_t> (dataSize, sizeof (value));

            return statusOk;
        }

        return statusNoNotification; });
}

//==============================================================================
DriverStatus TUSBAUDIO_GetCurrentSampleRate (DriverHandle handle, uint32_t* sampleRate)
{
    if (sampleRate == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_GetCurrentSampleRate", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        *sampleRate = unit.sampleRate;
        return statusOk; });
}

DriverStatus TUSBAUDIO_SetSampleRate (DriverHandle handle, uint32_t sampleRate)
{
    return withUnit ("TUSBAUDIO_SetSampleRate", handle, [&] (EmulatorState& state, UnitState& unit, bool& changed) -> uint32_t
                     {
        // A unit limited to 96000 accepts 48000 but refuses 192000; a rate missing from the list
        // is refused on every unit.
        if (std::find (std::begin (sampleRates), std::end (sampleRates), sampleRate) == std::end (sampleRates)
            || sampleRate > maxSampleRate (unit))
            return statusSampleRateRejected;

        // Setting the current rate again succeeds without an event and without marking a change.
        if (unit.sampleRate != sampleRate)
        {
            unit.sampleRate = sampleRate;
            state.addEvent (driverNotifySampleRateChanged, unit.instanceId);
            changed = true;
        }

        return statusOk; });
}

DriverStatus TUSBAUDIO_GetASIOInstanceInfo (uint32_t instanceIndex, DriverAsioInstanceInfo* info)
{
    if (info == nullptr)
        return statusInvalidParameter;

    return process().call ("TUSBAUDIO_GetASIOInstanceInfo", [&] (EmulatorState& state, bool&) -> uint32_t
                           {
        if (instanceIndex != 0)
            return statusNoAsioInstance;

        std::memset (info, 0, sizeof (*info));
        info->instanceIndex = 0;
        info->instanceId = state.asio.instanceId;
        info->flags = state.asio.safeMode ? uint32_t (driverAsioSafeModeFlag) : 0u;
        info->preferredBufferSize = state.asio.preferredBufferSize;
        // Limited to 40 so copy_n stays inside the record's array.
        info->bufferSizeCount = uint32_t (std::min<size_t> (state.asio.bufferSizes.size(), driverAsioMaxBufferSizes));
        std::copy_n (state.asio.bufferSizes.begin(), info->bufferSizeCount, info->bufferSizes);
        return statusOk; });
}

DriverStatus TUSBAUDIO_SetASIOBufferPreferredSize (uint32_t instanceIndex, uint32_t instanceId, uint32_t bufferSize, uint32_t flags)
{
    return process().call ("TUSBAUDIO_SetASIOBufferPreferredSize", [&] (EmulatorState& state, bool& changed) -> uint32_t
                           {
        if (instanceIndex != 0)
            return statusNoAsioInstance;

        // instanceId must match the value GetASIOInstanceInfo reports.
        if (instanceId != state.asio.instanceId)
            return statusInvalidParameter;

        const auto& sizes = state.asio.bufferSizes;

        if (std::find (sizes.begin(), sizes.end(), bufferSize) == sizes.end())
            return statusBufferSizeRejected;

        const bool safeMode = (flags & driverAsioSafeModeFlag) != 0;

        // A change of safe mode alone is saved but raises no event. A size change raises one
        // buffer-changed event for each present unit.
        if (safeMode != state.asio.safeMode || bufferSize != state.asio.preferredBufferSize)
        {
            const bool sizeChanged = bufferSize != state.asio.preferredBufferSize;
            state.asio.preferredBufferSize = bufferSize;
            state.asio.safeMode = safeMode;
            changed = true;

            if (sizeChanged)
                for (const auto& unit : state.units)
                    if (unit.present)
                        state.addEvent (driverNotifyAsioBufferChanged, unit.instanceId);
        }

        return statusOk; });
}

//==============================================================================
DriverStatus TUSBAUDIO_GetSupportedStreamFormats (DriverHandle handle, uint32_t isInput, uint32_t maxFormats, DriverStreamFormat* formats, uint32_t* formatCount)
{
    if (formatCount == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_GetSupportedStreamFormats", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        const auto* ids = isInput != 0 ? inputFormatIds : outputFormatIds;
        // Exactly two formats in each direction. formatCount is set even when the array is too
        // small, so the caller can size it and call again.
        const uint32_t count = 2;
        *formatCount = count;

        if (formats == nullptr || maxFormats < count)
            return statusBufferTooSmall;

        // Both formats report the total channel count of the unit's modules in the requested
        // direction.
        const auto channels = uint32_t (isInput != 0 ? countInputs (unit.moduleTypes) : countOutputs (unit.moduleTypes));

        for (uint32_t i = 0; i < count; ++i)
        {
            auto& format = formats[i];
            std::memset (&format, 0, sizeof (format));
            format.formatId = ids[i];
            format.sampleSize = i == 0 ? 3 : 4;
            format.bitsPerSample = i == 0 ? 24 : 32;
            format.channelCount = channels;
            copyText (i == 0 ? "PCM 24 bit" : "PCM 32 bit", format.name, 158);
        }

        return statusOk; });
}

DriverStatus TUSBAUDIO_GetExtendedInfo (DriverHandle handle, uint32_t infoType, const void* key, uint32_t keySize, void* buffer, uint32_t bufferSize, uint32_t* bytesReturned)
{
    // The key is a 4-byte format id, read with memcpy so it may be unaligned.
    if (key == nullptr || keySize != 4 || buffer == nullptr)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_GetExtendedInfo", handle, [&] (EmulatorState&, UnitState& unit, bool&) -> uint32_t
                     {
        if (infoType != driverExtendedInfoProfileName)
            return statusNotSupported;

        uint32_t formatId = 0;
        std::memcpy (&formatId, key, 4);

        if (! isFormatOf (true, formatId) && ! isFormatOf (false, formatId))
            return statusInvalidParameter;

        const auto name = soundProfileOf (unit, formatId);
        // A byte count that includes the terminator: rec needs (3+1)*2 = 8.
        const auto needed = uint32_t ((name.size() + 1) * sizeof (char16_t));

        // The needed size is reported even when the buffer is too small, so the caller can retry
        // with enough room.
        if (bytesReturned != nullptr)
            *bytesReturned = needed;

        if (bufferSize < needed)
            return statusBufferTooSmall;

        std::vector<char16_t> text (name.size() + 1, 0);
        copyText (name, text.data(), uint32_t (text.size()));
        std::memcpy (buffer, text.data(), needed);
        return statusOk; });
}

DriverStatus TUSBAUDIO_SetSoundDeviceProfile (DriverHandle handle, const DriverSoundDeviceProfile* profiles, uint32_t profileCount)
{
    if (profiles == nullptr || profileCount == 0)
        return statusInvalidParameter;

    return withUnit ("TUSBAUDIO_SetSoundDeviceProfile", handle, [&] (EmulatorState&, UnitState& unit, bool& changed) -> uint32_t
                     {
        // Every entry is checked before any is stored, so a refused list changes nothing.
        for (uint32_t i = 0; i < profileCount; ++i)
        {
            const auto name = fromUtf16 (profiles[i].name, driverProfileNameChars);
            const bool input = isFormatOf (true, profiles[i].formatId);

            if (! input && ! isFormatOf (false, profiles[i].formatId))
                return statusInvalidParameter;

            // An input format accepts only rec or rec_no_dev, and an output format only plb or
            // plb_no_dev.
            if (input ? (name != "rec" && name != "rec_no_dev") : (name != "plb" && name != "plb_no_dev"))
                return statusProfileRejected;
        }

        // If a format id appears twice in the list, the later entry's name is the one kept.
        for (uint32_t i = 0; i < profileCount; ++i)
            unit.soundProfiles[profiles[i].formatId] = fromUtf16 (profiles[i].name, driverProfileNameChars);

        // The change is marked even when the names equal those already stored.
        changed = true;
        return statusOk; });
}

//==============================================================================
DriverStatus TUSBAUDIO_LoadFirmwareImageFromBuffer (const uint8_t* image, uint32_t size, uint32_t)
{
    if (image == nullptr || size == 0)
        return statusInvalidParameter;

    auto& driver = process();
    return driver.call ("TUSBAUDIO_LoadFirmwareImageFromBuffer", [&] (EmulatorState&, bool&) -> uint32_t
                        {
        // The image is copied into the DriverProcess object, not into EmulatorState, so the
        // caller's buffer may be freed afterwards. It is checked only when a download starts.
        driver.loadedImage.assign (image, image + size);
        driver.imageLoaded = true;
        return statusOk; });
}

DriverStatus TUSBAUDIO_UnloadFirmwareImage (void)
{
    auto& driver = process();
    std::lock_guard<std::recursive_mutex> guard (driver.mutex);

    // Unloading twice returns the no-image status the second time.
    if (!driver.imageLoaded)
        return statusNoImageLoaded;

    driver.loadedImage.clear();
    driver.imageLoaded = false;
    return statusOk;
}

namespace
{
// deviceIndex refers to this process's last EnumerateDevices list. A revert needs no loaded image,
// but a download does.
DriverStatus startProcedure (const char* entryPoint, uint32_t deviceIndex, bool revert)
{
    auto& driver = process();
    return driver.call (entryPoint, [&] (EmulatorState& state, bool& changed) -> uint32_t
                        {
            if (! revert && ! driver.imageLoaded)
                return statusNoImageLoaded;

            if (deviceIndex >= driver.enumerated.size())
                return statusInvalidDeviceIndex;

            // StateStore::nowMs is the clock that progress and endDfu are measured against.
            const auto status = startDfu (state, driver.enumerated[deviceIndex], revert ? nullptr : &driver.loadedImage,
                                          StateStore::nowMs());
            // Only a procedure that actually started is marked as a change.
            changed = status == statusOk;
            return status; });
}
} // namespace

DriverStatus TUSBAUDIO_StartDfuDownload (uint32_t deviceIndex, uint32_t, uint32_t)
{
    return startProcedure ("TUSBAUDIO_StartDfuDownload", deviceIndex, false);
}

DriverStatus TUSBAUDIO_StartDfuRevertToFactoryImage (uint32_t deviceIndex, uint32_t)
{
    return startProcedure ("TUSBAUDIO_StartDfuRevertToFactoryImage", deviceIndex, true);
}

DriverStatus TUSBAUDIO_GetDfuStatus (uint32_t* dfuState, uint32_t* bytesDone, uint32_t* bytesTotal, DriverStatus* completionStatus)
{
    if (dfuState == nullptr || bytesDone == nullptr || bytesTotal == nullptr || completionStatus == nullptr)
        return statusInvalidParameter;

    return process().call ("TUSBAUDIO_GetDfuStatus", [&] (EmulatorState& state, bool&) -> uint32_t
                           {
        DfuProgress progress;

        // Progress is computed at call time, and getDfuProgress does not finish the procedure
        // itself.
        if (! getDfuProgress (state, StateStore::nowMs(), progress))
            return statusNoDfu;

        *dfuState = progress.state;
        *bytesDone = progress.bytesDone;
        *bytesTotal = progress.bytesTotal;
        *completionStatus = progress.completion;
        return statusOk; });
}

DriverStatus TUSBAUDIO_EndDfuProc (void)
{
    return process().call ("TUSBAUDIO_EndDfuProc", [&] (EmulatorState& state, bool& changed) -> uint32_t
                           {
        // endDfu finishes an unfinished procedure as aborted, so the unit returns with its old
        // version, and then clears the record; GetDfuStatus afterwards reports no DFU.
        const auto status = endDfu (state, StateStore::nowMs());
        changed = status == statusOk;
        return status; });
}
