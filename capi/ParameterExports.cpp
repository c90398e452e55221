/*
    Exports of the unit, channel and module parameters addressed by identifier.
*/
#include "ExportHelpers.h"

using namespace velto::api;

//==============================================================================
int QVM_setDeviceIntParameter (int parameterId, int value)
{
    // The device parameter object does its own identifier and value tests; its code is the
    // lambda's result.
    return withState ([&] (APIState& state) -> int
                      { return state.deviceParameters.setIntParameter (parameterId, value); });
}

int QVM_getDeviceIntParameter (int parameterId, int* value)
{
    // The null test comes first, so the device parameter object is never handed a null result
    // pointer.
    return withState ([&] (APIState& state) -> int
                      { return value == nullptr ? QVM_ERROR_NULL_POINTER : state.deviceParameters.getIntParameter (parameterId, value); });
}

//==============================================================================
int QVM_setInputChannelIntParameter (int channel, int parameterId, int value)
{
    // withUnit hands the lambda a unit reference. Only the calibration-signal identifier is
    // accepted, and any nonzero value switches the signal on.
    return withUnit ([&] (APIState& state, QVMXUInterfaceWindows& unit) -> int
                     {
        if (parameterId != QVMParameter::InputCalibrationSignal)
            return QVM_ERROR_INVALID_PARAMETER;

        // Only negative channels are refused here; any upper limit is left to the unit's request.
        if (channel < 0)
            return QVM_ERROR_INVALID_INPUT_CHANNEL;

        // Deliberately no change flag: a calibration signal is a test aid, not a setting.
        return keptRequestCode (state, unit.setInputCalibration (channel, value != 0 ? 1 : 0)); });
}

int QVM_getInputChannelIntParameter (int channel, int parameterId, int* value)
{
    return withState ([&] (APIState& state) -> int
                      {
        if (value == nullptr)
            return QVM_ERROR_NULL_POINTER;

        *value = 0;

        // Because *value was already zeroed, every refusal from here on leaves 0 in the caller's
        // result.
        if (state.unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        if (parameterId != QVMParameter::InputCalibrationSignal)
            return QVM_ERROR_INVALID_PARAMETER;

        if (channel < 0)
            return QVM_ERROR_INVALID_INPUT_CHANNEL;

        juce::uint8 on = 0;
        // keptRequestCode turns the unit's request result into the returned code. The byte is
        // copied out only on success, so a failed read leaves the 0 written above.
        const int result = keptRequestCode (state, state.unit->getInputCalibration (channel, on));

        if (result == 0)
            *value = on;

        return result; });
}

int QVM_setOutputChannelIntParameter (int, int channel, int parameterId, int value)
{
    return withUnit ([&] (APIState& state, QVMXUInterfaceWindows& unit) -> int
                     {
        // A wrong identifier and a negative channel both give the output-channel error. The
        // unnamed first argument is ignored by both output exports.
        if (parameterId != QVMParameter::OutputAmplifierMode || channel < 0)
            return QVM_ERROR_INVALID_OUTPUT_CHANNEL;

        // The parameter chooses line (0) or amplifier (1); the headphone mode is not offered here.
        return keptRequestCode (state, unit.setAnalogOutputMode (channel, value != 0 ? 1 : 0)); });
}

int QVM_getOutputChannelIntParameter (int, int channel, int parameterId, int* value)
{
    return withState ([&] (APIState& state) -> int
                      {
        if (value == nullptr)
            return QVM_ERROR_NULL_POINTER;

        *value = 0;

        if (state.unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        if (parameterId != QVMParameter::OutputAmplifierMode || channel < 0)
            return QVM_ERROR_INVALID_OUTPUT_CHANNEL;

        // The unit's mode is a signed code read into a local, so a failed read cannot change
        // *value.
        juce::int32 mode = 0;
        const int result = keptRequestCode (state, state.unit->getAnalogOutputMode (channel, mode));

        if (result == 0)
            *value = mode == 1 ? 1 : 0; // line and headphone both read as "not amplifier"

        return result; });
}

//==============================================================================
namespace
{
/** Runs fn (ModuleAPI&) on the slot's module object; QVM_ERROR_INVALID_MODULE_SLOT without one. */
template <typename Function>
int withModule (int moduleSlot, const void* resultPointer, Function&& fn)
{
    // The result pointer is tested before the slot lookup, so a null pointer with slot 99 reports
    // QVM_ERROR_NULL_POINTER, not an invalid slot.
    return withState ([&] (APIState& state) -> int
                      {
            if (resultPointer == nullptr)
                return QVM_ERROR_NULL_POINTER;

            // A slot can exist yet have no object; createModuleAPI makes none for a Bluetooth
            // module, and this lookup then gives null.
            auto* module = state.getModuleAPI (moduleSlot);
            return module != nullptr ? fn (*module) : QVM_ERROR_INVALID_MODULE_SLOT; });
}

// Setters have no result pointer to test.
const int noResultPointer = 0;
} // namespace

int QVM_getModuleIntParameter (int moduleSlot, int parameterId, int* value)
{
    return withModule (moduleSlot, value, [&] (ModuleAPI& module) -> int
                       { return module.getModuleIntParameter (parameterId, value); });
}

int QVM_setModuleIntParameter (int moduleSlot, int parameterId, int value)
{
    // Setters pass the address of noResultPointer, which is never null, so withModule's pointer
    // test always passes for them.
    return withModule (moduleSlot, &noResultPointer, [&] (ModuleAPI& module) -> int
                       { return module.setModuleIntParameter (parameterId, value); });
}

int QVM_getModuleDoubleParameter (int moduleSlot, int parameterId, double* value)
{
    return withModule (moduleSlot, value, [&] (ModuleAPI& module) -> int
                       { return module.getModuleDoubleParameter (parameterId, value); });
}

int QVM_setModuleDoubleParameter (int moduleSlot, int parameterId, double value)
{
    return withModule (moduleSlot, &noResultPointer, [&] (ModuleAPI& module) -> int
                       { return module.setModuleDoubleParameter (parameterId, value); });
}
