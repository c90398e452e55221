#pragma once

#include "ModuleSessionConfiguration.h"

//==============================================================================
/**
    The configuration of the ZTQ analog module (actual type code 14) of a ZTQ unit:
    the AUX output lines, kept as a mask and as AUX_OUTPUT in the ZTQAnalogModule
    subtree, and the last reading of the AUX input lines. Both are unit controls of
    the ZTQ unit, "ZTQ AUX out" and "ZTQ AUX in".

    Until the first build from the unit the subtree says 255 while the mask is 0.
*/
class ZTQAnalogSessionConfiguration : public ModuleSessionConfiguration
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZTQAnalogSessionConfiguration>;

    /** Makes the configuration with the default ZTQAnalogModule subtree, mask and inputs 0. */
    ZTQAnalogSessionConfiguration (CoreContext& context, int slot, juce::Value* message);

    /** Attaches the subtree, reads the inputs on the selected unit and the outputs on
        the given unit, and stores the mask (the old one when the read failed) as
        AUX_OUTPUT. quiet is not used.
    */
    void buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet) override;

    /** Takes over the properties of a ZTQAnalogModule subtree, adopts its AUX_OUTPUT as
        the mask and writes the mask to the selected unit, storing the result text in
        the message value; when the write fails, the mask and the subtree return to
        what the unit holds. A subtree of another kind, or one checkTree() refuses,
        stores "Invalid file format" and changes nothing.
    */
    void applyTree (const juce::ValueTree& tree) override;

    /** AUX_OUTPUT is a whole number of 0 to 255. */
    juce::Result checkTree (const juce::ValueTree& tree) const override;

    /** A new ZTQAnalogModule subtree with AUX_OUTPUT 255. */
    juce::ValueTree getDefaultTree() const override;

    /** Sets or clears one output line in the mask and AUX_OUTPUT, then writes the mask
        to the selected unit and stores the result text. When the write fails, the mask
        and AUX_OUTPUT return to what the unit holds. Then tells the listeners that the
        user edited a setting.
    */
    void setAuxOutBit (int bit, bool on);

    /** A line of the output mask. */
    bool getAuxOutBit (int bit) const;

    /** A line of the last input reading. */
    bool getAuxInBit (int bit) const;

    /** Reads the input lines from the selected unit; a failure keeps the last reading
        and is not reported.
    */
    void readAuxIn();

    /** The output mask as last read or set. */
    int getAuxOutMask() const noexcept { return auxOutMask; }

private:
    static juce::ValueTree createDefaultTree();
    void storeMask();
    void writeMask (int mask);

    int auxInBits = 0;
    int auxOutMask = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZTQAnalogSessionConfiguration)
};
