#pragma once

#include "APIState.h"
#include "capi/VeltoAPI.h"
#include "device/QVMModule.h"

/*
    Small helpers shared by the export sources: the state and unit tests that every
    export starts with, and the channel tests of the input and output controls.
*/
namespace velto::api
{

/** Runs fn (APIState&) on the current state; QVM_ERROR_NOT_INITIALIZED without one. */
template <typename Function>
int withState (Function&& fn)
{
    auto* state = APIState::getCurrent();
    return state == nullptr ? QVM_ERROR_NOT_INITIALIZED : fn (*state);
}

/** Runs fn (APIState&, QVMXUInterfaceWindows&) when the state has a unit;
    QVM_ERROR_NOT_INITIALIZED without a state, QVM_ERROR_UNIT_NOT_FOUND without a unit.
*/
template <typename Function>
int withUnit (Function&& fn)
{
    return withState ([&] (APIState& state) -> int
                      { return state.unit == nullptr ? QVM_ERROR_UNIT_NOT_FOUND : fn (state, *state.unit); });
}

/** 0 for a successful request, else QVM_ERROR_USB_COMMAND_FAILED. */
inline int requestCode (const juce::Result& result) noexcept
{
    return result.wasOk() ? 0 : QVM_ERROR_USB_COMMAND_FAILED;
}

/** Keeps the request's text as the state's last error, then gives requestCode(). */
inline int keptRequestCode (APIState& state, const juce::Result& result)
{
    state.keepResult (result);
    return requestCode (result);
}

/** The module owning a unit input channel and the channel within it; none for a
    negative channel or one past the last input.
*/
QVMXUInterfaceWindows::ModuleChannel findInput (const QVMXUInterfaceWindows& unit, int channel);

/** The same for output channels. */
QVMXUInterfaceWindows::ModuleChannel findOutput (const QVMXUInterfaceWindows& unit, int channel);

/** 1 when an input has input controls (gain, constant current, TEDS), 0 when not,
    QVM_ERROR_UNIT_NOT_FOUND without a unit.
*/
int testInputControls (const APIState& state, int channel);

/** 1 when an output has a gain control, 0 when not, QVM_ERROR_UNIT_NOT_FOUND without a unit. */
int testOutputGainControl (const APIState& state, int channel);

/** Whether the module owning an input takes the gain code on its own channel. */
bool acceptsInputGain (const QVMXUInterfaceWindows::ModuleChannel& owner, int gainCode);

} // namespace velto::api
