#pragma once

#include "SessionTables.h"

#include "session/SessionFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace velto::cli
{

/** Turns a session tree (as velto::session::readFile() gives it) into the list of
    writes a load makes, checking the whole file first.

    A load writes nothing until the whole file has been read and checked against the
    unit: the modules its subtrees need must be in their slots, and every value it
    would apply must pass velto::session::SessionFileCheck, the check the control panel
    makes of the same file. So a file that is not a session file, is cut short, is for
    other modules or holds a value the unit cannot take changes nothing. What the check
    needs to know of the unit comes in through UnitFacts, so this class makes no
    VeltoAPI call of its own and runs without a unit.

    Which parts of a file are applied: the inputs' gain and constant-current states,
    the TDM, combination and headphone module subtrees (by position under Modules)
    and the clock source. Everything else in a control panel session file (unit
    model, sample rate, ASIO, WASAPI, DC coupling, output modes, groups, user
    interface) is not applied, though its values are checked as the control panel
    checks them, so that both programs take or refuse a file alike.
*/
class SessionReader
{
public:
    /** The module kinds, as the unit description names them. */
    using ModuleKind = velto::session::UnitDescription::ModuleKind;

    /** One write of a load, in the order the load makes them. */
    struct Step
    {
        enum class Kind
        {
            inputGain,       /**< channel, value as the mic command takes it (dB or factor) */
            constantCurrent, /**< channel, 0 or 1 */
            moduleInt,       /**< slot, parameterId, intValue */
            moduleDouble,    /**< slot, parameterId, doubleValue */
            clockSource      /**< intValue, a clock source the unit offers */
        };

        Kind kind;
        ModuleKind moduleKind = ModuleKind::none;
        int index = 0; /**< the input channel or the module slot index */
        int parameterId = 0;
        int intValue = 0;
        double doubleValue = 0.0;
        juce::Identifier key = {};
        int gainCode = 0;        /**< inputGain: the gain code the file stores */
        juce::String label = {}; /**< the input's name for the confirmation lines */
    };

    /** What the check and the plan need to know of the connected unit. */
    struct UnitFacts
    {
        /** What the unit offers: its clock sources, inputs with their controls and gain
            codes, and the module kind in each slot; and the readers of the module values
            a file may leave open.
        */
        velto::session::UnitDescription unit;

        /** A stored gain code as the value the mic command takes, or -1 when the unit has no such gain. */
        std::function<int (int gainCode)> gainCodeToValue;
    };

    /** What a refused plan is about. */
    enum class Refusal
    {
        none,
        missingModule, /**< "This QVM does not have a T module in slot 2" */
        value,         /**< the check's text naming the value */
        unitRead       /**< a value of the unit could not be read; the read's text */
    };

    /** Checks the whole session against the unit and lists the writes in order. On
        failure the text says why (refusal, when given, what kind of reason it is), and
        the list is left empty.
    */
    static juce::Result plan (const juce::ValueTree& session, const UnitFacts& facts, std::vector<Step>& steps, Refusal* refusal = nullptr);

    /** "SLOT<n>:MIC<m>": inputs counted four to a slot, as the mic command counts them. */
    static juce::String inputLabel (int channel);
};

} // namespace velto::cli
