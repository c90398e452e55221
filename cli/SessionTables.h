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

    /** How a value is checked and converted before it reaches the unit. */
    enum class ValueKind
    {
        flag,          /**< 0 or 1 (the control panel writes its booleans so) */
        bitsPerFrame,  /**< 64, 128, 256 */
        bitsPerWord,   /**< 32, or 24 with 256 bits per frame */
        shiftBits,     /**< 1 to 7 */
        fsyncWidth,    /**< 1 to bits per frame - 1 */
        fsyncPosition, /**< 0 to bits per frame - 1 */
        auxOutput,     /**< 0 to 255 */
        millivolts,    /**< 600 to 5000 */
        currentRange,  /**< 0 to 3 */
        threshold      /**< amperes, not above what the range can hold */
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
