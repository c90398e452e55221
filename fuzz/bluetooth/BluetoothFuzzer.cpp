// Arbitrary bytes as a Bluetooth module's answers to one AT command. The first byte picks
// the command, the second its starting profile state; the rest are the received lines,
// split at line feeds. Whatever the lines, the trees keep their forms: states the
// command can set, devices with hexadecimal addresses, addresses in their stored forms.
#include "modules/ATCommand.h"

#include "core/IdentifierTable.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace
{
constexpr int numberOfKinds = (int) ATCommand::Kind::readRadioName + 1;

void require (bool condition)
{
    if (!condition)
        std::abort();
}

bool isOneOf (int value, std::initializer_list<int> allowed)
{
    for (auto candidate : allowed)
        if (value == candidate)
            return true;
    return false;
}

void checkProfileState (const ATCommand& command, const juce::ValueTree& profile, int before, int startingState)
{
    const auto state = (int) profile[getIdentifierTable().ProfileState];

    switch (command.getKind())
    {
        case ATCommand::Kind::readHFPState:
            require (state == before || (state >= 0 && state <= 6));
            break;
        case ATCommand::Kind::readA2DPState:
            require (state == before || (state >= 0 && state <= 2));
            break;
        default:
            require (isOneOf (state, {before, 0, 1, 2, startingState}));
            break;
    }
}

void checkStoredAddress (const juce::ValueTree& tree, bool colonForm)
{
    if (!tree.hasProperty (getIdentifierTable().BluetoothAddress))
        return;

    const auto text = tree[getIdentifierTable().BluetoothAddress].toString();
    const auto address = BluetoothAddress::fromText (text);
    require (text == (colonForm ? address.toColonText() : address.toDashText()));
}

void checkRadio (const juce::ValueTree& radio)
{
    const auto& ids = getIdentifierTable();

    for (const auto& device : radio.getChildWithName (ids.BluetoothDevices))
        require (ATCommand::isHexNumber (device[ids.BluetoothAddress].toString()));

    for (const auto& profile : radio.getChildWithName (ids.Profiles))
        checkStoredAddress (profile, false);

    checkStoredAddress (radio, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    const auto& ids = getIdentifierTable();
    const auto kind = (ATCommand::Kind) (data[0] % numberOfKinds);
    const auto startingState = (int) (int8_t) data[1];
    ATCommand command (kind, BluetoothAddress::fromText ("001122AABBCC"), startingState, 7);
    require (command.getCommandText().isNotEmpty());

    juce::ValueTree radio (ids.BluetoothRadio), device (ids.BluetoothDevice), profile (ids.HFP);
    profile.setProperty (ids.ProfileState, 3, nullptr);

    const auto tree = [&]() -> juce::ValueTree
    {
        switch (command.getTreeKind())
        {
            case ATCommand::TreeKind::profile:
                return profile;
            case ATCommand::TreeKind::device:
                return device;
            case ATCommand::TreeKind::radio:
                return radio;
            case ATCommand::TreeKind::none:
            default:
                return {};
        }
    }();

    size_t start = 2;

    for (;;)
    {
        auto stop = start;
        while (stop < size && data[stop] != '\n')
            ++stop;

        // Each line in a block of its own size, so a read past it meets the sanitizer.
        const std::vector<uint8_t> bytes (data + start, data + stop);
        const auto text = ATCommand::lineFromBytes (bytes.data(), bytes.size());
        const auto before = (int) profile[ids.ProfileState];
        command.handleResponse (text, tree);
        checkProfileState (command, profile, before, startingState);

        if (stop == size)
            break;

        start = stop + 1;
    }

    checkRadio (radio);
    return 0;
}
