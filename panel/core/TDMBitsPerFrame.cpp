/*
 * Reads the frame and word lengths from the ControlRegister child of a TDM subtree. Any stored
 * value outside the lengths the module takes falls back to 256 or 32.
 */
#include "TDMBitsPerFrame.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

namespace
{
juce::int64 readControlRegisterKey (const juce::ValueTree& tdmTree, const juce::Identifier& key)
{
    const auto controlRegister = tdmTree.getChildWithName (getIdentifierTable().ControlRegister);
    return readWholeNumber (controlRegister.getProperty (key));
}
} // namespace

int getTDMBitsPerFrame (const juce::ValueTree& tdmTree)
{
    const auto bits = readControlRegisterKey (tdmTree, getIdentifierTable().BitsPerFrame);
    return bits == 64 || bits == 128 || bits == 256 ? (int) bits : 256;
}

int getTDMBitsPerWord (const juce::ValueTree& tdmTree)
{
    return readControlRegisterKey (tdmTree, getIdentifierTable().BitsPerWord) == 24 ? 24 : 32;
}
