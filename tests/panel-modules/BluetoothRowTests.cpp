// The Bluetooth page's pieces without a page: the device and profile rows' buttons
// follow the trees and hand their selection to the Commander's Bluetooth commands,
// and the log view shows the AT traffic in two colours.
#include "helpers/PanelIds.h"
#include "panel/modules/BluetoothDeviceRow.h"
#include "panel/modules/BluetoothLogPropertyComponent.h"
#include "panel/modules/BluetoothProfileRow.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

using velto::test::pumpUntil;
using velto::test::TestController;

namespace
{

// A Bluetooth module's tree with one radio, its two profiles and one known device.
struct ModuleTrees
{
    // The constructor nests the trees as module, then BluetoothRadio, then Profiles (holding A2DP
    // and HFP) and BluetoothDevices (holding the device). The device's address is written with
    // colons, while thisAddress uses dashes; the profile cases still expect the two to match.
    ModuleTrees()
    {
        auto radio = module.getOrCreateChildWithName (ids.BluetoothRadio, nullptr);
        auto profiles = radio.getOrCreateChildWithName (ids.Profiles, nullptr);
        profiles.appendChild (a2dp, nullptr);
        profiles.appendChild (hfp, nullptr);
        radio.getOrCreateChildWithName (ids.BluetoothDevices, nullptr).appendChild (device, nullptr);
        device.setProperty (ids.BluetoothAddress, "00:11:22:33:44:55", nullptr);
        // The selection carries the module tree, and the rows hand it on. The device row test
        // expects the Commander's bluetoothModuleTree to equal this module after a click.
        selection.moduleTree = module;
    }

    // Every profile row gets both profiles in A2DP, HFP order. The cases below show that a row
    // also takes account of the other profile's state and address.
    juce::Array<juce::ValueTree> getProfiles() const { return {a2dp, hfp}; }

    // Rows are built from these members. ValueTree copies share one underlying tree, so what a
    // test sets on them later reaches the rows.
    juce::ValueTree module{ids.Module}, a2dp{ids.A2DP}, hfp{ids.HFP}, device{ids.BluetoothDevice};
    BluetoothSelection selection;
};

// Records each command the rows invoke, with what the Commander and the selection held then.
struct CommandRecorder : juce::ApplicationCommandManagerListener
{
    // Holds a copy of what each command saw when it was invoked, so later changes to the selection
    // do not alter the record.
    struct Invocation
    {
        juce::CommandID command;
        juce::ValueTree commanderTree, device, profile, other;
    };

    CommandRecorder (Commander& commanderToWatch, BluetoothSelection& selectionToWatch)
        : commander (commanderToWatch), selection (selectionToWatch)
    {
        // Registered for the recorder's whole lifetime and removed in the destructor. Each test
        // therefore declares the recorder after the controller that owns the Commander, so the
        // recorder is destroyed first.
        commander.getCommandManager().addListener (this);
    }

    ~CommandRecorder() override { commander.getCommandManager().removeListener (this); }

    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        // Reads the selection and the Commander's module tree at invocation time. This shows what
        // the row set before invoking the command.
        invocations.push_back ({info.commandID, commander.bluetoothModuleTree, selection.selectedDevice, selection.selectedProfile, selection.selectedOther});
    }

    void applicationCommandListChanged() override {}

    /** Clicks a button as a user would (the click arrives as a message) and waits for the command. */
    bool click (juce::Button& button)
    {
        // Counting beforehand lets click() wait for one new invocation even when earlier
        // invocations are already recorded.
        const auto before = invocations.size();
        button.triggerClick();
        // pumpUntil returns false if no invocation arrives within 2000 ms, and the ASSERT_TRUE
        // around each click then stops the test.
        return pumpUntil ([&]
                          { return invocations.size() > before; },
                          2000);
    }

    Commander& commander;
    BluetoothSelection& selection;
    std::vector<Invocation> invocations;
};

// The shown buttons in order; a disabled one in brackets: "Disconnect Start (Stop)".
juce::String describeButtons (std::initializer_list<juce::Button*> buttons)
{
    // A hidden button is left out entirely. So "" means every button is hidden, as the "not
    // paired" cases expect.
    juce::StringArray shown;

    for (auto* button : buttons)
        if (button->isVisible())
            shown.add (button->isEnabled() ? button->getName() : "(" + button->getName() + ")");

    return shown.joinIntoString (" ");
}

juce::String describe (BluetoothProfileRow& row)
{
    return describeButtons ({&row.getConnectButton(), &row.getDisconnectButton(), &row.getStartButton(), &row.getStopButton()});
}

juce::String describe (BluetoothDeviceRow& row)
{
    return describeButtons ({&row.getPairButton(), &row.getUnpairButton()});
}

// -2 stands for a profile with no ProfileState at all, which the "no state" case uses. An empty
// address leaves any address already set, so later calls with "" keep the earlier address.
void setProfile (juce::ValueTree profile, int state, const char* address)
{
    if (state == -2)
        profile.removeProperty (ids.ProfileState, nullptr);
    else
        profile.setProperty (ids.ProfileState, state, nullptr);

    if (*address != 0)
        profile.setProperty (ids.BluetoothAddress, address, nullptr);
}

// The dash form of the device's address. otherAddress is a different device, used by the cases
// that must disable Connect.
const char* const thisAddress = "00-11-22-33-44-55";
const char* const otherAddress = "aa-bb-cc-dd-ee-ff";
} // namespace

//==============================================================================
TEST (BluetoothRows, DeviceRowShowsTheButtonThatFitsPaired)
{
    TestController controller;
    ModuleTrees trees;
    BluetoothDeviceRow row (trees.selection, trees.device, controller->getCommander());
    // A device with no Paired property yet counts as unpaired.
    EXPECT_EQ (describe (row), "Pair");

    trees.device.setProperty (ids.Paired, true, nullptr);
    EXPECT_EQ (describe (row), "Unpair");

    trees.device.setProperty (ids.Paired, false, nullptr);
    EXPECT_EQ (describe (row), "Pair");

    // In a 26-high row the 20-high button sits at y 3, since (26 - 20) / 2 = 3. Pair and Unpair
    // share one place because only one of them is shown.
    row.setSize (300, 26);
    EXPECT_EQ (row.getPairButton().getBounds(), juce::Rectangle<int> (0, 3, 80, 20));
    EXPECT_EQ (row.getUnpairButton().getBounds(), row.getPairButton().getBounds());
}

TEST (BluetoothRows, DeviceRowButtonsSelectTheDeviceAndInvokePairAndUnpair)
{
    TestController controller;
    ModuleTrees trees;
    auto& commander = controller->getCommander();
    BluetoothDeviceRow row (trees.selection, trees.device, commander);
    CommandRecorder recorder (commander, trees.selection);

    // Profile and other are filled before each click so the checks below can show that a device
    // row click clears them.
    trees.selection.selectedProfile = trees.a2dp;
    trees.selection.selectedOther = trees.hfp;
    ASSERT_TRUE (recorder.click (row.getPairButton()));

    trees.device.setProperty (ids.Paired, true, nullptr);
    trees.selection.selectedProfile = trees.a2dp;
    ASSERT_TRUE (recorder.click (row.getUnpairButton()));

    ASSERT_EQ (recorder.invocations.size(), 2u);
    EXPECT_EQ (recorder.invocations[0].command, CommandIds::bluetoothPair);
    EXPECT_EQ (recorder.invocations[1].command, CommandIds::bluetoothUnpair);

    // Both buttons must leave the same selection: the device set, profile and other cleared, and
    // the Commander pointed at the module.
    for (const auto& invocation : recorder.invocations)
    {
        EXPECT_EQ (invocation.commanderTree, trees.module);
        EXPECT_EQ (invocation.device, trees.device);
        EXPECT_FALSE (invocation.profile.isValid());
        EXPECT_FALSE (invocation.other.isValid());
    }
}

TEST (BluetoothRows, ProfileRowButtonsFollowTheProfiles)
{
    struct Case
    {
        const char* name;
        // The row is built for one profile, and the other one becomes the "other" profile.
        bool a2dp; // the row's profile: A2DP, else HFP
        bool paired;
        int state;           // -2: no ProfileState at all
        const char* address; // the row's profile's
        int otherState;
        const char* otherAddress;
        const char* deviceAddress;
        const char* expected;
    };

    // The cases encode the state numbers per profile. For A2DP, 2 is connected, 1 streaming and 3
    // not connected. For HFP, 1 is connected and 2 or 6 streaming. An other profile at 1 or 3
    // counts as busy and disables Connect. An empty device address ignores addresses on the
    // profiles.
    const Case cases[] = {
        {"idle", true, true, 0, "", 0, "", "00:11:22:33:44:55", "Connect"},
        {"state -1", true, true, -1, "", 0, "", "00:11:22:33:44:55", "(Connect)"},
        {"no state", true, true, -2, "", 0, "", "00:11:22:33:44:55", "(Connect)"},
        {"not paired", true, false, 0, "", 0, "", "00:11:22:33:44:55", ""},
        {"A2DP connected", true, true, 2, thisAddress, 0, "", "00:11:22:33:44:55", "Disconnect Start (Stop)"},
        {"A2DP streaming", true, true, 1, thisAddress, 0, "", "00:11:22:33:44:55", "Disconnect (Start) Stop"},
        {"A2DP state 3 is not connected", true, true, 3, thisAddress, 0, "", "00:11:22:33:44:55", "Connect"},
        {"HFP connected", false, true, 1, thisAddress, 0, "", "00:11:22:33:44:55", "Disconnect Start (Stop)"},
        {"HFP streaming", false, true, 2, thisAddress, 0, "", "00:11:22:33:44:55", "Disconnect (Start) Stop"},
        {"HFP streaming at 6", false, true, 6, thisAddress, 0, "", "00:11:22:33:44:55", "Disconnect (Start) Stop"},
        {"HFP connected, not paired", false, false, 1, thisAddress, 0, "", "00:11:22:33:44:55", ""},
        {"another profile busy", true, true, 0, "", 1, "", "00:11:22:33:44:55", "(Connect)"},
        {"HFP busy by its own rule", true, true, 0, "", 3, "", "00:11:22:33:44:55", "(Connect)"},
        {"another profile busy, this one connected", true, true, 2, thisAddress, 2, thisAddress, "00:11:22:33:44:55", "(Disconnect) (Start) (Stop)"},
        {"another device's address", true, true, 0, "", 0, otherAddress, "00:11:22:33:44:55", "(Connect)"},
        {"connected to another device", true, true, 2, otherAddress, 0, "", "00:11:22:33:44:55", "(Connect)"},
        {"a device without address", true, true, 0, "", 0, otherAddress, "", "Connect"},
        {"the same device in any form", true, true, 2, "00:11:22:33:44:55", 0, "001122334455", "0011-2233-4455", "Disconnect Start (Stop)"},
    };

    TestController controller;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModuleTrees trees;
        auto profile = c.a2dp ? trees.a2dp : trees.hfp;
        auto other = c.a2dp ? trees.hfp : trees.a2dp;
        trees.device.setProperty (ids.Paired, c.paired, nullptr);
        trees.device.setProperty (ids.BluetoothAddress, c.deviceAddress, nullptr);
        setProfile (profile, c.state, c.address);
        setProfile (other, c.otherState, c.otherAddress);

        // This row is built on the final state, so it checks the row's initial reading of the
        // trees.
        BluetoothProfileRow row (trees.selection, trees.device, profile, trees.getProfiles(), controller->getCommander());
        EXPECT_EQ (describe (row), c.expected);

        // The same state reached by changes after the row was made.
        BluetoothProfileRow laterRow (trees.selection, trees.device, profile, trees.getProfiles(), controller->getCommander());
        // Flipping Paired and putting both profiles at 5 before restoring them checks that the row
        // follows tree changes, not only its constructor. The "" addresses keep those set at the
        // top of the loop.
        trees.device.setProperty (ids.Paired, !c.paired, nullptr);
        setProfile (other, 5, "");
        setProfile (profile, 5, "");
        trees.device.setProperty (ids.Paired, c.paired, nullptr);
        setProfile (other, c.otherState, "");
        setProfile (profile, c.state, "");
        EXPECT_EQ (describe (laterRow), c.expected);
    }
}

TEST (BluetoothRows, ProfileRowButtonsSelectDeviceAndProfileAndInvokeTheirCommands)
{
    TestController controller;
    ModuleTrees trees;
    auto& commander = controller->getCommander();
    // The device is paired and HFP idle, so each step's A2DP state alone decides which button is
    // enabled.
    trees.device.setProperty (ids.Paired, true, nullptr);
    trees.hfp.setProperty (ids.ProfileState, 0, nullptr);
    BluetoothProfileRow row (trees.selection, trees.device, trees.a2dp, trees.getProfiles(), commander);
    CommandRecorder recorder (commander, trees.selection);

    struct Step
    {
        int state;
        juce::Button& button;
        juce::CommandID command;
    };

    // The states follow the A2DP numbering: 0 enables Connect, 2 (connected) enables Disconnect
    // and Start, and 1 (streaming) enables Stop. Disconnect invokes the disconnect-all command,
    // not a per-profile one.
    const Step steps[] = {
        {0, row.getConnectButton(), CommandIds::bluetoothConnectProfile},
        {2, row.getDisconnectButton(), CommandIds::bluetoothDisconnectAllProfiles},
        {2, row.getStartButton(), CommandIds::bluetoothStartProfile},
        {1, row.getStopButton(), CommandIds::bluetoothStopProfile},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.button.getName());
        // Device, profile and the Commander's tree are emptied before each click, so the checks
        // show that the click itself filled them.
        trees.selection = {trees.module, {}, {}, trees.hfp};
        commander.bluetoothModuleTree = {};
        setProfile (trees.a2dp, step.state, thisAddress);
        row.update();
        ASSERT_TRUE (step.button.isEnabled());

        ASSERT_TRUE (recorder.click (step.button));
        const auto& invocation = recorder.invocations.back();
        EXPECT_EQ (invocation.command, step.command);
        EXPECT_EQ (invocation.commanderTree, trees.module);
        EXPECT_EQ (invocation.device, trees.device);
        EXPECT_EQ (invocation.profile, trees.a2dp);
        EXPECT_EQ (invocation.other, trees.hfp); // only the device rows clear it
        // After a click all four buttons stay disabled until the trees change again.
        EXPECT_FALSE (row.getConnectButton().isEnabled() || row.getDisconnectButton().isEnabled() || row.getStartButton().isEnabled() || row.getStopButton().isEnabled());
    }
}

TEST (BluetoothRows, ProfileRowLayout)
{
    TestController controller;
    ModuleTrees trees;
    trees.device.setProperty (ids.Paired, true, nullptr);
    BluetoothProfileRow row (trees.selection, trees.device, trees.a2dp, trees.getProfiles(), controller->getCommander());
    // In a 24-high row each button is centred. Disconnect is 22 high at y 1, Start 16 high at y 4
    // ((24 - 16) / 2), and Stop 14 high at y 5.
    row.setSize (300, 24);

    EXPECT_EQ (row.getDisconnectButton().getBounds(), juce::Rectangle<int> (82, 1, 100, 22));
    EXPECT_EQ (row.getConnectButton().getBounds(), row.getDisconnectButton().getBounds());
    EXPECT_EQ (row.getStartButton().getBounds(), juce::Rectangle<int> (187, 4, 16, 16));
    EXPECT_EQ (row.getStopButton().getBounds(), juce::Rectangle<int> (204, 5, 14, 14));
}

//==============================================================================
TEST (BluetoothLog, SentLinesOrangeReceivedLinesCyanEachOnItsOwnLine)
{
    ATChannel::Ptr channel (new ATChannel());
    auto log = std::make_unique<BluetoothLogPropertyComponent> (channel);
    log->setSize (240, 90);
    // The editor fills the whole component.
    EXPECT_EQ (log->getEditor().getBounds(), log->getLocalBounds());

    channel->lineSent (1, 0, "ATI4");
    channel->lineReceived (1, 0, "00:11:22:33:44:55");
    channel->lineSent (1, 0, "AT+BTN?");
    // Each sent or received line ends with its own newline, in arrival order.
    EXPECT_EQ (log->getEditor().getText(), "ATI4\n00:11:22:33:44:55\nAT+BTN?\n");

    // The colours of the text rows from top to bottom, one entry per run of rows.
    const auto image = log->createComponentSnapshot (log->getLocalBounds());
    juce::StringArray runs;

    // For each pixel row, records whether any orange or cyan pixel appears. Consecutive rows of
    // one colour then collapse into a single run. On an empty array, runs[runs.size() - 1] is an
    // empty string in JUCE, so the first colour is always added.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool orange = false, cyan = false;

        // The rightmost 20 pixels are skipped so that the scroll bar is not counted.
        for (int x = 0; x < image.getWidth() - 20; ++x) // not the scroll bar
        {
            const auto pixel = image.getPixelAt (x, y);
            orange = orange || (pixel.getRed() > 200 && pixel.getGreen() > 100 && pixel.getGreen() < 200 && pixel.getBlue() < 80);
            cyan = cyan || (pixel.getRed() < 80 && pixel.getGreen() > 200 && pixel.getBlue() > 200);
        }

        const juce::String colour = orange && cyan ? "both" : orange ? "orange"
                                                          : cyan     ? "cyan"
                                                                     : "";
        if (colour.isNotEmpty() && runs[runs.size() - 1] != colour)
            runs.add (colour);
    }

    // Two sent lines around one received line give orange, cyan and orange. A row reading "both"
    // would break the sequence.
    EXPECT_EQ (runs.joinIntoString (" "), "orange cyan orange");
    velto::test::writeSnapshot (*log, "bluetooth/log.png");

    // Destroying the component must clear both channel callbacks and release its reference,
    // leaving only the test's own reference, a count of 1.
    log.reset();
    EXPECT_FALSE (channel->onLineSent);
    EXPECT_FALSE (channel->onLineReceived);
    channel->lineReceived (1, 0, "OK"); // nobody listens any more
    EXPECT_EQ (channel->getReferenceCount(), 1);
}

TEST (BluetoothRows, Picture)
{
    TestController controller;
    ModuleTrees trees;
    auto& commander = controller->getCommander();
    juce::ValueTree unpaired (ids.BluetoothDevice);
    trees.device.setProperty (ids.Paired, true, nullptr);
    setProfile (trees.a2dp, 2, thisAddress);
    setProfile (trees.hfp, 0, "");

    // The unpaired device tree has no Paired property, so pairRow shows Pair while unpairRow shows
    // Unpair.
    BluetoothDeviceRow pairRow (trees.selection, unpaired, commander), unpairRow (trees.selection, trees.device, commander);
    BluetoothProfileRow a2dpRow (trees.selection, trees.device, trees.a2dp, trees.getProfiles(), commander);
    juce::ValueTree otherDevice (ids.BluetoothDevice);
    otherDevice.setProperty (ids.Paired, true, nullptr);
    // The HFP row's device has no address, unlike the trees' device.
    BluetoothProfileRow hfpRow (trees.selection, otherDevice, trees.hfp, trees.getProfiles(), commander);

    juce::Component page;
    page.setSize (300, 4 * 26);
    int y = 0;
    // Stacks the four rows 26 pixels apart on a 104-high page.
    for (juce::Component* row : std::initializer_list<juce::Component*>{&pairRow, &unpairRow, &a2dpRow, &hfpRow})
    {
        page.addAndMakeVisible (*row);
        row->setBounds (0, y, page.getWidth(), 26);
        y += 26;
    }

    EXPECT_TRUE (velto::test::writeSnapshot (page, "bluetooth/rows.png").existsAsFile());
}
