#include "SessionReader.h"

#include "Identifiers.h"

#include "capi/VeltoAPI.h"
#include "session/ModuleSettingChecks.h"
#include "session/ValueReaders.h"

#include <optional>

namespace velto::cli
{

namespace
{
    using Checks = velto::session::ModuleSettingChecks;
    using ValueKind = SessionTables::ValueKind;
    using Step = SessionReader::Step;

    //==============================================================================
    // Values arrive as attribute texts, read as the control panel reads them. Every
    // value a file sets here is a flag or a whole number that is never negative.

    std::optional<int> readWholeNumber (const juce::var& value)
    {
        return velto::session::readWholeNumber (value);
    }

    std::optional<int> readFlag (const juce::var& value)
    {
        const auto flag = velto::session::readFlag (value);
        return flag ? std::optional<int> (*flag ? 1 : 0) : std::nullopt;
    }

    juce::String quoted (const juce::var& value)
    {
        return "'" + value.toString() + "'";
    }

    //==============================================================================
    /** Builds the steps of one load, failing on the first value that may not reach the unit. */
    class Planner
    {
    public:
        explicit Planner (const SessionReader::UnitFacts& unitFacts) : facts (unitFacts) {}

        juce::Result planInputs (const juce::ValueTree& inputs);
        juce::Result planModule (const juce::ValueTree& module, int slot);
        juce::Result planClockSource (const juce::var& value);

        std::vector<Step> steps;

    private:
        juce::Result planTDM (const juce::ValueTree& module, int slot);
        juce::Result planCombination (const juce::ValueTree& module, int slot);
        juce::Result planHeadphone (const juce::ValueTree& module, int slot);

        juce::Result checkTDMValue (ValueKind kind, int value, const juce::var& text, int slot, std::optional<int>& bitsPerFrame);
        juce::Result checkComboValue (ValueKind kind, int value, int slot);
        juce::Result readUnitValue (const std::function<juce::Result (int, int&)>& reader, int slot, std::optional<int>& value);

        void addModuleStep (Step::Kind kind, SessionReader::ModuleKind module, int slot, int parameterId, const juce::Identifier& key, int intValue, double doubleValue = 0.0);

        static juce::Result badModuleValue (const juce::Identifier& key, int slot, const juce::String& reason)
        {
            return juce::Result::fail ("Invalid " + key.toString() + " of the module in slot " + juce::String (slot + 1) + ": " + reason);
        }

        const SessionReader::UnitFacts& facts;
        std::optional<int> fileRange;
    };

    juce::Result Planner::planInputs (const juce::ValueTree& inputs)
    {
        const auto& ids = getIdentifiers();

        for (int channel = 0; channel < inputs.getNumChildren(); ++channel)
        {
            const auto input = inputs.getChild (channel);

            if (!input.hasType (ids.Input))
                continue;

            const auto failure = [channel] (const juce::Identifier& key, const juce::var& value)
            {
                return juce::Result::fail ("Invalid " + key.toString() + " of input " + juce::String (channel + 1) + ": " + quoted (value));
            };

            const auto hasControl = [channel] (const std::function<bool (int)>& unitHasControl)
            { return unitHasControl == nullptr || unitHasControl (channel); };

            if (input.hasProperty (ids.MicGain) && hasControl (facts.hasGainControl))
            {
                const auto& text = input[ids.MicGain];
                const auto code = velto::session::readGainCode (text);
                const auto gain = code ? facts.gainCodeToValue (*code) : -1;

                if (gain < 0)
                    return failure (ids.MicGain, text);

                steps.push_back ({Step::Kind::inputGain, {}, channel, 0, gain, 0.0, ids.MicGain, *code, SessionReader::inputLabel (channel)});
            }

            if (input.hasProperty (ids.ConstantCurrent) && hasControl (facts.hasConstantCurrentControl))
            {
                const auto& text = input[ids.ConstantCurrent];
                const auto state = readFlag (text);

                if (!state)
                    return failure (ids.ConstantCurrent, text);

                steps.push_back ({Step::Kind::constantCurrent, {}, channel, 0, *state, 0.0, ids.ConstantCurrent, 0, SessionReader::inputLabel (channel)});
            }
        }

        return juce::Result::ok();
    }

    juce::Result Planner::planModule (const juce::ValueTree& module, int slot)
    {
        const auto& ids = getIdentifiers();

        if (module.hasType (ids.TDM))
            return planTDM (module, slot);

        if (module.hasType (ids.ComboModule))
            return planCombination (module, slot);

        if (module.hasType (ids.HeadphoneModule))
            return planHeadphone (module, slot);

        return juce::Result::ok(); // analog modules and the control panel's other kinds carry nothing to load
    }

    juce::Result Planner::planTDM (const juce::ValueTree& module, int slot)
    {
        const auto& ids = getIdentifiers();
        steps.push_back ({Step::Kind::requireModule, SessionReader::ModuleKind::tdm, slot});

        const auto control = module.getChildWithName (ids.ControlRegister);
        auto clockSink = 0;

        if (control.hasProperty (ids.CLOCK_SINK))
        {
            const auto flag = readFlag (control[ids.CLOCK_SINK]);

            if (!flag)
                return badModuleValue (ids.CLOCK_SINK, slot, quoted (control[ids.CLOCK_SINK]));

            clockSink = *flag;
        }

        // The frame length bounds other values, but it is applied late in the table order.
        std::optional<int> bitsPerFrame;

        if (control.hasProperty (ids.BitsPerFrame))
        {
            const auto& text = control[ids.BitsPerFrame];
            const auto number = readWholeNumber (text);

            if (!number)
                return badModuleValue (ids.BitsPerFrame, slot, quoted (text));

            if (auto checked = Checks::checkBitsPerFrame (*number, text.toString()); checked.failed())
                return badModuleValue (ids.BitsPerFrame, slot, checked.getErrorMessage());

            bitsPerFrame = *number;
        }

        for (const auto& row : SessionTables::getTDMRows())
        {
            const auto group = module.getChildWithName (row.group);

            if (!group.hasProperty (row.key))
                continue;

            if ((row.applyWhen == SessionTables::ApplyWhen::clockSinkOnly && clockSink == 0)
                || (row.applyWhen == SessionTables::ApplyWhen::clockSourceOnly && clockSink != 0))
                continue;

            const auto& text = group[row.key];
            const auto value = row.kind == ValueKind::flag ? readFlag (text) : readWholeNumber (text);

            if (!value)
                return badModuleValue (row.key, slot, quoted (text));

            if (auto checked = checkTDMValue (row.kind, *value, text, slot, bitsPerFrame); checked.failed())
                return badModuleValue (row.key, slot, checked.getErrorMessage());

            addModuleStep (Step::Kind::moduleInt, SessionReader::ModuleKind::tdm, slot, row.parameterId, row.key, *value);
        }

        return juce::Result::ok();
    }

    juce::Result Planner::checkTDMValue (ValueKind kind, int value, const juce::var& text, int slot, std::optional<int>& bitsPerFrame)
    {
        const auto needsFrameLength = kind == ValueKind::fsyncWidth || kind == ValueKind::fsyncPosition || (kind == ValueKind::bitsPerWord && value == 24);

        if (needsFrameLength && !bitsPerFrame)
            if (auto read = readUnitValue (facts.readBitsPerFrame, slot, bitsPerFrame); read.failed())
                return read;

        // An unknown frame length (no TDM module there) admits what the longest frame does;
        // such a load stops at the module check before this value is written.
        const auto frameLength = bitsPerFrame.value_or (-1) > 0 ? *bitsPerFrame : 256;

        switch (kind)
        {
            case ValueKind::bitsPerWord:
                return Checks::checkBitsPerWord (value, frameLength, text.toString());
            case ValueKind::shiftBits:
                return Checks::checkShiftBits (value, text.toString());
            case ValueKind::fsyncWidth:
                return Checks::checkFsyncWidth (value, frameLength);
            case ValueKind::fsyncPosition:
                return Checks::checkFsyncPosition (value, frameLength);
            case ValueKind::bitsPerFrame:
                return Checks::checkBitsPerFrame (value, text.toString());
            case ValueKind::flag:
            case ValueKind::auxOutput:
            case ValueKind::millivolts:
            case ValueKind::currentRange:
            case ValueKind::threshold:
            default:
                return juce::Result::ok();
        }
    }

    juce::Result Planner::planCombination (const juce::ValueTree& module, int slot)
    {
        steps.push_back ({Step::Kind::requireModule, SessionReader::ModuleKind::combination, slot});
        fileRange.reset();

        for (const auto& row : SessionTables::getComboRows())
        {
            if (!module.hasProperty (row.key))
                continue;

            const auto& text = module[row.key];

            if (row.isDouble)
            {
                const auto amperes = velto::session::readDecimal (text);

                if (!amperes)
                    return badModuleValue (row.key, slot, quoted (text));

                // The range row comes first, so a range in the file is known here.
                std::optional<int> range = fileRange;

                if (!range)
                    if (auto read = readUnitValue (facts.readCurrentRange, slot, range); read.failed())
                        return read;

                const auto limit = Checks::getThresholdLimitAmperes (range.value_or (-1) >= 0 ? *range : 3);

                if (auto checked = Checks::checkThreshold (*amperes, limit); checked.failed())
                    return badModuleValue (row.key, slot, checked.getErrorMessage());

                addModuleStep (Step::Kind::moduleDouble, SessionReader::ModuleKind::combination, slot, row.parameterId, row.key, 0, *amperes);
                continue;
            }

            const auto value = row.kind == ValueKind::flag ? readFlag (text) : readWholeNumber (text);

            if (!value)
                return badModuleValue (row.key, slot, quoted (text));

            if (auto checked = checkComboValue (row.kind, *value, slot); checked.failed())
                return badModuleValue (row.key, slot, checked.getErrorMessage());

            if (row.kind == ValueKind::currentRange)
                fileRange = *value;

            addModuleStep (Step::Kind::moduleInt, SessionReader::ModuleKind::combination, slot, row.parameterId, row.key, *value);
        }

        return juce::Result::ok();
    }

    juce::Result Planner::checkComboValue (ValueKind kind, int value, int)
    {
        switch (kind)
        {
            case ValueKind::auxOutput:
                return value >= 0 && value <= 255 ? juce::Result::ok() : juce::Result::fail ("Invalid value " + juce::String (value));

            case ValueKind::millivolts:
                return Checks::checkMillivolts (value);

            case ValueKind::currentRange:
                return value >= 0 && value < (int) Checks::currentRangeMaxima.size() ? juce::Result::ok() : juce::Result::fail ("Unknown current range");

            case ValueKind::flag:
            case ValueKind::bitsPerFrame:
            case ValueKind::bitsPerWord:
            case ValueKind::shiftBits:
            case ValueKind::fsyncWidth:
            case ValueKind::fsyncPosition:
            case ValueKind::threshold:
            default:
                return juce::Result::ok();
        }
    }

    juce::Result Planner::planHeadphone (const juce::ValueTree& module, int slot)
    {
        const auto& ids = getIdentifiers();
        steps.push_back ({Step::Kind::requireModule, SessionReader::ModuleKind::headphone, slot});

        if (!module.hasProperty (ids.HeadphoneImpedanceSelect))
            return juce::Result::ok();

        const auto& text = module[ids.HeadphoneImpedanceSelect];
        const auto value = readWholeNumber (text);

        if (!value)
            return badModuleValue (ids.HeadphoneImpedanceSelect, slot, quoted (text));

        // The control panel stores 0 in a new session and limits the value to 1..2 when it
        // applies it (0 meaning the left output); a file means the same here.
        addModuleStep (Step::Kind::moduleInt, SessionReader::ModuleKind::headphone, slot, QVMParameter::HeadphoneImpedanceSelect, ids.HeadphoneImpedanceSelect, juce::jlimit (1, 2, *value));
        return juce::Result::ok();
    }

    juce::Result Planner::planClockSource (const juce::var& value)
    {
        const auto code = readWholeNumber (value);

        if (!code || *code < 1 || *code > 4)
            return juce::Result::fail ("Invalid " + getIdentifiers().ClockSource.toString() + ": " + quoted (value));

        steps.push_back ({Step::Kind::clockSource, {}, 0, 0, *code});
        return juce::Result::ok();
    }

    juce::Result Planner::readUnitValue (const std::function<juce::Result (int, int&)>& reader, int slot, std::optional<int>& value)
    {
        int read = -1;

        if (reader)
            if (auto result = reader (slot, read); result.failed())
                return result;

        if (read >= 0)
            value = read;

        return juce::Result::ok();
    }

    void Planner::addModuleStep (Step::Kind kind, SessionReader::ModuleKind module, int slot, int parameterId, const juce::Identifier& key, int intValue, double doubleValue)
    {
        steps.push_back ({kind, module, slot, parameterId, intValue, doubleValue, key});
    }
} // namespace

//==============================================================================
juce::Result SessionReader::plan (const juce::ValueTree& session, const UnitFacts& facts, std::vector<Step>& steps)
{
    const auto& ids = getIdentifiers();
    Planner planner (facts);
    steps.clear();

    auto result = planner.planInputs (session.getChildWithName (ids.Inputs));
    const auto modules = session.getChildWithName (ids.Modules);

    for (int slot = 0; result.wasOk() && slot < modules.getNumChildren(); ++slot)
        result = planner.planModule (modules.getChild (slot), slot);

    if (result.wasOk() && session.hasProperty (ids.ClockSource))
        result = planner.planClockSource (session[ids.ClockSource]);

    if (result.wasOk())
        steps = std::move (planner.steps);

    return result;
}

juce::String SessionReader::inputLabel (int channel)
{
    return "SLOT" + juce::String (channel / 4 + 1) + ":MIC" + juce::String (channel % 4 + 1);
}

} // namespace velto::cli
