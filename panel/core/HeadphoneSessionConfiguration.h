#pragma once

#include "ModuleSessionConfiguration.h"

//==============================================================================
/**
    The configuration of a headphone module ("QVM-H", actual type code 9): which
    headphone output, left (1) or right (2), the module measures impedance on. The
    selection is the unit control "headphone monitor" (channel = the slot) and
    HeadphoneImpedanceSelect in the HeadphoneModule subtree.

    Every read and write is logged.
*/
class HeadphoneSessionConfiguration : public ModuleSessionConfiguration
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HeadphoneSessionConfiguration>;

    /** Makes the configuration with the default HeadphoneModule subtree. */
    HeadphoneSessionConfiguration (CoreContext& context, int slot, juce::Value* message);

    /** Attaches the subtree and reads the selection from the given unit; the result
        text goes into the message value, and a failed read leaves the subtree alone.
        quiet is not used.
    */
    void buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet) override;

    /** Applies HeadphoneImpedanceSelect of any subtree that carries it, limited to
        1..2; a subtree without it changes nothing and reports nothing, one whose value
        checkTree() refuses stores "Invalid file format" and changes nothing.
    */
    void applyTree (const juce::ValueTree& tree) override;

    /** HeadphoneImpedanceSelect, in any subtree that carries it, is a whole number that
        is not negative (0 is the left output, as a new session has it; above 2 the right).
    */
    juce::Result checkTree (const juce::ValueTree& tree) const override;

    /** A new HeadphoneModule subtree with HeadphoneImpedanceSelect 0. */
    juce::ValueTree getDefaultTree() const override;

    /** Compares the selections as sent, limited to 1..2 (0 is the left output too). */
    bool isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const override;

    /** The user's choice: stores the selection as given, then writes it, limited to
        1..2, to the selected unit and stores the result text (without a unit only the
        subtree changes), and tells the listeners that the user edited a setting.
    */
    void setImpedanceSelect (int selection);

    /** The selection in the subtree. */
    int getImpedanceSelect() const;

private:
    static juce::ValueTree createDefaultTree();
    void writeImpedanceSelect (int selection);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadphoneSessionConfiguration)
};
