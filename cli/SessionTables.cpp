/*
 * Holds the two fixed tables that both the save reads and the load plan walk, each built once and
 * kept for the program's run. Each row ties a session key to a VeltoAPI module parameter. TDM rows
 * also name their register group and the clock mode that applies them. Combination rows say
 * whether the value goes through the double calls.
 */
#include "SessionTables.h"

#include "Identifiers.h"

#include "capi/VeltoAPI.h"

namespace velto::cli
{

const std::vector<SessionTables::TDMRow>& SessionTables::getTDMRows()
{
    // The lambda runs only on the first call; C++ makes this initialisation happen once even
    // across threads, and later calls return the same vector.
    static const std::vector<TDMRow> rows = []
    {
        // CLOCK_SINK leads the list, so a load writes the clock mode before the shift and
        // phase-delay rows chosen by it.
        const auto& ids = getIdentifiers();
        const auto& control = ids.ControlRegister;
        const auto& fsync = ids.FsyncFormatRegister;

        // The module has one shift and one phase-delay setting whose meaning follows the
        // clock mode, so each is stored under two keys and only one of them is applied.
        return std::vector<TDMRow>{
            {ids.CLOCK_SINK, QVMParameter::CLOCK_SINK, control, ApplyWhen::always, ValueKind::flag},
            {ids.OutputShiftEnabled, QVMParameter::ShiftEnabled, control, ApplyWhen::clockSinkOnly, ValueKind::flag},
            {ids.InputShiftEnabled, QVMParameter::ShiftEnabled, control, ApplyWhen::clockSourceOnly, ValueKind::flag},
            {ids.OutputShiftBits, QVMParameter::ShiftBits, control, ApplyWhen::clockSinkOnly, ValueKind::number},
            {ids.InputShiftBits, QVMParameter::ShiftBits, control, ApplyWhen::clockSourceOnly, ValueKind::number},
            {ids.OutputPhaseDelay, QVMParameter::PhaseDelay, control, ApplyWhen::clockSourceOnly, ValueKind::flag},
            {ids.InputPhaseDelay, QVMParameter::PhaseDelay, control, ApplyWhen::clockSinkOnly, ValueKind::flag},
            {ids.SCLK_POL, QVMParameter::SCLK_POL, control, ApplyWhen::always, ValueKind::flag},
            {ids.BitsPerWord, QVMParameter::BitsPerWord, control, ApplyWhen::always, ValueKind::number},
            {ids.LogicLevelToggle, QVMParameter::LogicLevelToggle, control, ApplyWhen::always, ValueKind::flag},
            {ids.BitsPerFrame, QVMParameter::BitsPerFrame, control, ApplyWhen::always, ValueKind::number},
            {ids.WIDTH, QVMParameter::WIDTH, fsync, ApplyWhen::always, ValueKind::number},
            {ids.POSITION, QVMParameter::POSITION, fsync, ApplyWhen::always, ValueKind::number},
        };
    }();

    return rows;
}

const std::vector<SessionTables::ComboRow>& SessionTables::getComboRows()
{
    // Only OVER_CURRENT_THRESHOLD_AMPERES uses the double calls; the other five rows go through
    // the int parameter calls.
    static const std::vector<ComboRow> rows = []
    {
        const auto& ids = getIdentifiers();

        return std::vector<ComboRow>{
            {ids.AUX_OUTPUT, QVMParameter::AUX_OUTPUT, false, ValueKind::number},
            {ids.DC5V_POWER_ENABLED, QVMParameter::DC5V_POWER_ENABLED, false, ValueKind::flag},
            {ids.DC_CURRENT_RANGE, QVMParameter::DC_CURRENT_RANGE, false, ValueKind::number},
            {ids.OVER_CURRENT_THRESHOLD_AMPERES, QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES, true, ValueKind::number},
            {ids.TARGET_MILLIVOLTS, QVMParameter::TARGET_MILLIVOLTS, false, ValueKind::number},
            {ids.VARIABLE_DC_POWER_ENABLED, QVMParameter::VARIABLE_DC_POWER_ENABLED, false, ValueKind::flag},
        };
    }();

    return rows;
}

} // namespace velto::cli
