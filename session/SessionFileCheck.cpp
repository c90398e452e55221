/*
 * Checks a parsed session tree against a UnitDescription before any of it is applied, and returns
 * the first value the unit cannot take. SessionFileCheck::check runs four passes in a fixed order
 * (root values, inputs, modules, ZTQ settings) and stops at the first failure. A Refusals object
 * is shared by all passes and records the Problem kind in the caller's slot. Each module slot gets
 * its own ModuleCheck, which first checks that values read as the right kind, then applies the
 * ModuleSettingChecks rules. It asks the description's readers for a module value only when a file
 * value is bounded by one the subtree leaves out.
 */
#include "SessionFileCheck.h"

#include "ModuleSettingChecks.h"
#include "ValueReaders.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velto::session
{

namespace
{
    using Checks = ModuleSettingChecks;
    using Problem = SessionFileCheck::Problem;
    using ModuleKind = UnitDescription::ModuleKind;

    /** The keys of a session file that a load applies, spelled as the file format has them. */
    struct Keys
    {
        // Each Identifier is built once, inside the static Keys in keys(), so the checks compare
        // against prebuilt identifiers instead of constructing them on every lookup.
        juce::Identifier ASIOBufferSize{"ASIOBufferSize"}, ASIOSafeMode{"ASIOSafeMode"}, WASAPIEnabled{"WASAPIEnabled"}, ClockSource{"ClockSource"};
        juce::Identifier Inputs{"Inputs"}, MicGain{"MicGain"}, ConstantCurrent{"ConstantCurrent"}, DCCoupling{"DCCoupling"};
        juce::Identifier Modules{"Modules"};
        juce::Identifier TDM{"TDM"}, ControlRegister{"ControlRegister"}, FsyncFormatRegister{"FsyncFormatRegister"};
        juce::Identifier CLOCK_SINK{"CLOCK_SINK"}, OutputShiftEnabled{"OutputShiftEnabled"}, InputShiftEnabled{"InputShiftEnabled"};
        juce::Identifier OutputShiftBits{"OutputShiftBits"}, InputShiftBits{"InputShiftBits"}, OutputPhaseDelay{"OutputPhaseDelay"};
        juce::Identifier InputPhaseDelay{"InputPhaseDelay"}, SCLK_POL{"SCLK_POL"}, BitsPerFrame{"BitsPerFrame"}, BitsPerWord{"BitsPerWord"};
        juce::Identifier DebugOutput{"DebugOutput"}, LogicLevelToggle{"LogicLevelToggle"}, WIDTH{"WIDTH"}, POSITION{"POSITION"};
        juce::Identifier ComboModule{"ComboModule"}, AUX_OUTPUT{"AUX_OUTPUT"}, VARIABLE_DC_POWER_ENABLED{"VARIABLE_DC_POWER_ENABLED"};
        juce::Identifier TARGET_MILLIVOLTS{"TARGET_MILLIVOLTS"}, DC5V_POWER_ENABLED{"DC5V_POWER_ENABLED"}, DC_CURRENT_RANGE{"DC_CURRENT_RANGE"};
        juce::Identifier OVER_CURRENT_THRESHOLD_AMPERES{"OVER_CURRENT_THRESHOLD_AMPERES"}, OverCurrentDetected{"OverCurrentDetected"};
        juce::Identifier HeadphoneImpedanceSelect{"HeadphoneImpedanceSelect"}, ZTQAnalogModule{"ZTQAnalogModule"};
        juce::Identifier VeltoZTQ{"VeltoZTQ"}, DigitalIOMode{"DigitalIOMode"}, WordClockTerminated{"WordClockTerminated"}, ImpedanceMode{"ImpedanceMode"};
    };

    const Keys& keys()
    {
        // A function-local static is built on first use, which also avoids any
        // order-of-initialisation issue with other statics.
        static const Keys k;
        return k;
    }

    /** How a value is read before its rule applies. */
    enum class Kind
    {
        flag,
        wholeNumber,
        decimal
    };

    using KeyKinds = std::vector<std::pair<juce::Identifier, Kind>>;

    // A value reads as a kind when the matching ValueReaders function returns a value; any kind
    // that is not flag or wholeNumber falls through to the decimal reader.
    bool readsAs (const juce::var& value, Kind kind)
    {
        switch (kind)
        {
            case Kind::flag:
                return readFlag (value).has_value();
            case Kind::wholeNumber:
                return readWholeNumber (value).has_value();
            case Kind::decimal:
            default:
                return readDecimal (value).has_value();
        }
    }

    juce::String quoted (const juce::var& value)
    {
        return "'" + value.toString() + "'";
    }

    //==============================================================================
    /** Collects the first refusal and what it is about. */
    class Refusals
    {
    public:
        // The constructor resets the caller's Problem to none, so a check that passes leaves none
        // behind rather than a stale kind.
        explicit Refusals (Problem* problemToSet) : problem (problemToSet) { setProblem (Problem::none); }

        // Every refusal goes through here so that the recorded kind and the failed Result always
        // come from the same call.
        juce::Result refuse (Problem kind, const juce::String& text)
        {
            setProblem (kind);
            return juce::Result::fail (text);
        }

        /** "Invalid <key>: '<value>'", about a value of the root or of a ZTQ unit's settings. */
        juce::Result refuseValue (const juce::Identifier& key, const juce::var& value, Problem kind = Problem::value)
        {
            return refuse (kind, "Invalid " + key.toString() + ": " + quoted (value));
        }

        /** Passes a failed read of the unit on with its own text. */
        juce::Result unitRead (const juce::Result& read) { return refuse (Problem::unitRead, read.getErrorMessage()); }

        /** Marks a failed module check (a value, or a read of the module). */
        juce::Result module (const juce::Result& checked, bool wasRead)
        {
            // An ok result is passed through unchanged and leaves the problem at none. A failure
            // is marked unitRead only if the ModuleCheck's own reader failed; otherwise it counts
            // as a bad value.
            if (checked.failed())
                setProblem (wasRead ? Problem::unitRead : Problem::value);

            return checked;
        }

    private:
        // The Problem pointer is optional; with nullptr the kinds are simply not reported.
        void setProblem (Problem kind)
        {
            if (problem != nullptr)
                *problem = kind;
        }

        Problem* problem;
    };

    // A missing key passes, because a load does not apply it; a present one must read as a flag.
    bool isFlagOrAbsent (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        return !tree.hasProperty (key) || readFlag (tree[key]).has_value();
    }

    //==============================================================================
    /** The check of one module subtree; a failed read of the module is told apart. */
    class ModuleCheck
    {
    public:
        // The slot is kept zero-based here and shown one-based in texts. The description is held
        // by reference, so it must outlive the check.
        ModuleCheck (int slotIndex, const UnitDescription& unitToAsk) : slot (slotIndex), unit (unitToAsk) {}

        // Each branch checks the subtree's type itself, so a subtree of another module kind
        // passes. The headphone branch does no type check, so any subtree holding
        // HeadphoneImpedanceSelect is checked for it.
        juce::Result check (ModuleKind kind, const juce::ValueTree& subtree)
        {
            switch (kind)
            {
                case ModuleKind::tdm:
                    return checkTDM (subtree);
                case ModuleKind::combination:
                    return checkCombination (subtree);
                case ModuleKind::headphone:
                    return checkKinds (subtree, {{keys().HeadphoneImpedanceSelect, Kind::wholeNumber}});
                case ModuleKind::ztqAnalog:
                    return checkZTQAnalog (subtree);
                case ModuleKind::none:
                default:
                    return juce::Result::ok();
            }
        }

        // Set only by readModuleValue when a reader fails. checkModules reads it right after
        // check() to tell a failed unit read from a bad value.
        bool failedOnARead = false;

    private:
        // Builds the "Invalid <key> of the module in slot <n>: <why>" text; slot 0 is shown as 1.
        juce::Result refuse (const juce::Identifier& key, const juce::String& why) const
        {
            return juce::Result::fail ("Invalid " + key.toString() + " of the module in slot " + juce::String (slot + 1) + ": " + why);
        }

        // Only keys the subtree holds are checked, in the list's order, so the first key in the
        // list that fails to read is the one reported.
        juce::Result checkKinds (const juce::ValueTree& subtree, const KeyKinds& keyKinds) const
        {
            for (const auto& [key, kind] : keyKinds)
                if (subtree.hasProperty (key) && !readsAs (subtree[key], kind))
                    return refuse (key, quoted (subtree[key]));

            return juce::Result::ok();
        }

        /** A whole number the kinds check has passed. */
        static int wholeNumberOf (const juce::ValueTree& tree, const juce::Identifier& key)
        {
            // Falls back to 0 only for keys that are absent; callers check hasProperty first or
            // rely on checkKinds having passed.
            return readWholeNumber (tree[key]).value_or (0);
        }

        /** Asks the module for a value a subtree leaves to it; fallback without a reader. */
        juce::Result readModuleValue (const std::function<juce::Result (int, int&)>& reader, int fallback, std::optional<int>& value)
        {
            // When no reader is supplied, the fallback stands in for the module's value (256 bits
            // per frame, range 0).
            auto read = fallback;

            if (reader)
            {
                // On failure the reader's own text is returned unchanged and the optional is left
                // empty; Refusals::module later marks it unitRead.
                if (auto result = reader (slot, read); result.failed())
                {
                    failedOnARead = true;
                    return result;
                }
            }

            value = read;
            return juce::Result::ok();
        }

        juce::Result checkTDM (const juce::ValueTree& subtree)
        {
            const auto& k = keys();

            // A slot with a TDM module but a subtree of another type passes; what to do with it is
            // left to the loader.
            if (!subtree.hasType (k.TDM))
                return juce::Result::ok();

            // Either child may be missing. An invalid ValueTree holds no properties, so all checks
            // on it pass.
            const auto control = subtree.getChildWithName (k.ControlRegister);
            const auto fsync = subtree.getChildWithName (k.FsyncFormatRegister);

            // All kinds are checked before any range rule runs, so wholeNumberOf below never meets
            // an unreadable value.
            const KeyKinds controlKinds{{k.CLOCK_SINK, Kind::flag},
                                        {k.OutputShiftEnabled, Kind::flag},
                                        {k.InputShiftEnabled, Kind::flag},
                                        {k.OutputShiftBits, Kind::wholeNumber},
                                        {k.InputShiftBits, Kind::wholeNumber},
                                        {k.OutputPhaseDelay, Kind::flag},
                                        {k.InputPhaseDelay, Kind::flag},
                                        {k.SCLK_POL, Kind::flag},
                                        {k.BitsPerFrame, Kind::wholeNumber},
                                        {k.BitsPerWord, Kind::wholeNumber},
                                        {k.DebugOutput, Kind::flag},
                                        {k.LogicLevelToggle, Kind::flag}};

            if (auto kinds = checkKinds (control, controlKinds); kinds.failed())
                return kinds;

            if (auto kinds = checkKinds (fsync, {{k.WIDTH, Kind::wholeNumber}, {k.POSITION, Kind::wholeNumber}}); kinds.failed())
                return kinds;

            // Each rule sees the value as read ("20.0" is 20), as the module gets it.
            const auto rule = [this] (const juce::ValueTree& child, const juce::Identifier& key, auto checkValue)
            {
                if (!child.hasProperty (key))
                    return juce::Result::ok();

                // The rule gets the parsed number and that number's text, so refusal texts show
                // "20" for a file value "20.0".
                const auto value = wholeNumberOf (child, key);
                const auto result = checkValue (value, juce::String (value));
                // The check's own text becomes the <why> of the module-in-slot wording.
                return result.wasOk() ? result : refuse (key, result.getErrorMessage());
            };

            // The frame length is checked first because the later rules are bounded by it, and
            // they must not be held against an invalid one.
            if (auto frame = rule (control, k.BitsPerFrame, Checks::checkBitsPerFrame); frame.failed())
                return frame;

            // The frame length bounds other values; a subtree without one leaves the module's.
            const auto wordNeedsFrame = control.hasProperty (k.BitsPerWord) && wholeNumberOf (control, k.BitsPerWord) == 24;
            // The module is only asked when something depends on the frame length: a 24-bit word,
            // or an fsync width or position. A 32-bit word alone needs no read.
            const auto needsFrame = wordNeedsFrame || fsync.hasProperty (k.WIDTH) || fsync.hasProperty (k.POSITION);
            std::optional<int> bitsPerFrame;

            // A file's own frame length wins over the module's. For example, with BitsPerWord 24
            // and no BitsPerFrame, a reader that returns 128 makes checkBitsPerWord refuse, while
            // with no reader 256 is assumed and the word passes.
            if (control.hasProperty (k.BitsPerFrame))
                bitsPerFrame = wholeNumberOf (control, k.BitsPerFrame);
            else if (needsFrame)
                if (auto read = readModuleValue (unit.readBitsPerFrame, 256, bitsPerFrame); read.failed())
                    return read;

            // When no frame length is needed or none was read, 256 is used; the later rules only
            // take effect for keys that are present anyway.
            const auto frame = bitsPerFrame.value_or (256);
            const auto shiftBits = [] (int bits, const juce::String& text)
            { return Checks::checkShiftBits (bits, text); };

            const auto bitsPerWord = [frame] (int bits, const juce::String& text)
            { return Checks::checkBitsPerWord (bits, frame, text); };

            // All five results are computed when the braced list is built, left to right. The
            // first failure in this order is the one returned.
            for (const auto& result : {rule (control, k.BitsPerWord, bitsPerWord),
                                       rule (control, k.OutputShiftBits, shiftBits),
                                       rule (control, k.InputShiftBits, shiftBits),
                                       rule (fsync, k.WIDTH, [frame] (int width, const juce::String&)
                                             { return Checks::checkFsyncWidth (width, frame); }),
                                       rule (fsync, k.POSITION, [frame] (int position, const juce::String&)
                                             { return Checks::checkFsyncPosition (position, frame); })})
                if (result.failed())
                    return result;

            return juce::Result::ok();
        }

        juce::Result checkCombination (const juce::ValueTree& subtree)
        {
            const auto& k = keys();

            // As with TDM, a slot whose subtree is of another type passes unchecked.
            if (!subtree.hasType (k.ComboModule))
                return juce::Result::ok();

            const KeyKinds kinds{{k.AUX_OUTPUT, Kind::wholeNumber},
                                 {k.VARIABLE_DC_POWER_ENABLED, Kind::flag},
                                 {k.TARGET_MILLIVOLTS, Kind::wholeNumber},
                                 {k.DC5V_POWER_ENABLED, Kind::flag},
                                 {k.DC_CURRENT_RANGE, Kind::wholeNumber},
                                 {k.OVER_CURRENT_THRESHOLD_AMPERES, Kind::decimal},
                                 {k.OverCurrentDetected, Kind::flag}};

            if (auto checked = checkKinds (subtree, kinds); checked.failed())
                return checked;

            // The AUX_OUTPUT value must fit in eight bits; for example, 256 is refused with
            // "Invalid value 256".
            if (const auto outputs = wholeNumberOf (subtree, k.AUX_OUTPUT); subtree.hasProperty (k.AUX_OUTPUT) && outputs > 0xFF)
                return refuse (k.AUX_OUTPUT, "Invalid value " + juce::String (outputs));

            if (subtree.hasProperty (k.TARGET_MILLIVOLTS))
                if (auto millivolts = Checks::checkMillivolts (wholeNumberOf (subtree, k.TARGET_MILLIVOLTS)); millivolts.failed())
                    return refuse (k.TARGET_MILLIVOLTS, millivolts.getErrorMessage());

            std::optional<int> range;

            if (subtree.hasProperty (k.DC_CURRENT_RANGE))
            {
                range = wholeNumberOf (subtree, k.DC_CURRENT_RANGE);

                // A range of 4 or more has no entry in currentRangeMaxima and is refused here,
                // before any threshold is bounded by it.
                if (*range >= (int) Checks::currentRangeMaxima.size())
                    return refuse (k.DC_CURRENT_RANGE, "Unknown current range");
            }

            // Without a threshold, the module's range is never read, so such a subtree makes no
            // request.
            if (!subtree.hasProperty (k.OVER_CURRENT_THRESHOLD_AMPERES))
                return juce::Result::ok();

            // A subtree without a range leaves the module's, which then bounds the threshold.
            if (!range)
                if (auto read = readModuleValue (unit.readCurrentRange, 0, range); read.failed())
                    return read;

            // checkKinds has already shown that the threshold reads as a decimal, so the 0.0
            // fallback is not reached for a present key.
            const auto amperes = readDecimal (subtree[k.OVER_CURRENT_THRESHOLD_AMPERES]).value_or (0.0);

            // The bound is the threshold register's limit, not the range maximum. For range 0 that
            // is 250 µA × 4080 / 4000 = 255 µA, so 0.000255 A passes and anything higher is
            // refused.
            if (auto threshold = Checks::checkThreshold (amperes, Checks::getThresholdLimitAmperes (*range)); threshold.failed())
                return refuse (k.OVER_CURRENT_THRESHOLD_AMPERES, threshold.getErrorMessage());

            return juce::Result::ok();
        }

        juce::Result checkZTQAnalog (const juce::ValueTree& subtree) const
        {
            const auto& key = keys().AUX_OUTPUT;

            // Only AUX_OUTPUT is checked for this module kind, and only when the subtree is of its
            // type and holds the key.
            if (!subtree.hasType (keys().ZTQAnalogModule) || !subtree.hasProperty (key))
                return juce::Result::ok();

            const auto outputs = readWholeNumber (subtree[key]);

            // A value that does not read as a whole number is refused with the value quoted, as
            // checkKinds would word it.
            if (!outputs)
                return refuse (key, quoted (subtree[key]));

            return *outputs <= 0xFF ? juce::Result::ok() : refuse (key, "Invalid value " + juce::String (*outputs));
        }

        const int slot;
        const UnitDescription& unit;
    };

    //==============================================================================
    juce::Result checkRootValues (const juce::ValueTree& session, const UnitDescription& unit, Refusals& refusals)
    {
        const auto& k = keys();

        // Buffer size and safe mode are only checked when the driver lists sizes, matching when a
        // load applies them.
        if (unit.isBufferSizeListed)
        {
            // A size that does not read as a whole number is asked about as 0. A refusal is marked
            // bufferSize so a loader can word it apart.
            if (!unit.isBufferSizeListed (readWholeNumber (session[k.ASIOBufferSize]).value_or (0)))
                return refusals.refuseValue (k.ASIOBufferSize, session[k.ASIOBufferSize], Problem::bufferSize);

            if (!isFlagOrAbsent (session, k.ASIOSafeMode))
                return refusals.refuseValue (k.ASIOSafeMode, session[k.ASIOSafeMode]);
        }

        if (!isFlagOrAbsent (session, k.WASAPIEnabled))
            return refusals.refuseValue (k.WASAPIEnabled, session[k.WASAPIEnabled]);

        if (session.hasProperty (k.ClockSource))
        {
            const auto clock = readWholeNumber (session[k.ClockSource]);
            const auto& offered = unit.clockSources;

            // The clock source must read as a whole number and be among the codes the unit offers.
            // An empty list refuses every present value.
            if (!clock || std::find (offered.begin(), offered.end(), *clock) == offered.end())
                return refusals.refuseValue (k.ClockSource, session[k.ClockSource], Problem::clockSource);
        }

        return juce::Result::ok();
    }

    juce::Result checkGain (const juce::ValueTree& input, int index, const UnitDescription& unit, Refusals& refusals)
    {
        const auto& key = keys().MicGain;
        const auto refused = [&]
        { return refusals.refuse (Problem::value, "Invalid " + key.toString() + " of input " + juce::String (index + 1) + ": " + quoted (input[key])); };

        // Gain codes use their own reader, so a value that reads as no code is refused before any
        // list is consulted.
        const auto code = readGainCode (input[key]);

        if (!code)
            return refused();

        // The index is always below unit.inputs.size(), because checkInputs loops only to the
        // shorter of the two counts.
        const auto& taken = unit.inputs[(size_t) index].gainCodes;

        if (!taken.empty())
            return std::find (taken.begin(), taken.end(), *code) != taken.end() ? juce::Result::ok() : refused();

        // An input that takes no gain code keeps the one it has: a file saved from the unit holds that one.
        auto held = -1;

        // Without a reader, held stays -1 and the file's code is compared with that. A failed read
        // ends the whole check with the read's text, marked unitRead.
        if (unit.readFixedGainCode)
            if (auto read = unit.readFixedGainCode (index, held); read.failed())
                return refusals.unitRead (read);

        return held == *code ? juce::Result::ok() : refused();
    }

    juce::Result checkInputs (const juce::ValueTree& session, const UnitDescription& unit, Refusals& refusals)
    {
        const auto& k = keys();
        const auto fileInputs = session.getChildWithName (k.Inputs);
        // Inputs are matched by position; whichever side has more, the extra entries are not
        // looked at.
        const auto count = juce::jmin ((int) unit.inputs.size(), fileInputs.getNumChildren());

        for (int i = 0; i < count; ++i)
        {
            const auto& input = unit.inputs[(size_t) i];
            const auto fromFile = fileInputs.getChild (i);

            // A gain value is only checked for an input with gain control, since a load applies it
            // to no other.
            if (input.hasGainControl && fromFile.hasProperty (k.MicGain))
                if (auto gain = checkGain (fromFile, i, unit, refusals); gain.failed())
                    return gain;

            // Each flag is paired with whether this input has that control, so flags for controls
            // it lacks are passed over.
            const std::pair<const juce::Identifier&, bool> flags[] = {{k.ConstantCurrent, input.hasConstantCurrentControl}, {k.DCCoupling, input.hasDCCoupling}};

            for (const auto& [key, applied] : flags)
                if (applied && !isFlagOrAbsent (fromFile, key))
                    return refusals.refuse (Problem::value, "Invalid " + key.toString() + " of input " + juce::String (i + 1) + ": " + quoted (fromFile[key]));
        }

        return juce::Result::ok();
    }

    juce::Result checkModules (const juce::ValueTree& session, const UnitDescription& unit, Refusals& refusals)
    {
        const auto modules = session.getChildWithName (keys().Modules);
        // Modules are matched to slots by position, like inputs.
        const auto count = juce::jmin ((int) unit.modules.size(), modules.getNumChildren());

        for (int slot = 0; slot < count; ++slot)
        {
            // A fresh ModuleCheck per slot keeps failedOnARead from one slot's read from marking a
            // later slot's refusal.
            ModuleCheck moduleCheck (slot, unit);

            if (auto checked = moduleCheck.check (unit.modules[(size_t) slot], modules.getChild (slot)); checked.failed())
                return refusals.module (checked, moduleCheck.failedOnARead);
        }

        return juce::Result::ok();
    }

    juce::Result checkZTQSettings (const juce::ValueTree& session, const UnitDescription& unit, Refusals& refusals)
    {
        const auto& k = keys();
        const auto settings = session.getChildWithName (k.VeltoZTQ);

        // A file's ZTQ settings are only checked when the unit applies them and the file holds the
        // VeltoZTQ child.
        if (!unit.hasZTQSettings || !settings.isValid())
            return juce::Result::ok();

        // DigitalIOMode must read as a whole number no greater than 1; for example, 2 is refused.
        if (settings.hasProperty (k.DigitalIOMode))
            if (const auto mode = readWholeNumber (settings[k.DigitalIOMode]); !mode || *mode > 1)
                return refusals.refuseValue (k.DigitalIOMode, settings[k.DigitalIOMode]);

        for (const auto& key : {k.WordClockTerminated, k.ImpedanceMode})
            if (!isFlagOrAbsent (settings, key))
                return refusals.refuseValue (key, settings[key]);

        return juce::Result::ok();
    }
} // namespace

//==============================================================================
juce::Result SessionFileCheck::check (const juce::ValueTree& session, const UnitDescription& unit, Problem* problem)
{
    // The Problem slot is reset here; any later refusal overwrites it exactly once, because
    // checking stops at the first failure.
    Refusals refusals (problem);

    // The passes run in this order, so with several bad values the reported one is the first root
    // value, then the first input, the first slot, and the ZTQ settings last.
    for (auto part : {checkRootValues, checkInputs, checkModules, checkZTQSettings})
        if (auto result = part (session, unit, refusals); result.failed())
            return result;

    return juce::Result::ok();
}

juce::Result SessionFileCheck::checkModule (UnitDescription::ModuleKind kind, const juce::ValueTree& subtree, int slot, const UnitDescription& unit)
{
    // No Refusals is used here, so the kind of problem is not reported. With the default
    // description no reader exists, so 256 bits per frame and range 0 stand in for the module's
    // values.
    return ModuleCheck (slot, unit).check (kind, subtree);
}

} // namespace velto::session
