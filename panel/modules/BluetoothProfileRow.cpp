/*
 * Shows one A2DP or HFP profile of a device as connect or disconnect, start and stop buttons.
 * update() recomputes them from the device's Paired flag, every profile's ProfileState and the
 * addresses the profiles report. It runs on any change to Paired, ProfileState or BluetoothAddress
 * in the listened trees. A click disables the buttons, writes the selection and invokes the
 * command directly. The next tree change brings the buttons back.
 */
#include "BluetoothProfileRow.h"

#include "BluetoothAddress.h"

#include "core/CommandIds.h"
#include "core/Commander.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

namespace
{
// A missing or malformed address property reads as the all-zero address, which means none.
BluetoothAddress readAddress (const juce::ValueTree& tree)
{
    return BluetoothAddress::fromText (tree[getIdentifierTable().BluetoothAddress].toString());
}

bool isA2DP (const juce::ValueTree& profileTree)
{
    return profileTree.hasType (getIdentifierTable().A2DP);
}
} // namespace

BluetoothProfileRow::BluetoothProfileRow (BluetoothSelection& selectionToShare,
                                          const juce::ValueTree& deviceTree,
                                          const juce::ValueTree& profileTree,
                                          const juce::Array<juce::ValueTree>& allProfiles,
                                          Commander& commanderToUse)
    : selection (selectionToShare),
      device (deviceTree),
      profile (profileTree),
      profiles (allProfiles),
      commander (commanderToUse),
      startButton ("Start", getIconSet().playback),
      stopButton ("Stop", getIconSet().stop)
{
    // Each button is paired with its command. Disconnect invokes the command that disconnects all
    // profiles, not just this one.
    const std::pair<juce::Button*, juce::CommandID> commands[] = {
        {&connectButton, CommandIds::bluetoothConnectProfile},
        {&disconnectButton, CommandIds::bluetoothDisconnectAllProfiles},
        {&startButton, CommandIds::bluetoothStartProfile},
        {&stopButton, CommandIds::bluetoothStopProfile}};

    for (auto [button, command] : commands)
    {
        // The command is captured by copy, since the structured binding would not outlive the
        // loop.
        button->onClick = [this, command = command]
        { invoke (command); };
        // Each button starts hidden; update() decides which ones show.
        addChildComponent (*button);
    }

    // Listeners belong to the tree handles, so the members themselves listen.
    for (auto* tree : getListenedTrees())
        tree->addListener (this);

    update();
}

BluetoothProfileRow::~BluetoothProfileRow()
{
    for (auto* tree : getListenedTrees())
        tree->removeListener (this);
}

void BluetoothProfileRow::resized()
{
    const auto height = getHeight();
    // 136 is 100 + 5 + 16 + 1 + 14, so the group is centred as a whole. At width 400: connect
    // spans 132 to 232, start 237 to 253 and stop 254 to 268, leaving 132 px on each side.
    const juce::Rectangle<int> place ((getWidth() - 136) / 2, 1, 100, height - 2);

    connectButton.setBounds (place);
    disconnectButton.setBounds (place);
    // The icons are centred vertically: with a 30 px row, start sits at y 7 and stop at y 8.
    startButton.setBounds (place.getRight() + 5, (height - 16) / 2, 16, 16);
    stopButton.setBounds (startButton.getRight() + 1, (height - 14) / 2, 14, 14);
}

//==============================================================================
bool BluetoothProfileRow::isProfileConnected (const juce::ValueTree& profileTree) const
{
    const auto state = getProfileState (profileTree);
    // An A2DP profile at state 2 counts as connected, as does an HFP at 1. An A2DP at 3 does not,
    // while an HFP at 3 does. A missing state (-1) is never connected.
    return isA2DP (profileTree) ? state == 1 || state == 2 : state > 0;
}

bool BluetoothProfileRow::isStreaming (int state) const
{
    // The type tested is this row's profile, not the one whose state is passed. An A2DP at 2 is
    // connected but not streaming, and an HFP at 2 is streaming.
    return isA2DP (profile) ? state == 1 : state > 1;
}

int BluetoothProfileRow::getProfileState (const juce::ValueTree& profileTree)
{
    const auto* state = profileTree.getPropertyPointer (getIdentifierTable().ProfileState);

    if (state == nullptr)
        return -1;

    // The 64-bit number is clamped into int range, so 5000000000 becomes 2147483647 instead of
    // wrapping.
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), readWholeNumber (*state));
}

//==============================================================================
void BluetoothProfileRow::update()
{
    const auto paired = readFlag (device[getIdentifierTable().Paired]);
    const auto state = getProfileState (profile);
    const auto deviceAddress = readAddress (device);

    // Connected alone is not enough. The profile's address must also equal the device's, or the
    // row shows connect.
    const auto thisDevice = isProfileConnected (profile) && readAddress (profile) == deviceAddress;
    const auto streaming = isStreaming (state);
    // Any other connected profile, of this device or another, blocks the row.
    const auto otherBusy = std::any_of (profiles.begin(), profiles.end(), [this] (const juce::ValueTree& other)
                                        { return other != profile && isProfileConnected (other); });
    // The search includes this row's own profile. A device whose address is all zero never counts
    // as blocked by another device.
    const auto otherDevice = !deviceAddress.isZero()
                             && std::any_of (profiles.begin(), profiles.end(), [&deviceAddress] (const juce::ValueTree& other)
                                             {
                                              const auto address = readAddress (other);
                                              return !address.isZero() && address != deviceAddress; });
    const auto free = !otherBusy && !otherDevice;

    // Connect and disconnect show only for a paired device, so an unpaired one shows neither.
    connectButton.setVisible (paired && !thisDevice);
    disconnectButton.setVisible (paired && thisDevice);
    connectButton.setEnabled (state != -1 && free);
    disconnectButton.setEnabled (state != -1 && free);

    // Start and stop appear exactly when disconnect does.
    startButton.setVisible (disconnectButton.isVisible());
    stopButton.setVisible (disconnectButton.isVisible());
    startButton.setEnabled (paired && thisDevice && !streaming && free);
    stopButton.setEnabled (paired && thisDevice && streaming && free);
}

void BluetoothProfileRow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    if (property == ids.Paired || property == ids.ProfileState || property == ids.BluetoothAddress)
        update();
}

void BluetoothProfileRow::invoke (juce::CommandID command)
{
    // The buttons are disabled before invoking, so a second click cannot start another command
    // before the trees change.
    for (auto* button : std::initializer_list<juce::Button*>{&connectButton, &disconnectButton, &startButton, &stopButton})
        button->setEnabled (false);

    // Unlike the device row, this leaves selectedOther as it is.
    commander.bluetoothModuleTree = selection.moduleTree;
    selection.selectedDevice = device;
    selection.selectedProfile = profile;
    commander.getCommandManager().invokeDirectly (command, false);
}

juce::Array<juce::ValueTree*> BluetoothProfileRow::getListenedTrees()
{
    // device and profile are always listened to. Entries of profiles equal to either are skipped,
    // so one tree is not listened to through two handles and update() does not run twice for one
    // change.
    juce::Array<juce::ValueTree*> trees{&device, &profile};

    for (auto& other : profiles)
        if (other != device && other != profile)
            trees.add (&other);

    return trees;
}
