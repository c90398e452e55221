#pragma once

#include "ModuleAPI.h"

namespace velto::api
{

//==============================================================================
/**
    The combination module (QVM-C): AUX lines, the 5 V and variable DC supplies,
    the current measurement range, the measured current and the over-current
    threshold, each a field of the module's registers 0 to 7.

    Every set is a read-modify-write of one register, made under the unit's register
    lock so that writers in other threads and processes never undo each other's
    fields; a failed request of any kind answers QVM_ERROR_INVALID_PARAMETER.
*/
class ComboModuleAPI : public ModuleAPI
{
public:
    ComboModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed);

    int getModuleIntParameter (int parameterId, int* value) override;
    int setModuleIntParameter (int parameterId, int value) override;
    int getModuleDoubleParameter (int parameterId, double* value) override;
    int setModuleDoubleParameter (int parameterId, double value) override;

    /** The size of one threshold or current count in amperes for a current range
        index (register 6 bits 12-15); 0 for a range without a step.
    */
    static double getCurrentStep (int rangeIndex) noexcept;

    /** The highest over-current threshold count the module takes. */
    static constexpr int maxThresholdCount = 4080;

private:
    bool readRegister (int index, juce::uint16& value);
    bool writeRegister (int index, juce::uint16 value);
};

} // namespace velto::api
