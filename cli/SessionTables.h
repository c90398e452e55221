#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velto::cli
{

/** The module keys of a session file and the VeltoAPI module parameters behind them.

    Saving reads the rows in table order and loading applies them in the same order,
    so on a combination module the range is set before the threshold and the voltage
    before the supply is switched on.
*/
struct SessionTables
{
    /** When a TDM row is applied on load, by the clock mode stored in the file. */
    enum class ApplyWhen
    {
        clockSinkOnly = 0,
        clockSourceOnly = 1,
        always = 2
    };

    /** How a stored value is read before it reaches the unit (the whole file has been
        checked by then, with velto::session::SessionFileCheck).
    */
    enum class ValueKind
    {
        flag,  /**< 0 or 1 (the control panel writes its booleans as "1" and "0") */
        number /**< a whole number, or amperes for the threshold */
    };

    struct TDMRow
    {
        juce::Identifier key;
        int parameterId;
        juce::Identifier group;
        ApplyWhen applyWhen;
        ValueKind kind;
    };

    struct ComboRow
    {
        juce::Identifier key;
        int parameterId;
        bool isDouble;
        ValueKind kind;
    };

    /** The 13 TDM rows, CLOCK_SINK first and the FSYNC rows last. */
    static const std::vector<TDMRow>& getTDMRows();

    /** The 6 combination rows. */
    static const std::vector<ComboRow>& getComboRows();
};

} // namespace velto::cli
