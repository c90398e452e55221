#pragma once

#include "BluetoothSelection.h"

#include "ui/SVGButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Commander;

//==============================================================================
/**
    The row of one audio profile (A2DP or HFP) of one Bluetooth device: connect or
    disconnect, and start and stop streaming.

    The buttons follow the device's Paired flag, the profile's ProfileState and the
    addresses the profiles are connected to, across all profiles of the module: a
    profile connected to this device shows disconnect, start and stop, otherwise
    connect shows; nothing is enabled while another profile is connected or a profile
    is connected to another device, and connect and disconnect also not while the
    profile has no state (-1).

    A click disables the four buttons, selects the row's device and profile in the
    page's selection, hands the module's tree to the Commander and invokes its
    Bluetooth command synchronously: "Bluetooth Connect Profile", "Bluetooth
    Disconnect All Profiles", "Bluetooth Start Profile" or "Bluetooth Stop Profile".
    The buttons come back with the next change of the trees.

    The selection and the Commander must outlive the row. Message thread only.
*/
class BluetoothProfileRow : public juce::Component,
                            private juce::ValueTree::Listener
{
public:
    /** A row for one profile tree of a device; allProfiles holds every profile tree of
        the module, this one among them.
    */
    BluetoothProfileRow (BluetoothSelection& selection,
                         const juce::ValueTree& device,
                         const juce::ValueTree& profile,
                         const juce::Array<juce::ValueTree>& allProfiles,
                         Commander& commander);

    /** Stops listening to the trees. */
    ~BluetoothProfileRow() override;

    /** Connect and disconnect share one place, 100 px wide, centred together with start
        (16 x 16) and stop (14 x 14) to their right.
    */
    void resized() override;

    //==============================================================================
    /** Whether a profile is connected, by the rule of its own type: A2DP at state 1
        or 2, HFP (and any other) above 0.
    */
    virtual bool isProfileConnected (const juce::ValueTree& profileTree) const;

    /** Whether this row's profile streams at a state: A2DP at 1, HFP above 1. */
    virtual bool isStreaming (int state) const;

    //==============================================================================
    /** Sets the buttons' visibility and enabling from the trees. The constructor calls
        it with this class's rules; a subclass with rules of its own calls it again.
    */
    void update();

    /** A profile tree's ProfileState; -1 when it has none. */
    static int getProfileState (const juce::ValueTree& profileTree);

    juce::Button& getConnectButton() noexcept { return connectButton; }
    juce::Button& getDisconnectButton() noexcept { return disconnectButton; }
    juce::Button& getStartButton() noexcept { return startButton; }
    juce::Button& getStopButton() noexcept { return stopButton; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void invoke (juce::CommandID command);
    juce::Array<juce::ValueTree*> getListenedTrees();

    BluetoothSelection& selection;
    juce::ValueTree device, profile;
    juce::Array<juce::ValueTree> profiles;
    Commander& commander;
    juce::TextButton connectButton{"Connect"}, disconnectButton{"Disconnect"};
    SVGButton startButton, stopButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BluetoothProfileRow)
};
