/*
    Exports of the ZTQ unit's own controls. None checks that the unit is a ZTQ unit
    (the unit's answer decides), and none keeps its request's text as the last error.
*/
#include "ExportHelpers.h"

using namespace velto::api;

namespace
{
/** Runs fn (QVMXUInterfaceWindows&) -> Result after the state, pointer and unit tests
    and, when refusal is not 0, answers refusal instead; a successful setter marks the change.
*/
template <typename Function>
int ztqRequest (const void* pointer, bool isSetter, int refusal, Function&& fn)
{
    // The order of the tests decides which code a caller sees: a null result pointer wins over a
    // missing unit, and a missing unit wins over a refused channel, so ZTQ_getAnalogOutputMode
    // (-1, nullptr) answers QVM_ERROR_NULL_POINTER.
    return withState ([&] (APIState& state) -> int
                      {
            // Setters pass the address of noPointer, so this test only ever trips for a getter.
            if (pointer == nullptr)
                return QVM_ERROR_NULL_POINTER;

            if (state.unit == nullptr)
                return QVM_ERROR_UNIT_NOT_FOUND;

            // The refusal is computed by the caller before any request is built; returning here
            // means no request reaches the unit for a negative channel.
            if (refusal != 0)
                return refusal;

            const int result = requestCode (fn (*state.unit));

            // Only a setter whose request gave 0 marks the change; the state announces it once,
            // when it is destroyed.
            if (result == 0 && isSetter)
                state.changeNotifier.markChanged();

            return result; });
}

// Its address is a non-null pointer for setters to pass through the null-pointer test; its value
// is never read.
const int noPointer = 0;

template <typename Function>
int ztqSet (Function&& fn, int refusal = 0)
{
    // Setters have no result pointer, so the null test is satisfied by the address of noPointer.
    return ztqRequest (&noPointer, true, refusal, std::forward<Function> (fn));
}

template <typename Function>
int ztqGet (const void* pointer, Function&& fn, int refusal = 0)
{
    return ztqRequest (pointer, false, refusal, std::forward<Function> (fn));
}

// A negative channel would be sent as channel 255 and more: refuse it.
int inputRefusal (int channel) noexcept { return channel < 0 ? QVM_ERROR_INVALID_INPUT_CHANNEL : 0; }
int outputRefusal (int channel) noexcept { return channel < 0 ? QVM_ERROR_INVALID_OUTPUT_CHANNEL : 0; }

/** Reads into a local and hands it over only on success, so a failed read never
    leaves the caller a half-written value.
*/
template <typename Value, typename Target, typename Read>
juce::Result readThen (Target* target, Read&& read)
{
    // Value-initialised so the read starts from zero rather than from the caller's memory.
    Value value{};
    auto result = read (value);

    // The conversion happens only here: for ZTQ_getWordClockTerminated a read of true reaches the
    // caller's int as 1.
    if (result.wasOk())
        *target = static_cast<Target> (value);

    return result;
}
} // namespace

//==============================================================================
int ZTQ_setAnalogOutputMode (int channel, int mode)
{
    // outputRefusal is evaluated before ztqSet runs, so a channel of -1 yields
    // QVM_ERROR_INVALID_OUTPUT_CHANNEL once the unit test has passed.
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setAnalogOutputMode (channel, mode); },
                   outputRefusal (channel));
}

int ZTQ_getAnalogOutputMode (int channel, int* mode)
{
    return ztqGet (
        mode, [&] (QVMXUInterfaceWindows& unit)
        { return readThen<juce::int32> (mode, [&] (juce::int32& v)
                                        { return unit.getAnalogOutputMode (channel, v); }); },
        outputRefusal (channel));
}

int ZTQ_setAnalogInputMode (int channel, int mode)
{
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setInputMode (channel, mode); },
                   inputRefusal (channel));
}

int ZTQ_getAnalogInputMode (int channel, int* mode)
{
    return ztqGet (
        mode, [&] (QVMXUInterfaceWindows& unit)
        { return readThen<juce::int32> (mode, [&] (juce::int32& v)
                                        { return unit.getInputMode (channel, v); }); },
        inputRefusal (channel));
}

int ZTQ_getSerialNumber (uint32_t* serial)
{
    return ztqGet (serial, [&] (QVMXUInterfaceWindows& unit)
                   { return readThen<juce::uint32> (serial, [&] (juce::uint32& v)
                                                    { return unit.getZTQSerialNumber (v); }); });
}

int ZTQ_getDeviceStatus (ZTQDeviceStatus* status)
{
    return ztqGet (status, [&] (QVMXUInterfaceWindows& unit)
                   {
        // The unit's answer goes into a local first, so a failed read leaves every field of
        // *status untouched.
        QVMXUInterfaceWindows::DeviceStatus read;
        auto result = unit.getDeviceStatus (read);

        if (result.wasOk())
        {
            // The DC offset flags are not reported by the unit: they keep the caller's values.
            for (int i = 0; i < 2; ++i)
            {
                status->amplifiers[i].overheat = read.amplifiers[i].overheat;
                status->amplifiers[i].overcurrent1 = read.amplifiers[i].overcurrent1;
                status->amplifiers[i].overcurrent2 = read.amplifiers[i].overcurrent2;
            }

            // The word-clock rate lands at byte 12 of the caller's struct, the offset fixed by the
            // static assertions in the header.
            status->wordClockRate = read.wordClockRate;
        }

        return result; });
}

int ZTQ_setImpedanceMode (int mode)
{
    // Any non-zero mode is sent as 1, so a mode of 5 sets the same state as 1.
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setImpedanceMode (mode != 0 ? 1 : 0); });
}

int ZTQ_getImpedanceMode (int* mode)
{
    return ztqGet (mode, [&] (QVMXUInterfaceWindows& unit)
                   {
        // Reading the mode into a local and normalising it means the caller sees 0 or 1 even if
        // the unit answers with another non-zero value, such as 2.
        int read = 0;
        auto result = unit.getImpedanceMode (read);

        if (result.wasOk())
            *mode = read != 0 ? 1 : 0;

        return result; });
}

int ZTQ_setWordClockTerminated (int terminated)
{
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setWordClockTermination (terminated != 0); });
}

int ZTQ_getWordClockTerminated (int* terminated)
{
    return ztqGet (terminated, [&] (QVMXUInterfaceWindows& unit)
                   { return readThen<bool> (terminated, [&] (bool& v)
                                            { return unit.getWordClockTermination (v); }); });
}

int ZTQ_setDigitalIOMode (int mode)
{
    // Only the low byte is sent: a mode of 0x101 reaches the unit as 1.
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setDigitalIOMode (mode & 0xff); });
}

int ZTQ_getDigitalIOMode (uint8_t* mode)
{
    return ztqGet (mode, [&] (QVMXUInterfaceWindows& unit)
                   { return readThen<juce::uint8> (mode, [&] (juce::uint8& v)
                                                   { return unit.getDigitalIOMode (v); }); });
}

int ZTQ_getAuxIn (uint8_t* value)
{
    return ztqGet (value, [&] (QVMXUInterfaceWindows& unit)
                   { return readThen<juce::uint8> (value, [&] (juce::uint8& v)
                                                   { return unit.getAuxIn (v); }); });
}

int ZTQ_setAuxOut (int value)
{
    // Masked to the low byte, so 0x1FF sets all eight lines (0xFF) and 0x100 clears them all.
    return ztqSet ([&] (QVMXUInterfaceWindows& unit)
                   { return unit.setAuxOut (value & 0xff); });
}

int ZTQ_getAuxOut (uint8_t* value)
{
    return ztqGet (value, [&] (QVMXUInterfaceWindows& unit)
                   { return readThen<juce::uint8> (value, [&] (juce::uint8& v)
                                                   { return unit.getAuxOut (v); }); });
}

//==============================================================================
namespace
{
/** The I2C setup, then the transfer. A refused setup is a failed request like any
    other; it says nothing about whether a unit is there.
*/
template <typename Transfer>
int i2cTransfer (const void* value, int deviceAddress, int registerAddress, int addressBytes, Transfer&& transfer)
{
    return withState ([&] (APIState& state) -> int
                      {
            if (value == nullptr)
                return QVM_ERROR_NULL_POINTER;

            if (state.unit == nullptr)
                return QVM_ERROR_UNIT_NOT_FOUND;

            // The transfer depends on this setup, so a failed setup returns before any read or
            // write is sent; moduleSelect is not part of the setup.
            if (state.unit->i2cSetup (deviceAddress, registerAddress, addressBytes).failed())
                return QVM_ERROR_USB_COMMAND_FAILED;

            // The transfer's own result becomes the export's code; a successful I2C write does not
            // mark a change for the control panel.
            return requestCode (transfer (*state.unit)); });
}
} // namespace

int ZTQ_readI2C (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, uint8_t* value)
{
    // Exactly one byte is transferred into the caller's buffer; moduleSelect is masked, so 256
    // selects module 0.
    return i2cTransfer (value, deviceAddress, registerAddress, addressBytes, [&] (QVMXUInterfaceWindows& unit)
                        { return unit.i2cRead (moduleSelect & 0xff, value, 1); });
}

int ZTQ_writeI2C (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, const uint8_t* value)
{
    // The caller's byte is passed straight to the write with a length of one; moduleSelect is
    // masked the same way as in ZTQ_readI2C.
    return i2cTransfer (value, deviceAddress, registerAddress, addressBytes, [&] (QVMXUInterfaceWindows& unit)
                        { return unit.i2cWrite (moduleSelect & 0xff, value, 1); });
}
