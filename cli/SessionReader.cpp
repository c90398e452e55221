/*
 * Builds a load plan from a session tree in three passes. requireModules() checks that each
 * configured module subtree matches the kind in its slot. SessionFileCheck::check() then vets
 * every value, and only after that a Planner walks Inputs, Modules and the root's ClockSource to
 * append Steps. The Planner borrows the caller's UnitFacts by reference, and its steps are moved
 * out only when every pass succeeded. The value readers fall back to 0 when a text yields no
 * value.
 */
#include "SessionReader.h"

#include "Identifiers.h"

#include "capi/VeltoAPI.h"
#include "session/ValueReaders.h"

#include <optional>

namespace velto::cli
{

namespace
{
    using ValueKind = SessionTables::ValueKind;
    using Step = SessionReader::Step;
    using ModuleKind = SessionReader::ModuleKind;
    using Refusal = SessionReader::Refusal;

    //==============================================================================
    // Values arrive as attribute texts, read as the control panel reads them; the check
    // has passed every value read here.

    int readWholeNumber (const juce::var& value)
    {
        // A text that yields no whole number becomes 0.
        return velto::session::readWholeNumber (value).value_or (0);
    }

    int readFlag (const juce::var& value)
    {
        // A true reading becomes 1; anything else, including no reading, becomes 0.
        return velto::session::readFlag (value).value_or (false) ? 1 : 0;
    }

    /** The module kind a subtree configures; none for the kinds a load passes over. */
    ModuleKind kindOfSubtree (const juce::ValueTree& module)
    {
        const auto& ids = getIdentifiers();

        if (module.hasType (ids.TDM))
            return ModuleKind::tdm;

        if (module.hasType (ids.ComboModule))
            return ModuleKind::combination;

        if (module.hasType (ids.HeadphoneModule))
            return ModuleKind::headphone;

        return ModuleKind::none; // analog modules and the control panel's other kinds carry nothing to load
    }

    juce::String moduleLetter (ModuleKind kind)
    {
        // Gives the article with the letter for the refusal text, e.g. "an H module in slot 1";
        // kinds that apply nothing get an empty text.
        switch (kind)
        {
            case ModuleKind::tdm:
                return "a T";
            case ModuleKind::combination:
                return "a C";
            case ModuleKind::headphone:
                return "an H";
            case ModuleKind::none:
            case ModuleKind::ztqAnalog:
            default:
                return {};
        }
    }

    /** Every module subtree the load applies needs its kind of module in its slot. */
    juce::Result requireModules (const juce::ValueTree& modules, const velto::session::UnitDescription& unit)
    {
        for (int slot = 0; slot < modules.getNumChildren(); ++slot)
        {
            const auto kind = kindOfSubtree (modules.getChild (slot));

            // A subtree passes when it applies nothing or when the unit reports the same kind in
            // that slot; a slot beyond the unit's list fails. Example: a TDM subtree as child 1
            // while unit.modules[1] is combination gives "This QVM does not have a T module in
            // slot 2".
            if (kind == ModuleKind::none || (slot < (int) unit.modules.size() && unit.modules[(size_t) slot] == kind))
                continue;

            return juce::Result::fail ("This QVM does not have " + moduleLetter (kind) + " module in slot " + juce::String (slot + 1));
        }

        return juce::Result::ok();
    }

    //==============================================================================
    /** Lists the writes of one load from a checked session. */
    class Planner
    {
    public:
        explicit Planner (const SessionReader::UnitFacts& unitFacts) : facts (unitFacts) {}

        juce::Result planInputs (const juce::ValueTree& inputs);
        void planModule (const juce::ValueTree& module, int slot);
        void planClockSource (const juce::var& value);

        std::vector<Step> steps;

    private:
        void planTDM (const juce::ValueTree& module, int slot);
        void planCombination (const juce::ValueTree& module, int slot);
        void planHeadphone (const juce::ValueTree& module, int slot);

        void addModuleStep (Step::Kind kind, ModuleKind module, int slot, int parameterId, const juce::Identifier& key, int intValue, double doubleValue = 0.0);

        // Held by reference, so the Planner must not outlive the UnitFacts given to plan().
        const SessionReader::UnitFacts& facts;
    };

    juce::Result Planner::planInputs (const juce::ValueTree& inputs)
    {
        const auto& ids = getIdentifiers();
        // Only channels both sides have are planned: a file with 16 inputs on a unit with 8 plans
        // channels 0 to 7 and passes over the rest.
        const auto count = juce::jmin ((int) facts.unit.inputs.size(), inputs.getNumChildren());

        for (int channel = 0; channel < count; ++channel)
        {
            const auto input = inputs.getChild (channel);
            const auto& controls = facts.unit.inputs[(size_t) channel];

            // A child of another type is skipped but keeps its position, so later inputs still map
            // to their own channel.
            if (!input.hasType (ids.Input))
                continue;

            // A stored gain is planned only when the unit's input has a gain control; otherwise it
            // is passed over without a message.
            if (input.hasProperty (ids.MicGain) && controls.hasGainControl)
            {
                const auto& text = input[ids.MicGain];
                const auto code = velto::session::readGainCode (text);
                // A text that is not a gain code and a missing converter both give -1, which the
                // next check turns into a failure.
                const auto gain = code && facts.gainCodeToValue ? facts.gainCodeToValue (*code) : -1;

                // A code the input takes but the mic command has no value for.
                if (gain < 0)
                    return juce::Result::fail ("Invalid " + ids.MicGain.toString() + " of input " + juce::String (channel + 1) + ": '" + text.toString() + "'");

                // intValue holds the value for the mic command and gainCode the stored code, which
                // applyGain compares with the unit's current reading.
                steps.push_back ({Step::Kind::inputGain, {}, channel, 0, gain, 0.0, ids.MicGain, *code, SessionReader::inputLabel (channel)});
            }

            if (input.hasProperty (ids.ConstantCurrent) && controls.hasConstantCurrentControl)
                steps.push_back ({Step::Kind::constantCurrent, {}, channel, 0, readFlag (input[ids.ConstantCurrent]), 0.0, ids.ConstantCurrent, 0, SessionReader::inputLabel (channel)});
        }

        return juce::Result::ok();
    }

    void Planner::planModule (const juce::ValueTree& module, int slot)
    {
        switch (kindOfSubtree (module))
        {
            case ModuleKind::tdm:
                return planTDM (module, slot);
            case ModuleKind::combination:
                return planCombination (module, slot);
            case ModuleKind::headphone:
                return planHeadphone (module, slot);
            case ModuleKind::none:
            case ModuleKind::ztqAnalog:
            default:
                return;
        }
    }

    void Planner::planTDM (const juce::ValueTree& module, int slot)
    {
        const auto& ids = getIdentifiers();
        // Read from the file, not the unit; it decides which row of each paired setting below is
        // applied.
        const auto clockSink = readFlag (module.getChildWithName (ids.ControlRegister)[ids.CLOCK_SINK]);

        for (const auto& row : SessionTables::getTDMRows())
        {
            const auto group = module.getChildWithName (row.group);

            // Rows without a stored key are skipped, so the module keeps its current setting for
            // them.
            if (!group.hasProperty (row.key))
                continue;

            // Example: with CLOCK_SINK 1, OutputShiftEnabled, OutputShiftBits and InputPhaseDelay
            // are applied and their twins skipped; with 0 it is the reverse.
            if ((row.applyWhen == SessionTables::ApplyWhen::clockSinkOnly && clockSink == 0)
                || (row.applyWhen == SessionTables::ApplyWhen::clockSourceOnly && clockSink != 0))
                continue;

            const auto& text = group[row.key];
            addModuleStep (Step::Kind::moduleInt, ModuleKind::tdm, slot, row.parameterId, row.key, row.kind == ValueKind::flag ? readFlag (text) : readWholeNumber (text));
        }
    }

    void Planner::planCombination (const juce::ValueTree& module, int slot)
    {
        for (const auto& row : SessionTables::getComboRows())
        {
            if (!module.hasProperty (row.key))
                continue;

            const auto& text = module[row.key];

            // Double rows are read as decimals whatever their ValueKind; a text with no decimal
            // gives 0.0.
            if (row.isDouble)
                addModuleStep (Step::Kind::moduleDouble, ModuleKind::combination, slot, row.parameterId, row.key, 0, velto::session::readDecimal (text).value_or (0.0));
            else
                addModuleStep (Step::Kind::moduleInt, ModuleKind::combination, slot, row.parameterId, row.key, row.kind == ValueKind::flag ? readFlag (text) : readWholeNumber (text));
        }
    }

    void Planner::planHeadphone (const juce::ValueTree& module, int slot)
    {
        const auto& ids = getIdentifiers();

        if (!module.hasProperty (ids.HeadphoneImpedanceSelect))
            return;

        // The control panel stores 0 in a new session and limits the value to 1..2 when it
        // applies it (0 meaning the left output); a file means the same here.
        const auto selection = juce::jlimit (1, 2, readWholeNumber (module[ids.HeadphoneImpedanceSelect]));
        // Example: a stored 0 is applied as 1, and a stored 5 as 2.
        addModuleStep (Step::Kind::moduleInt, ModuleKind::headphone, slot, QVMParameter::HeadphoneImpedanceSelect, ids.HeadphoneImpedanceSelect, selection);
    }

    void Planner::planClockSource (const juce::var& value)
    {
        // The clock step carries no module kind, slot or key; on load its value goes to
        // DeviceVerb::setClock.
        steps.push_back ({Step::Kind::clockSource, {}, 0, 0, readWholeNumber (value)});
    }

    void Planner::addModuleStep (Step::Kind kind, ModuleKind module, int slot, int parameterId, const juce::Identifier& key, int intValue, double doubleValue)
    {
        // Module steps get no gain code or label; the key names the setting in the confirmation
        // and failure texts.
        steps.push_back ({kind, module, slot, parameterId, intValue, doubleValue, key});
    }

    Refusal refusalOf (velto::session::SessionFileCheck::Problem problem)
    {
        // Every check problem other than a failed unit read is reported as a bad value.
        return problem == velto::session::SessionFileCheck::Problem::unitRead ? Refusal::unitRead : Refusal::value;
    }
} // namespace

//==============================================================================
juce::Result SessionReader::plan (const juce::ValueTree& session, const UnitFacts& facts, std::vector<Step>& steps, Refusal* refusal)
{
    const auto& ids = getIdentifiers();
    // Cleared first so that any refusal below leaves the list empty.
    steps.clear();

    // Records the kind of refusal when the caller asked for it, then passes the Result through.
    const auto refuse = [refusal] (Refusal kind, const juce::Result& result)
    {
        if (refusal != nullptr)
            *refusal = kind;

        return result;
    };

    const auto modules = session.getChildWithName (ids.Modules);

    // Modules are checked before values, so a file for another module layout is refused by slot
    // rather than by value.
    if (auto present = requireModules (modules, facts.unit); present.failed())
        return refuse (Refusal::missingModule, present);

    auto problem = velto::session::SessionFileCheck::Problem::none;

    if (auto checked = velto::session::SessionFileCheck::check (session, facts.unit, &problem); checked.failed())
        return refuse (refusalOf (problem), checked);

    Planner planner (facts);

    if (auto inputs = planner.planInputs (session.getChildWithName (ids.Inputs)); inputs.failed())
        return refuse (Refusal::value, inputs);

    // Planned by child position, so child n is applied to slot n.
    for (int slot = 0; slot < modules.getNumChildren(); ++slot)
        planner.planModule (modules.getChild (slot), slot);

    if (session.hasProperty (ids.ClockSource))
        planner.planClockSource (session[ids.ClockSource]);

    // Steps come out in the order inputs, modules by slot, then clock source.
    steps = std::move (planner.steps);
    // Success also resets the caller's refusal to none.
    return refuse (Refusal::none, juce::Result::ok());
}

juce::String SessionReader::inputLabel (int channel)
{
    // Example: channel 5 gives 5/4+1 = 2 and 5%4+1 = 2, so "SLOT2:MIC2".
    return "SLOT" + juce::String (channel / 4 + 1) + ":MIC" + juce::String (channel % 4 + 1);
}

} // namespace velto::cli
