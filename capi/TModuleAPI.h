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
*/
class TModuleAPI : public ModuleAPI
{
public:
    TModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

    /** Writes the cached registers back when a set changed them; failures are dropped. */
    ~TModuleAPI() override;

    int getModuleIntParameter (int parameterId, int* value) override;
    int setModuleIntParameter (int parameterId, int value) override;

private:
    bool load();
    juce::uint16& cachedWord (bool fsync) noexcept { return fsync ? fsyncRegister : controlRegister; }

    bool loaded = false;
    juce::uint16 controlRegister = 0;
    juce::uint16 fsyncRegister = 0;
    bool dirty = false;
};

} // namespace velto::api
