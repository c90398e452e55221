/*
 * Gives one Windows unit its driver calls. The constructor, under the shared lock, builds the
 * Internal record that owns the handle, reads the device properties, starts notifications and
 * builds the module objects. Each driver call later checks that the record and its entry point
 * exist, and fails with a "Missing" text when either is absent. getControl and setControl each
 * wrap one extension-unit request, log any failure and return a Result. The channel lookups walk
 * the module array in order. The stream-format ids feed the profile calls that read or switch the
 * unit's sound-device profiles.
 */
#include "QVMXUInterfaceWindows.h"

#include "DriverText.h"
#include "QVMModule.h"
#include "QVMXUInterfaceInternal.h"

#include <numeric>
#include <vector>

namespace
{
// Passed with every control GET and SET request.
constexpr juce::uint32 controlTimeoutMs = 1000;
}

//==============================================================================
QVMXUInterfaceWindows::QVMXUInterfaceWindows (DriverHandle handle, SharedLock::Ptr sharedLock, Thesycon::Ptr binding, int indexInDriver)
    : QVMXUInterface (std::move (sharedLock)),
      driverIndex (indexInDriver)
{
    // The lock is held for the whole construction, so no other thread sees the record or the
    // modules half built; juce::CriticalSection is re-entrant, so the nested locks in
    // createModules and the read calls do not deadlock.
    const juce::ScopedLock scopedLock (getLock());

    // Without a binding no record is made: getHandle() returns 0 and every driver call fails with
    // its "Missing" text.
    if (binding == nullptr)
        return;

    // The record is made even without the properties entry point, so the handle is
    // still closed when the unit goes; such a unit has no notifications and no modules.
    internal = std::make_unique<Internal> (handle, getLock(), binding, listeners);

    // Without this entry point the properties stay zeroed, so the product id, firmware version and
    // family all read 0, and no notifications start and no modules are built.
    if (binding->TUSBAUDIO_GetDeviceProperties == nullptr)
        return;

    internal->startNotifications();
    // A driver that fills part of the record and then fails must not leave a stray product id or firmware.
    if (binding->TUSBAUDIO_GetDeviceProperties (handle, &internal->properties) != 0)
        internal->properties = {};

    // The read's outcome is kept for getModuleTypesReadResult(); createModules runs either way and
    // reads the fitted types itself.
    juce::Array<int> typeCodes;
    moduleTypesRead = readModuleTypes (typeCodes);
    createModules (typeCodes);
}

QVMXUInterfaceWindows::~QVMXUInterfaceWindows()
{
    shutDown();
}

DriverHandle QVMXUInterfaceWindows::getHandle() const
{
    // 0 when no record exists, which happens when the unit was built without a binding.
    return internal != nullptr ? internal->handle : 0;
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::getControl (juce::uint8 entityId, juce::uint8 controlSelector, juce::uint8 channel, void* buffer, juce::uint16 length, const juce::String& name, juce::uint16* bytesTransferred)
{
    const juce::ScopedLock scopedLock (getLock());

    // The record is checked first, because the binding is reached only through it.
    if (internal == nullptr || internal->binding->TUSBAUDIO_AudioControlRequestGet == nullptr)
        return juce::Result::fail ("Missing TUSBAUDIO_AudioControlRequestGet");

    juce::uint32 transferred = 0;
    const auto status = internal->binding->TUSBAUDIO_AudioControlRequestGet (internal->handle, entityId, driverControlRequestCur, controlSelector, channel, buffer, length, &transferred, controlTimeoutMs);

    // Only the low 16 bits are passed back, and this happens before the status is checked: a
    // reported 70000 (0x11170) comes back as 4464.
    if (bytesTransferred != nullptr)
        *bytesTransferred = static_cast<juce::uint16> (transferred & 0xffff);

    juce::String error;

    // A driver failure takes precedence, and the short-transfer check runs only on success: length
    // 4 with 2 bytes back gives "Short transfer: 2 of 4 bytes". A count above length is not an
    // error.
    if (status != driverStatusOk)
        error = internal->binding->statusToResult (status).getErrorMessage();
    else if (transferred < length)
        // A short answer would leave part of the caller's value unset.
        error = "Short transfer: " + juce::String (transferred) + " of " + juce::String (length) + " bytes";

    if (error.isEmpty())
        return juce::Result::ok();

    // For example "Error getting MIC gain 0: " followed by the status text, written to the log
    // once and returned.
    const auto text = "Error getting " + name + ": " + error;
    juce::Logger::writeToLog (text);
    return juce::Result::fail (text);
}

juce::Result QVMXUInterfaceWindows::setControl (juce::uint8 entityId, juce::uint8 controlSelector, juce::uint8 channel, const void* buffer, juce::uint16 length, const juce::String& name)
{
    const juce::ScopedLock scopedLock (getLock());

    if (internal == nullptr || internal->binding->TUSBAUDIO_AudioControlRequestSet == nullptr)
        return juce::Result::fail ("Missing TUSBAUDIO_AudioControlRequestSet");

    // No transferred count is asked for, so only the returned status decides the result.
    const auto status = internal->binding->TUSBAUDIO_AudioControlRequestSet (internal->handle, entityId, driverControlRequestCur, controlSelector, channel, buffer, length, nullptr, controlTimeoutMs);

    if (status == driverStatusOk)
        return juce::Result::ok();

    const auto text = "Error setting " + name + ": " + internal->binding->statusToResult (status).getErrorMessage();
    juce::Logger::writeToLog (text);
    return juce::Result::fail (text);
}

//==============================================================================
juce::uint16 QVMXUInterfaceWindows::getProductId() const
{
    // Also 0 when the properties read failed, because the constructor clears the whole record
    // then.
    return internal != nullptr ? internal->properties.usbProductId : 0;
}

juce::uint32 QVMXUInterfaceWindows::getFirmwareVersion() const
{
    return internal != nullptr ? internal->properties.usbRevisionId : 0;
}

juce::uint16 QVMXUInterfaceWindows::getFirmwareFamily() const
{
    // The mask keeps only the top nibble of the low 16 bits: 0x4820 gives 0x4000, while 0x2805
    // gives 0x2000, which falls below 0x3000 and so returns 0.
    const auto family = static_cast<juce::uint16> (getFirmwareVersion() & 0xf000);
    return family < 0x3000 ? juce::uint16 (0) : family;
}

bool QVMXUInterfaceWindows::hasClockStatus() const
{
    // The comparison is strict: 0x3808 has no clock status and 0x3809 has it. An unread version
    // (0) gives false.
    return getFirmwareVersion() > 0x3808;
}

//==============================================================================
int QVMXUInterfaceWindows::getNumInputChannels() const
{
    // Sums in array order; an empty module array gives 0.
    return std::accumulate (modules.begin(), modules.end(), 0, [] (int sum, const QVMModule* m)
                            { return sum + m->getNumInputs(); });
}

int QVMXUInterfaceWindows::getNumOutputChannels() const
{
    return std::accumulate (modules.begin(), modules.end(), 0, [] (int sum, const QVMModule* m)
                            { return sum + m->getNumOutputs(); });
}

// Subtracts each module's count until the channel fits. With modules of 2 and 4 inputs, channel 3
// becomes 1 in the second module. A negative channel, or one at or past the total, returns a null
// module with channel 0.
QVMXUInterfaceWindows::ModuleChannel QVMXUInterfaceWindows::findChannel (int channel, int (QVMModule::*countOf)() const) const
{
    if (channel >= 0)
    {
        for (auto* module : modules)
        {
            const auto count = (module->*countOf)();

            if (channel < count)
                return {module, channel};

            channel -= count;
        }
    }

    return {};
}

QVMXUInterfaceWindows::ModuleChannel QVMXUInterfaceWindows::findInputChannel (int channel) const
{
    return findChannel (channel, &QVMModule::getNumInputs);
}

QVMXUInterfaceWindows::ModuleChannel QVMXUInterfaceWindows::findOutputChannel (int channel) const
{
    return findChannel (channel, &QVMModule::getNumOutputs);
}

void QVMXUInterfaceWindows::createModules (const juce::Array<int>& typeCodes)
{
    // The types are read and the new array is built outside this method's lock; it is taken only
    // for the swap, so readers see either the old array or the new one whole.
    const auto actualTypes = readActualModuleTypes();
    auto built = QVMModule::createModules (typeCodes, actualTypes, getFirmwareFamily());

    const juce::ScopedLock scopedLock (getLock());
    modules.swapWith (built);
}

//==============================================================================
juce::String QVMXUInterfaceWindows::getDeviceInstanceId() const
{
    const juce::ScopedLock scopedLock (getLock());

    if (internal == nullptr || internal->binding->TUSBAUDIO_GetDeviceInstanceIdString == nullptr)
        return {};

    // Zeroed, so the text stays terminated when the driver fills less than the whole buffer.
    char16_t buffer[driverInstanceIdChars] = {};

    if (internal->binding->TUSBAUDIO_GetDeviceInstanceIdString (internal->handle, buffer, driverInstanceIdChars) != driverStatusOk)
        return {};

    return DriverText::toString (buffer, driverInstanceIdChars);
}

juce::String QVMXUInterfaceWindows::getDisplayName() const
{
    // An unreadable instance id leaves the model name followed by two trailing spaces.
    return getModelName() + "  " + getDeviceInstanceId();
}

juce::Result QVMXUInterfaceWindows::getCurrentSampleRate (int& rate) const
{
    const juce::ScopedLock scopedLock (getLock());

    if (internal == nullptr || internal->binding->TUSBAUDIO_GetCurrentSampleRate == nullptr)
        return juce::Result::fail ("Missing TUSBAUDIO_GetCurrentSampleRate");

    juce::uint32 driverRate = 0;
    const auto result = internal->binding->statusToResult (internal->binding->TUSBAUDIO_GetCurrentSampleRate (internal->handle, &driverRate));

    // rate is left untouched when the call fails.
    if (result.wasOk())
        rate = static_cast<int> (driverRate);

    return result;
}

juce::Result QVMXUInterfaceWindows::setSampleRate (int rate)
{
    const juce::ScopedLock scopedLock (getLock());

    if (internal == nullptr || internal->binding->TUSBAUDIO_SetSampleRate == nullptr)
        return juce::Result::fail ("Missing TUSBAUDIO_SetSampleRate");

    // Rejected before the cast, because a negative int would wrap to a huge unsigned rate.
    if (rate <= 0)
        return juce::Result::fail ("Invalid sample rate " + juce::String (rate));

    return internal->binding->statusToResult (internal->binding->TUSBAUDIO_SetSampleRate (internal->handle, static_cast<juce::uint32> (rate)));
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::getStreamFormatIds (juce::uint32& inputFormatId, juce::uint32& outputFormatId) const
{
    const juce::ScopedLock scopedLock (getLock());
    // One fixed text serves every failure here; the driver's status text is not passed on.
    const auto failure = juce::Result::fail ("Unable to get stream format IDs");

    if (internal == nullptr || internal->binding->TUSBAUDIO_GetSupportedStreamFormats == nullptr)
        return failure;

    // Sized once to the driver's maximum and reused for both directions.
    std::vector<DriverStreamFormat> formats (driverMaxStreamFormats);

    auto readFirstFormatId = [&] (juce::uint32 isInput, juce::uint32& formatId)
    {
        // Cleared before each call, so the output read never sees entries left from the input
        // read.
        std::fill (formats.begin(), formats.end(), DriverStreamFormat{});
        juce::uint32 count = 0;

        if (internal->binding->TUSBAUDIO_GetSupportedStreamFormats (internal->handle, isInput, driverMaxStreamFormats, formats.data(), &count) != driverStatusOk)
            return false;

        // Only the first entry's id is taken.
        formatId = formats[0].formatId;
        return true;
    };

    // The input (isInput 1) is read first; if it fails, short-circuiting skips the output read.
    if (!readFirstFormatId (1, inputFormatId) || !readFirstFormatId (0, outputFormatId))
        return failure;

    return juce::Result::ok();
}

juce::Result QVMXUInterfaceWindows::isWASAPIEnabled (bool& enabled) const
{
    juce::uint32 formatIds[2] = {};
    // A success here also means the record exists, so the later uses of internal are non-null.
    const auto formats = getStreamFormatIds (formatIds[0], formatIds[1]);

    if (formats.failed())
        return formats;

    // Cleared before any later failure, so a failed read leaves enabled false.
    enabled = false;
    const auto failure = juce::Result::fail ("Unable to get sound device profile");

    if (internal->binding->TUSBAUDIO_GetExtendedInfo == nullptr)
        return failure;

    juce::String profiles[2];

    // Deliberately outside the shared lock, as the driver's profile calls may take long.
    for (int i = 0; i < 2; ++i)
    {
        // Sized in char16_t units from the byte size and zeroed on each pass, so each direction
        // starts from an empty buffer.
        char16_t buffer[driverExtendedInfoSize / sizeof (char16_t)] = {};
        juce::uint32 returned = 0;

        // The format id is the input that selects which direction's profile name the driver
        // returns.
        if (internal->binding->TUSBAUDIO_GetExtendedInfo (internal->handle, driverExtendedInfoProfileName, &formatIds[i], sizeof (formatIds[i]), buffer, driverExtendedInfoSize, &returned)
            != driverStatusOk)
            return failure;

        profiles[i] = DriverText::toString (buffer, juce::numElementsInArray (buffer));
    }

    // Both names must match exactly; any other pair, such as "rec" with "plb_no_dev", gives false.
    enabled = profiles[0] == "rec" && profiles[1] == "plb";
    return juce::Result::ok();
}

juce::Result QVMXUInterfaceWindows::setWASAPIEnabled (bool enabled)
{
    juce::uint32 inputId = 0, outputId = 0;
    const auto formats = getStreamFormatIds (inputId, outputId);

    if (formats.failed())
        return formats;

    // Value-initialised, so the name fields start zeroed before the texts are copied in.
    DriverSoundDeviceProfile entries[2]{};
    entries[0].formatId = inputId;
    entries[1].formatId = outputId;
    DriverText::copyTo (enabled ? "rec" : "rec_no_dev", entries[0].name, driverProfileNameChars);
    DriverText::copyTo (enabled ? "plb" : "plb_no_dev", entries[1].name, driverProfileNameChars);

    // A missing entry point and a driver failure return the same text; the order of the two
    // entries (input, then output) matches the ids read above.
    if (internal->binding->TUSBAUDIO_SetSoundDeviceProfile == nullptr
        || internal->binding->TUSBAUDIO_SetSoundDeviceProfile (internal->handle, entries, 2) != driverStatusOk)
        return juce::Result::fail ("Unable to set sound device profiles");

    return juce::Result::ok();
}
