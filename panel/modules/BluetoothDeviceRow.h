#pragma once

#include "BluetoothSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Commander;

//==============================================================================
/**
    The row of one known Bluetooth device: a pair button while the device is not
    paired, an unpair button while it is, both in one place.

    A click selects the row's device in the page's selection, hands the module's tree
    to the Commander and invokes its "Bluetooth Pair" or "Bluetooth Unpair" command
    synchronously. The row follows the device tree's Paired property.

    The selection and the Commander must outlive the row. Message thread only.
*/
class BluetoothDeviceRow : public juce::Component,
                           private juce::ValueTree::Listener,
                           private juce::Button::Listener
{
public:
    /** A row for a BluetoothDevice tree. */
    BluetoothDeviceRow (BluetoothSelection& selection, const juce::ValueTree& device, Commander& commander);

    /** Stops listening to the device tree. */
    ~BluetoothDeviceRow() override;

    /** The pair button: 80 px wide, 6 px less than the row's height, centred vertically
        at the left; the unpair button takes the same bounds.
    */
    void resized() override;

    /** Shows and enables the button that fits the device's Paired property. */
    void update();

    /** The device tree of the row. */
    const juce::ValueTree& getDevice() const noexcept { return device; }

    juce::Button& getPairButton() noexcept { return pairButton; }
    juce::Button& getUnpairButton() noexcept { return unpairButton; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void buttonClicked (juce::Button* button) override;

    BluetoothSelection& selection;
    juce::ValueTree device;
    Commander& commander;
    juce::TextButton pairButton{"Pair"}, unpairButton{"Unpair"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BluetoothDeviceRow)
};
