#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/*
    The frame and word lengths of a TDM module subtree, as the TDM configuration, the
    TDM page and the timing diagram all count them.
*/

/** BitsPerFrame of the subtree's ControlRegister child when it is 64, 128 or 256;
    anything else (another number, a value of another kind, a missing key or child)
    counts as 256.
*/
int getTDMBitsPerFrame (const juce::ValueTree& tdmTree);

/** BitsPerWord of the subtree's ControlRegister child when it is 24; anything else
    counts as 32.
*/
int getTDMBitsPerWord (const juce::ValueTree& tdmTree);
