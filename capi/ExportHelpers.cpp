#include "ExportHelpers.h"

namespace velto::api
{

namespace
{
    // Channel kinds of the modules (see QVMModule): analog inputs of the A, C and L
    // modules and the microphone inputs of the H and S modules (0), ZTQ analog inputs (8, 9).
    bool isInputControlKind (int kind) noexcept { return kind == 0 || kind == 8 || kind == 9; }

    // Output kinds 11, 14, 15, 17 and 19 have a gain control.
    constexpr int outputGainKindMask = 0xAC800;

    bool isOutputGainKind (int kind) noexcept
    {
        return kind >= 0 && kind < 32 && ((outputGainKindMask >> kind) & 1) != 0;
    }

    constexpr int ztqAnalogModuleType = 14;

    // ZTQ analog inputs take the linear codes of 0, 10, 20, 30 and 40 dB.
    bool isZTQGainCode (int gainCode) noexcept
    {
        for (int code : { 1, 3, 10, 31, 100 })
            if (gainCode == code)
                return true;

        return false;
    }
}

QVMXUInterfaceWindows::ModuleChannel findInput (const QVMXUInterfaceWindows& unit, int channel)
{
    // A negative channel would otherwise land in the first module and be sent as channel 255.
    return channel < 0 ? QVMXUInterfaceWindows::ModuleChannel() : unit.findInputChannel (channel);
}

QVMXUInterfaceWindows::ModuleChannel findOutput (const QVMXUInterfaceWindows& unit, int channel)
{
    return channel < 0 ? QVMXUInterfaceWindows::ModuleChannel() : unit.findOutputChannel (channel);
}

int testInputControls (const APIState& state, int channel)
{
    if (state.unit == nullptr)
        return QVM_ERROR_UNIT_NOT_FOUND;

    const auto owner = findInput (*state.unit, channel);
    return owner.module != nullptr && isInputControlKind (owner.module->getInputChannelType (owner.channel)) ? 1 : 0;
}

int testOutputGainControl (const APIState& state, int channel)
{
    if (state.unit == nullptr)
        return QVM_ERROR_UNIT_NOT_FOUND;

    const auto owner = findOutput (*state.unit, channel);
    return owner.module != nullptr && isOutputGainKind (owner.module->getOutputChannelType (owner.channel)) ? 1 : 0;
}

bool acceptsInputGain (const QVMXUInterfaceWindows::ModuleChannel& owner, int gainCode)
{
    if (owner.module == nullptr)
        return false;

    // Input gains of a ZTQ unit cross the C interface as its codes 1, 3, 10, 31 and 100;
    // the module's own check answers powers of two, which would refuse 3 and 31.
    if (owner.module->getType() == ztqAnalogModuleType)
        return isZTQGainCode (gainCode);

    return owner.module->isValidInputGain (owner.channel, gainCode);
}

} // namespace velto::api
