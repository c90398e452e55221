#pragma once

#include "SessionTables.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace velto::cli
{

/** Turns a session tree (as velto::session::readFile() gives it) into the list of
    writes a load makes, checking every value first.

    A load writes nothing until the whole file has been read and every value it
    would apply has passed the same checks as the command line, so a file that is
    not a session file, is cut short or holds a value the unit cannot take changes
    nothing. What the checks need to know of the unit comes in through UnitFacts,
    so this class makes no VeltoAPI call of its own and runs without a unit.

    Which parts of a file are read: the inputs' gain and constant-current states,
    the TDM, combination and headphone module subtrees (by position under Modules)
    and the clock source. Everything else in a control panel session file (unit
    model, sample rate, ASIO, WASAPI, DC coupling, output modes, groups, user
    interface) is ignored.
*/
class SessionReader
{
public:
    /** The module kinds a session file configures. */
    enum class ModuleKind
    {
        tdm,
        combination,
        headphone
    };

    /** One write of a load, in the order the load makes them. */
    struct Step
    {
        enum class Kind
        {
            inputGain,       /**< channel, value as the mic command takes it (dB or factor) */
            constantCurrent, /**< channel, 0 or 1 */
            requireModule,   /**< slot must hold a module of moduleKind */
            moduleInt,       /**< slot, parameterId, intValue */
            moduleDouble,    /**< slot, parameterId, doubleValue */
            clockSource      /**< intValue 1 to 4 */
        };

        Kind kind;
        ModuleKind moduleKind = ModuleKind::tdm;
        int index = 0; /**< the input channel or the module slot index */
        int parameterId = 0;
        int intValue = 0;
        double doubleValue = 0.0;
        juce::Identifier key = {};
        int gainCode = 0;        /**< inputGain: the gain code the file stores */
        juce::String label = {}; /**< the input's name for the confirmation lines */
    };

    /** What the checks need to know of the connected unit. */
    struct UnitFacts
    {
        /** A stored gain code as the value the mic command takes, or -1 when the unit has no such gain. */
        std::function<int (int gainCode)> gainCodeToValue;

        /** Whether an input channel has a gain or a constant-current control; a file's value
            for a control the unit lacks is passed over unread. Unset: every channel has both.
        */
        std::function<bool (int channel)> hasGainControl, hasConstantCurrentControl;

        /** The current range of a combination module (-1 when the slot has none); asked only
            when a file sets a threshold without a range.
        */
        std::function<juce::Result (int slot, int& range)> readCurrentRange;

        /** The frame length of a TDM module (-1 when the slot has none); asked only when a
            file sets a value that depends on it without setting the frame length.
        */
        std::function<juce::Result (int slot, int& bitsPerFrame)> readBitsPerFrame;
    };

    /** Checks every value a load of the session would apply and lists the writes in
        order. On failure the text names the key and the refused value, and the list
        is left empty.
    */
    static juce::Result plan (const juce::ValueTree& session, const UnitFacts& facts, std::vector<Step>& steps);

    /** "SLOT<n>:MIC<m>": inputs counted four to a slot, as the mic command counts them. */
    static juce::String inputLabel (int channel);
};

} // namespace velto::cli
