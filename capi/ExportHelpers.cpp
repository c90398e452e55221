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
} // namespace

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
    return owner.module != nullptr && owner.module->isValidInputGain (owner.channel, gainCode);
}

} // namespace velto::api
