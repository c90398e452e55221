/*
 * Maps the combination module's integer and double parameters onto fields of its registers 0 to 7,
 * using the unit's register accessors. A table gives each plain field its register, shift, mask
 * and whether it may be set. The serial number split over registers 1 and 2, the restart of the
 * current measurement and the two ampere values are handled in code beside the table. Reads fetch
 * one or two registers and extract bits. Sets pass updateModuleRegister a lambda that rewrites one
 * field of the word it is handed, and record the change only after the unit accepted it.
 */
#include "ComboModuleAPI.h"

#include "capi/VeltoAPI.h"

#include <cmath>

namespace velto::api
{

namespace
{
    /** One integer parameter: a field of one register, and whether it may be set. */
    struct ComboField
    {
        int parameterId;
        int registerIndex;
        int shift;
        // The mask is applied after shifting down, so it covers only the field's width:
        // DC_CURRENT_RANGE reads bits 12 to 15 as a value from 0 to 15.
        int mask;
        bool settable;
    };

    using namespace QVMParameter;

    // COMBO_REGISTERS_1_2 spans two registers and CURRENT_REGISTER_FLAG is set by
    // clearing its whole register: both are handled apart from this table.
    constexpr ComboField comboFields[] = {
        {COMBO_REGISTER_0, 0, 0, 0xFFFF, false},
        {AUX_OUTPUT, 3, 8, 0x00FF, true},
        {AUX_INPUT, 3, 0, 0x00FF, false},
        {DC5V_POWER_ENABLED, 4, 15, 0x0001, true},
        {VARIABLE_DC_POWER_ENABLED, 4, 14, 0x0001, true},
        {TARGET_MILLIVOLTS, 4, 0, 0x1FFF, true},
        {COMBO_REGISTER_5, 5, 0, 0x1FFF, false},
        {DC_CURRENT_RANGE, 6, 12, 0x000F, true},
        {CURRENT_REGISTER_FLAG, 7, 0, 0x8000, false},
    };

    // A linear scan that gives null for any identifier missing from the table, including
    // COMBO_REGISTERS_1_2, which callers test for before the lookup.
    const ComboField* findField (int parameterId) noexcept
    {
        for (const auto& field : comboFields)
            if (field.parameterId == parameterId)
                return &field;

        return nullptr;
    }

    constexpr int serialHighRegister = 1, serialLowRegister = 2;
    constexpr int thresholdRegister = 6, currentRegister = 7;
    constexpr int countMask = 0x0FFF;
    constexpr int minTargetMillivolts = 600, maxTargetMillivolts = 5000;

    // The top four bits of register 6 select the current range, so a threshold word of 0x2064
    // gives range 2.
    int rangeOf (juce::uint16 thresholdWord) noexcept { return thresholdWord >> 12; }
} // namespace

ComboModuleAPI::ComboModuleAPI (UnitPtr unitToUse, juce::String* lastErrorText, juce::uint8 slotIndex, bool* changedFlag)
    : ModuleAPI (std::move (unitToUse), lastErrorText, slotIndex, changedFlag)
{
}

double ComboModuleAPI::getCurrentStep (int rangeIndex) noexcept
{
    switch (rangeIndex)
    {
        case 0:
            return 6.25e-8;
        case 1:
            return 3.125e-7;
        case 2:
            return 6.25e-5;
        case 3:
            return 3.125e-4;
        // Ranges 4 to 15 fit the four range bits but get 0, so a read in them answers 0.0 A and a
        // threshold set in them fails.
        default:
            return 0.0;
    }
}

// Both accessors reduce the unit's Result to a bool, so its error text is not kept as the last
// error.
bool ComboModuleAPI::readRegister (int index, juce::uint16& value)
{
    return unit->getModuleRegister (slot, index, value).wasOk();
}

bool ComboModuleAPI::writeRegister (int index, juce::uint16 value)
{
    return unit->setModuleRegister (slot, index, value).wasOk();
}

//==============================================================================
int ComboModuleAPI::getModuleIntParameter (int parameterId, int* value)
{
    *value = 0;

    // Register 1 is the high word: high 0x0001 and low 0x0002 give 65538.
    if (parameterId == QVMParameter::COMBO_REGISTERS_1_2)
    {
        juce::uint16 high = 0, low = 0;

        if (!readRegister (serialHighRegister, high) || !readRegister (serialLowRegister, low))
            return QVM_ERROR_INVALID_PARAMETER;

        *value = static_cast<int> ((static_cast<juce::uint32> (high) << 16) | low);
        return 0;
    }

    const auto* field = findField (parameterId);

    if (field == nullptr)
        return QVM_ERROR_INVALID_PARAMETER;

    // CURRENT_REGISTER_FLAG has shift 0 and mask 0x8000, so it reads as 0 or 32768 rather than 0
    // or 1.
    juce::uint16 word = 0;

    if (!readRegister (field->registerIndex, word))
        return QVM_ERROR_INVALID_PARAMETER;

    *value = (word >> field->shift) & field->mask;
    return 0;
}

int ComboModuleAPI::setModuleIntParameter (int parameterId, int value)
{
    if (parameterId == QVMParameter::CURRENT_REGISTER_FLAG)
    {
        // Clearing the whole register restarts the current measurement, whatever the value.
        if (!writeRegister (currentRegister, 0))
            return QVM_ERROR_INVALID_PARAMETER;

        markChanged();
        return 0;
    }

    const auto* field = findField (parameterId);

    if (field == nullptr || !field->settable)
        return QVM_ERROR_INVALID_PARAMETER;

    // Clamping before masking keeps the value inside the 13-bit field: 7000 becomes 5000 and 100
    // becomes 600.
    if (parameterId == QVMParameter::TARGET_MILLIVOLTS)
        value = juce::jlimit (minTargetMillivolts, maxTargetMillivolts, value);

    const int fieldMask = field->mask << field->shift;
    const auto changeField = [&] (juce::uint16& word)
    {
        // Only the field's bits are replaced: for DC_CURRENT_RANGE fieldMask is 0xF000, so value 2
        // writes 0x2000 and keeps bits 0 to 11, the threshold count.
        word = static_cast<juce::uint16> (((value & field->mask) << field->shift) | (word & ~fieldMask));
        return juce::Result::ok();
    };

    if (unit->updateModuleRegister (slot, field->registerIndex, changeField).failed())
        return QVM_ERROR_INVALID_PARAMETER;

    markChanged();
    return 0;
}

//==============================================================================
int ComboModuleAPI::getModuleDoubleParameter (int parameterId, double* value)
{
    *value = 0.0;

    if (parameterId != QVMParameter::DC_CURRENT_AMPERES && parameterId != QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES)
        return QVM_ERROR_INVALID_PARAMETER;

    juce::uint16 threshold = 0;

    if (!readRegister (thresholdRegister, threshold))
        return QVM_ERROR_INVALID_PARAMETER;

    // Both values are counts scaled by the range read from register 6: range 2 and a count of 100
    // give 100 × 6.25e-5 = 0.00625 A.
    const double step = getCurrentStep (rangeOf (threshold));

    if (parameterId == QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES)
    {
        *value = (threshold & countMask) * step;
        return 0;
    }

    juce::uint16 current = 0;

    if (!readRegister (currentRegister, current))
        return QVM_ERROR_INVALID_PARAMETER;

    *value = (current & countMask) * step;
    return 0;
}

int ComboModuleAPI::setModuleDoubleParameter (int parameterId, double value)
{
    if (parameterId != QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES)
        return QVM_ERROR_INVALID_PARAMETER;

    // A negative or non-finite threshold has no count; refuse it before touching the unit.
    if (!std::isfinite (value) || value < 0.0)
        return QVM_ERROR_INVALID_PARAMETER;

    // The count depends on the range in the same register, so both are read and
    // written in one step.
    const auto changeThreshold = [value] (juce::uint16& word)
    {
        const double step = getCurrentStep (rangeOf (word));

        // A range without a step cannot express any threshold: writing the cap would arm a
        // threshold the caller never asked for.
        if (step <= 0.0)
            return juce::Result::fail ("No threshold in current range " + juce::String (rangeOf (word)));

        // The count is truncated and capped: 0.01 A in range 1 gives 32000 steps, capped to 4080,
        // and the range bits under 0xF000 are kept.
        const auto count = static_cast<int> (juce::jmin (value / step, static_cast<double> (maxThresholdCount)));
        word = static_cast<juce::uint16> ((count & countMask) | (word & 0xF000));
        return juce::Result::ok();
    };

    if (unit->updateModuleRegister (slot, thresholdRegister, changeThreshold).failed())
        return QVM_ERROR_INVALID_PARAMETER;

    markChanged();
    return 0;
}

} // namespace velto::api
