#pragma once

#include "UnitPtr.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace velto::api
{

//==============================================================================
/**
    The module parameters of one module slot, addressed by parameter identifier.

    This base class stands for a module kind without parameters: every operation
    answers QVM_ERROR_NOT_SUPPORTED. Subclasses turn identifiers into fields of the
    module's registers. An object lives exactly as long as the library state that
    made it; it never writes the state's last-error text.
*/
class ModuleAPI
{
public:
    /** A module object of the given slot; changed points at the state's change flag. */
    ModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);
    virtual ~ModuleAPI();

    ModuleAPI (const ModuleAPI&) = delete;
    ModuleAPI& operator= (const ModuleAPI&) = delete;

    /** Reads an integer parameter; *value is never null here. */
    virtual int getModuleIntParameter (int parameterId, int* value);
    /** Sets an integer parameter. */
    virtual int setModuleIntParameter (int parameterId, int value);
    /** Reads a floating-point parameter; *value is never null here. */
    virtual int getModuleDoubleParameter (int parameterId, double* value);
    /** Sets a floating-point parameter. */
    virtual int setModuleDoubleParameter (int parameterId, double value);
    /** Reads a channel parameter of the module (no export uses it). */
    virtual int getChannelIntParameter (int channel, int parameterId, int* value);
    /** Sets a channel parameter of the module (no export uses it). */
    virtual int setChannelIntParameter (int channel, int parameterId, int value);

protected:
    /** Records a successful change for the state's announcement. */
    void markChanged() noexcept { *changed = true; }

    UnitPtr unit;
    juce::String* lastError;
    juce::uint8 slot;
    bool* changed;
};

//==============================================================================
/** An analog module (and the kinds treated like one): no module parameters, and
    channel parameters that know no identifier.
*/
class AnalogModuleAPI : public ModuleAPI
{
public:
    AnalogModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed, int moduleType);

    int getChannelIntParameter (int channel, int parameterId, int* value) override;
    int setChannelIntParameter (int channel, int parameterId, int value) override;

    /** The type code this object was made for. */
    int getModuleType() const noexcept { return moduleType; }

private:
    int moduleType;
};

//==============================================================================
/** The headphone module (QVM-H): which of its two outputs the impedance
    measurement is connected to, through the unit's "headphone monitor" control
    on the channel equal to the slot index.
*/
class HeadphoneModuleAPI : public AnalogModuleAPI
{
public:
    HeadphoneModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

    int getModuleIntParameter (int parameterId, int* value) override;
    int setModuleIntParameter (int parameterId, int value) override;
};

//==============================================================================
/** Makes the module object for a slot from its actual module type code (low 8
    bits). Returns null for a Bluetooth module, whose slot then has no object.
*/
std::unique_ptr<ModuleAPI> createModuleAPI (int typeCode, UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

/** Makes the object for a module kind without parameters. */
std::unique_ptr<ModuleAPI> createBaseModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

} // namespace velto::api
