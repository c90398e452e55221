#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/**
    What a Bluetooth page has selected, shared by its rows: the module's tree and the
    device and profile a row's button last acted on. The Bluetooth commands read it
    when they run.

    The page owns it and keeps it alive as long as its rows. Message thread only.
*/
struct BluetoothSelection
{
    juce::ValueTree moduleTree;      ///< the Bluetooth module's tree
    juce::ValueTree selectedDevice;  ///< a BluetoothDevice tree, or invalid
    juce::ValueTree selectedProfile; ///< an A2DP or HFP tree, or invalid
    juce::ValueTree selectedOther;   ///< a third selection of the page's own; a device row's button clears it
};
