/*
    Exports that tell what is connected and read or set the per-channel controls
    without parameter identifiers, and the unit-wide sample rate, ASIO and WASAPI.
*/
#include "ExportHelpers.h"
#include "TEDSJson.h"
#include "TextCopy.h"

#include "device/TEDSDecoder.h"
#include "device/TEDSIdentifiers.h"

#include <algorithm>

using namespace velto::api;

namespace
{
/** The slot's module type code; -1 without a unit or for a slot outside the array. */
int slotTypeCode (const APIState& state, int moduleSlot)
{
    // The -1 flows on: toAPIModuleType maps it to QVM_MODULE_NONE, and no predicate given to
    // slotHas here matches it.
    if (state.unit == nullptr)
        return -1;

    const auto& modules = state.unit->getModules();

    // Casting both sides to unsigned turns a negative slot into a huge value, so one comparison
    // rejects both negative and too-large slots.
    if (static_cast<unsigned int> (moduleSlot) >= static_cast<unsigned int> (modules.size()))
        return -1;

    return modules.getUnchecked (moduleSlot)->getType();
}

int toAPIModuleType (int typeCode) noexcept
{
    // Several unit codes share one API type. For example, 5, 6 and 11 all give QVM_MODULE_QVM_T,
    // though hasTModule counts only 6 and 11. Any unknown code, and -1, gives QVM_MODULE_NONE.
    switch (typeCode)
    {
        case 1:
        case 8:
            return QVM_MODULE_QVM_A;
        case 2:
        case 12:
            return QVM_MODULE_QVM_S;
        case 3:
            return QVM_MODULE_QVM_M;
        case 4:
        case 13:
            return QVM_MODULE_QVM_L;
        case 5:
        case 6:
        case 11:
            return QVM_MODULE_QVM_T;
        case 7:
            return QVM_MODULE_QVM_C;
        case 9:
            return QVM_MODULE_QVM_H;
        case 10:
            return QVM_MODULE_QVM_B;
        case 14:
            return QVM_MODULE_ZTQ_ANALOG;
        case 15:
            return QVM_MODULE_ZTQ_DIGITAL;
        default:
            return QVM_MODULE_NONE;
    }
}

template <typename Predicate>
int slotHas (int moduleSlot, Predicate&& predicate)
{
    // The predicate's answer becomes 1 or 0; a missing unit or slot reaches it as -1.
    return withState ([&] (APIState& state) -> int
                      { return predicate (slotTypeCode (state, moduleSlot)) ? 1 : 0; });
}

/** The steps every channel getter takes: the result pointer, the channel test
    (refusal when it gives 0), the zeroed result, the unit, then read (unit),
    which gives a result code.
*/
template <typename Read>
int readChannel (APIState& state, int* value, int channelTest, int refusal, Read&& read)
{
    // The null test comes first, then the channel test. A refused channel leaves the caller's
    // *value untouched; it is zeroed only after the channel passes.
    if (value == nullptr)
        return QVM_ERROR_NULL_POINTER;

    if (channelTest == 0)
        return refusal;

    *value = 0;

    if (state.unit == nullptr)
        return QVM_ERROR_UNIT_NOT_FOUND;

    // Reads never set the change flag; their code is returned as read gives it.
    return read (*state.unit);
}

/** The steps every channel setter takes: the channel test, the unit, write (unit)
    giving a result code, and the change record on success.
*/
template <typename Write>
int writeChannel (APIState& state, int channelTest, int refusal, Write&& write)
{
    // The channel is tested before the unit, so a refused channel reports its refusal code even
    // when no unit is connected.
    if (channelTest == 0)
        return refusal;

    if (state.unit == nullptr)
        return QVM_ERROR_UNIT_NOT_FOUND;

    const int result = write (*state.unit);

    // Only a zero result is announced; a refused or failed write leaves the change flag alone.
    if (result == 0)
        state.changeNotifier.markChanged();

    return result;
}

/** Reads and decodes an input's TEDS memory into JSON text; the read's text becomes the last error. */
int readTEDSJson (APIState& state, int channel, std::string& json)
{
    if (state.unit == nullptr)
        return QVM_ERROR_UNIT_NOT_FOUND;

    // A zero-filled buffer of the unit's TEDS image size for the read to fill.
    juce::MemoryBlock image (QVMXUInterfaceWindows::tedsImageSize, true);
    const auto read = state.unit->readTEDS (channel, image);
    // The result is kept before the failure test, so the text of a failed read is also available.
    state.keepResult (read);

    if (read.failed())
        return QVM_ERROR_USB_COMMAND_FAILED;

    juce::ValueTree tree (getTEDSIdentifiers().TEDS);
    TEDSDecoder decoder (image);

    // A read that succeeds but does not decode is reported as having no TEDS device, not as a USB
    // failure.
    if (decoder.decode (tree).failed())
        return QVM_ERROR_NO_TEDS_DEVICE;

    json = tedsTreeToJson (tree).toStdString();
    return 0;
}
} // namespace

//==============================================================================
int QVM_isQVMConnected (void)
{
    return withState ([] (APIState& state) -> int
                      { return state.unit != nullptr ? 1 : 0; });
}

int QVM_isZTQConnected (void)
{
    return withState ([] (APIState& state) -> int
                      { return state.unit != nullptr && state.unit->isZTQ() ? 1 : 0; });
}

int QVM_getNumInputChannels (void)
{
    // Without a unit the count is 0, not an error code.
    return withState ([] (APIState& state) -> int
                      { return state.unit != nullptr ? state.unit->getNumInputChannels() : 0; });
}

int QVM_getNumOutputChannels (void)
{
    return withState ([] (APIState& state) -> int
                      { return state.unit != nullptr ? state.unit->getNumOutputChannels() : 0; });
}

int QVM_getModuleType (int moduleSlot)
{
    return withState ([&] (APIState& state) -> int
                      { return toAPIModuleType (slotTypeCode (state, moduleSlot)); });
}

int QVM_hasTModule (int moduleSlot)
{
    // Type code 5, an early TDM module, has none of the framing registers.
    return slotHas (moduleSlot, [] (int type)
                    { return type == 6 || type == 11; });
}

int QVM_hasComboModule (int moduleSlot)
{
    return slotHas (moduleSlot, [] (int type)
                    { return type == 7; });
}

int QVM_hasBluetoothModule (int moduleSlot)
{
    return slotHas (moduleSlot, [] (int type)
                    { return type == 10; });
}

//==============================================================================
int QVM_hasInputGainControl (int channel)
{
    // testInputControls' answer is returned as is; the getters and setters below pass it as their
    // channel test, where 0 means refusal.
    return withState ([&] (APIState& state) -> int
                      { return testInputControls (state, channel); });
}

int QVM_hasConstantCurrentControl (int channel)
{
    // Constant-current support is answered by the same input-control test as gain, and so is TEDS
    // below.
    return QVM_hasInputGainControl (channel);
}

int QVM_hasTEDS (int channel)
{
    return QVM_hasInputGainControl (channel);
}

int QVM_getInputGain (int channel, int* gain)
{
    return withState ([&] (APIState& state) -> int
                      { return readChannel (state, gain, testInputControls (state, channel), QVM_ERROR_INVALID_INPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                            {
                                juce::uint8 code = 0;
                                const int result = keptRequestCode (state, unit.getInputGain (channel, code));

                                if (result == 0)
                                    *gain = code;

                                return result; }); });
}

int QVM_setInputGain (int channel, int gain)
{
    return withState ([&] (APIState& state) -> int
                      { return writeChannel (state, testInputControls (state, channel), QVM_ERROR_INVALID_INPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                             {
                                 // The gain is tested against the found input before any request
                                 // is sent; a refusal returns nonzero, so no change is marked.
                                 if (! acceptsInputGain (findInput (unit, channel), gain))
                                     return QVM_ERROR_INVALID_PARAMETER;

                                 // Only the low byte is sent; the mask applies after
                                 // acceptsInputGain has seen the full value.
                                 return keptRequestCode (state, unit.setInputGain (channel, gain & 0xff)); }); });
}

int QVM_setInputGainDirect (int channel, int gain)
{
    // writeChannel repeats the unit test that withUnit has already passed; the lambda ignores its
    // unit parameter and uses the captured unit.
    return withUnit ([&] (APIState& state, QVMXUInterfaceWindows& unit) -> int
                     {
        // No channel-kind or gain test here, but a negative channel is never sent.
        return writeChannel (state, channel >= 0 ? 1 : 0, QVM_ERROR_INVALID_INPUT_CHANNEL, [&] (QVMXUInterfaceWindows&) -> int
                             { return keptRequestCode (state, unit.setInputGain (channel, gain & 0xff)); }); });
}

int QVM_getConstantCurrentState (int channel, int* on)
{
    return withState ([&] (APIState& state) -> int
                      { return readChannel (state, on, testInputControls (state, channel), QVM_ERROR_INVALID_INPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                            {
                                bool isOn = false;
                                // The unit's bool is reported to the caller as 1 or 0.
                                const int result = keptRequestCode (state, unit.getConstantCurrentState (channel, isOn));

                                if (result == 0)
                                    *on = isOn ? 1 : 0;

                                return result; }); });
}

int QVM_setConstantCurrentState (int channel, int on)
{
    // Only the low byte decides: on = 256 has a low byte of 0 and so switches constant current
    // off.
    return withState ([&] (APIState& state) -> int
                      { return writeChannel (state, testInputControls (state, channel), QVM_ERROR_INVALID_INPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                             { return keptRequestCode (state, unit.setConstantCurrentState (channel, (on & 0xff) != 0)); }); });
}

//==============================================================================
int QVM_getTEDSProperties (int channel, char* buffer, size_t bufferSize, size_t* length)
{
    return withState ([&] (APIState& state) -> int
                      {
        // A refused channel returns before anything is written, so buffer and length keep whatever
        // the caller put in them.
        if (testInputControls (state, channel) == 0)
            return QVM_ERROR_INVALID_INPUT_CHANNEL;

        std::string json;
        const int result = readTEDSJson (state, channel, json);

        if (result != 0)
        {
            // On a read or decode failure, the whole buffer is zeroed and the length is set to 0.
            if (buffer != nullptr && bufferSize > 0)
                std::fill (buffer, buffer + bufferSize, '\0');

            if (length != nullptr)
                *length = 0;

            return result;
        }

        // The length is in bytes, the unit of bufferSize, so that length + 1 always fits.
        if (length != nullptr)
            *length = json.size();

        // For example, 10 bytes of JSON need a bufferSize of at least 11. With a bufferSize of 10
        // this returns too small, but *length already holds 10, so the caller can retry with
        // length + 1; copyUtf8Text then copies the whole text.
        if (bufferSize <= json.size())
            return QVM_ERROR_BUFFER_TOO_SMALL;

        copyUtf8Text (json, buffer, bufferSize);
        return 0; });
}

std::string QVM_getTEDSPropertiesStdString (int channel)
{
    // Reads the current state directly instead of through withState. Any test answer other than 1
    // gives an empty string, so failure cannot be told apart from empty JSON.
    auto* state = APIState::getCurrent();

    if (state == nullptr || testInputControls (*state, channel) != 1)
        return {};

    std::string json;
    return readTEDSJson (*state, channel, json) == 0 ? json : std::string();
}

//==============================================================================
int QVM_hasOutputGainControl (int channel)
{
    return withState ([&] (APIState& state) -> int
                      { return testOutputGainControl (state, channel); });
}

int QVM_getOutputGain (int channel, int* gain)
{
    return withState ([&] (APIState& state) -> int
                      { return readChannel (state, gain, testOutputGainControl (state, channel), QVM_ERROR_INVALID_OUTPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                            {
                                juce::uint8 code = 0;
                                // The output gain is read as one byte and copied out only on
                                // success.
                                const int result = keptRequestCode (state, unit.getAmpGain (channel, code));

                                if (result == 0)
                                    *gain = code;

                                return result; }); });
}

int QVM_setOutputGain (int channel, int gain)
{
    // Output gain is clamped, not masked like input gain; for example, 300 becomes 255 and -5
    // becomes 0.
    return withState ([&] (APIState& state) -> int
                      { return writeChannel (state, testOutputGainControl (state, channel), QVM_ERROR_INVALID_OUTPUT_CHANNEL, [&] (QVMXUInterfaceWindows& unit) -> int
                                             { return keptRequestCode (state, unit.setAmpGain (channel, juce::jlimit (0, 255, gain))); }); });
}

//==============================================================================
int QVM_getSampleRate (void)
{
    return withState ([] (APIState& state) -> int
                      {
        if (state.unit == nullptr)
            return 0;

        int rate = 0;
        const auto result = state.unit->getCurrentSampleRate (rate);
        state.keepResult (result);
        // A failed read and a negative rate both report 0, so 0 means no usable rate.
        return result.wasOk() ? juce::jmax (0, rate) : 0; });
}

int QVM_setSampleRate (unsigned int sampleRate)
{
    return withUnit ([&] (APIState& state, QVMXUInterfaceWindows& unit) -> int
                     {
        // The unsigned rate is cast to int, so values above INT_MAX wrap to negative ones. Every
        // failure is reported as QVM_ERROR_UNIT_NOT_FOUND.
        if (unit.setSampleRate (static_cast<int> (sampleRate)).failed())
            return QVM_ERROR_UNIT_NOT_FOUND;

        state.changeNotifier.markChanged();
        return 0; });
}

int QVM_getASIOPreferredBufferSize (void)
{
    return withState ([] (APIState& state) -> int
                      {
        DriverAsioInstanceInfo info {};
        // The driver functions are reached through the unit list, and only instance 0 is queried.
        auto driver = state.units.getThesycon();

        // A missing driver, a missing function or a non-OK status all give 0, so 0 also means
        // unavailable.
        if (driver == nullptr || driver->TUSBAUDIO_GetASIOInstanceInfo == nullptr
            || driver->TUSBAUDIO_GetASIOInstanceInfo (0, &info) != driverStatusOk)
            return 0;

        return static_cast<int> (info.preferredBufferSize); });
}

int QVM_setASIOPreferredBufferSize (unsigned int bufferSize)
{
    return withState ([&] (APIState& state) -> int
                      {
        DriverAsioInstanceInfo info {};
        auto driver = state.units.getThesycon();

        if (driver == nullptr || driver->TUSBAUDIO_GetASIOInstanceInfo == nullptr
            || driver->TUSBAUDIO_SetASIOBufferPreferredSize == nullptr
            || driver->TUSBAUDIO_GetASIOInstanceInfo (0, &info) != driverStatusOk)
            return 0;

        // Announced whatever the driver answers: a running control panel then reads back
        // the size the driver really holds, also after a refusal.
        state.changeNotifier.markChanged();
        // The driver's own status is returned cast to int, not a QVM error code.
        return static_cast<int> (driver->TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId, bufferSize, 0)); });
}

int QVM_isWASAPIEnabled (void)
{
    return withState ([] (APIState& state) -> int
                      {
        bool enabled = false;
        // No unit, a failed query and WASAPI off all read as 0.
        return state.unit != nullptr && state.unit->isWASAPIEnabled (enabled).wasOk() && enabled ? 1 : 0; });
}

int QVM_setWASAPIEnabled (int enabled)
{
    return withUnit ([&] (APIState& state, QVMXUInterfaceWindows& unit) -> int
                     {
        // Any nonzero argument enables WASAPI. A failure is reported as QVM_ERROR_UNIT_NOT_FOUND
        // and marks no change.
        if (unit.setWASAPIEnabled (enabled != 0).failed())
            return QVM_ERROR_UNIT_NOT_FOUND;

        state.changeNotifier.markChanged();
        return 0; });
}
