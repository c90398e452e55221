#pragma once

#include "ModuleAPI.h"

namespace velto::api
{

//==============================================================================
/**
    The TDM module (QVM-T): framing parameters held in module register 1 (control)
    and register 2 (FSYNC format).

    Both registers are read once, at the first get or set, and kept here. Sets change
    only these cached words; they reach the module when the object is destroyed with
    the library state, control register first, so the module sees one consistent
    framing instead of a series of half-changed ones.

    The write-back changes only the fields this object set: under the unit's register
    lock it reads both registers again and puts its own fields into what the module
    holds now, so a setting another process made meanwhile survives.
*/
class TModuleAPI : public ModuleAPI
{
public:
    TModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

    /** Writes the fields that sets changed back to the module; failures are dropped
        (VeltoCLI reads the values back to learn whether they arrived).
    */
    ~TModuleAPI() override;

    int getModuleIntParameter (int parameterId, int* value) override;
    int setModuleIntParameter (int parameterId, int value) override;

private:
    bool load();
    void writeBack();
    juce::uint16& cachedWord (bool fsync) noexcept { return fsync ? fsyncRegister : controlRegister; }
    juce::uint16& setBits (bool fsync) noexcept { return fsync ? fsyncSetBits : controlSetBits; }

    bool loaded = false;
    juce::uint16 controlRegister = 0;
    juce::uint16 fsyncRegister = 0;
    juce::uint16 controlSetBits = 0; /**< the fields of the control register that a set changed */
    juce::uint16 fsyncSetBits = 0;   /**< the same for the FSYNC register */
};

} // namespace velto::api
