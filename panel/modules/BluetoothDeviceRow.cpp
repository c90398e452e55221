/*
 * Shows one Bluetooth device as a pair or unpair button, chosen by the device tree's Paired flag
 * and redrawn when that flag changes. A click fills the shared selection, then invokes the
 * matching command.
 */
#include "BluetoothDeviceRow.h"

#include "core/CommandIds.h"
#include "core/Commander.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

BluetoothDeviceRow::BluetoothDeviceRow (BluetoothSelection& selectionToShare, const juce::ValueTree& deviceTree, Commander& commanderToUse)
    : selection (selectionToShare),
      device (deviceTree),
      commander (commanderToUse)
{
    // Both buttons start hidden. update() shows only the one that fits the Paired flag.
    for (auto* button : {&pairButton, &unpairButton})
    {
        button->addListener (this);
        addChildComponent (*button);
    }

    device.addListener (this);
    // Sets the first state before the row is shown, since only later changes of Paired reach the
    // listener.
    update();
}

BluetoothDeviceRow::~BluetoothDeviceRow()
{
    device.removeListener (this);
}

void BluetoothDeviceRow::resized()
{
    // With a 30 px row the buttons sit at y 3 and are 24 px tall.
    const juce::Rectangle<int> buttonArea (0, 3, 80, getHeight() - 6);
    pairButton.setBounds (buttonArea);
    unpairButton.setBounds (buttonArea);
}

void BluetoothDeviceRow::update()
{
    const auto paired = readFlag (device[getIdentifierTable().Paired]);

    pairButton.setVisible (!paired);
    pairButton.setEnabled (!paired);
    unpairButton.setVisible (paired);
    unpairButton.setEnabled (paired);
}

void BluetoothDeviceRow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == getIdentifierTable().Paired)
        update();
}

void BluetoothDeviceRow::buttonClicked (juce::Button* button)
{
    // The selection is filled before the synchronous invoke because the command reads it while it
    // runs. The profile and the page's other selection are cleared, so the command sees only this
    // device.
    commander.bluetoothModuleTree = selection.moduleTree;
    selection.selectedOther = {};
    selection.selectedDevice = device;
    selection.selectedProfile = {};

    const auto command = button == &pairButton ? CommandIds::bluetoothPair : CommandIds::bluetoothUnpair;
    commander.getCommandManager().invokeDirectly (command, false);
}
