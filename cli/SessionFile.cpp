/*
 * Connects the session tree to the unit in both directions through the Library's VeltoAPI calls.
 * save() first requires that the unit was read at start-up. It then builds the tree with
 * readUnit(): inputs, one empty Output per output channel, two module slots, then the clock
 * source. It hands that tree to velto::session::writeFile(). load() reads the file, again requires
 * a readable unit, and lets SessionReader::plan check the whole tree against facts read from the
 * unit; only then does each Step go through applyStep() in plan order. Both paths stop at the
 * first failed call and return its Result.
 */
#include "SessionFile.h"

#include "DeviceVerb.h"
#include "Identifiers.h"
#include "MicVerb.h"
#include "SessionUnitFacts.h"
#include "Verb.h"

#include "session/SessionText.h"

namespace velto::cli
{

namespace
{
    using Step = SessionReader::Step;
    using ModuleKind = SessionReader::ModuleKind;

    // Wraps a failed VeltoAPI read as a failed Result whose text names the value, e.g. "Unable to
    // read clock source".
    juce::Result unableToRead (const juce::String& what)
    {
        return juce::Result::fail ("Unable to read " + what);
    }
} // namespace

SessionFile::SessionFile (juce::File sessionFile, Library::Ptr libraryToUse)
    : file (std::move (sessionFile)),
      library (std::move (libraryToUse))
{
    // Every api() call dereferences library, so the pointer must stay set for the object's whole
    // life.
    jassert (library != nullptr);
}

//==============================================================================
juce::Result SessionFile::save()
{
    // A unit whose modules could not be read would be saved as one without modules.
    if (auto unitRead = requireReadableUnit(); unitRead.failed())
        return unitRead;

    juce::ValueTree session;

    // readUnit() assigns a fresh root, so this default tree is only a target and holds nothing of
    // its own.
    if (auto read = readUnit (session); read.failed())
        return read;

    const auto path = file.getFullPathName();

    // A folder in the way is removed only when empty; a file we may not write is left
    // alone, as a file that cannot be deleted would be.
    if ((file.isDirectory() && !file.deleteFile()) || (file.existsAsFile() && !file.hasWriteAccess()))
        return juce::Result::fail ("Unable to delete " + path);

    if (!velto::session::writeFile (file, session))
        return juce::Result::fail ("Unable to write '" + path + "'");

    Verb::printLine ("Wrote QVM configuration to '" + path + "'");
    return juce::Result::ok();
}

juce::Result SessionFile::readUnit (juce::ValueTree& session)
{
    const auto& ids = getIdentifiers();
    // Assigning a new root discards anything the caller passed in, so each call starts from an
    // empty tree.
    session = juce::ValueTree (ids.VeltoQVMSession);

    if (auto inputs = readInputs (session); inputs.failed())
        return inputs;

    juce::ValueTree outputs (ids.Outputs);

    // Outputs are saved as one empty Output child per output channel, so a unit with 8 output
    // channels gives 8 children and no values.
    for (int channel = 0; channel < api().QVM_getNumOutputChannels(); ++channel)
        outputs.appendChild (juce::ValueTree (ids.Output), nullptr);

    session.appendChild (outputs, nullptr);

    juce::ValueTree modules (ids.Modules);

    // Exactly slots 0 and 1 are read. Each appends one subtree, so the child index under Modules
    // equals the slot index that a load applies by position.
    for (int slot = 0; slot < 2; ++slot)
        if (auto module = readModule (slot, modules); module.failed())
            return module;

    session.appendChild (modules, nullptr);
    // The clock source is read last and stored as a property of the root, not as a child.
    return readClockSource (session);
}

juce::Result SessionFile::readInputs (juce::ValueTree& session)
{
    const auto& ids = getIdentifiers();
    juce::ValueTree inputs (ids.Inputs);

    for (int channel = 0; channel < api().QVM_getNumInputChannels(); ++channel)
    {
        juce::ValueTree input (ids.Input);

        // Only controls the channel reports are read, so an input without them is saved as a bare
        // Input child.
        if (api().QVM_hasInputGainControl (channel) != 0)
        {
            int gain = 0;

            // A non-zero return is a failed read; it ends the save before the Inputs subtree is
            // attached to the session.
            if (api().QVM_getInputGain (channel, &gain) != 0)
                return unableToRead ("input gain");

            input.setProperty (ids.MicGain, gain, nullptr);
        }

        if (api().QVM_hasConstantCurrentControl (channel) != 0)
        {
            int state = 0;

            if (api().QVM_getConstantCurrentState (channel, &state) != 0)
                return unableToRead ("constant current state");

            // Any non-zero state is stored as 1, so the file holds only 0 or 1 here.
            input.setProperty (ids.ConstantCurrent, state != 0 ? 1 : 0, nullptr);
        }

        inputs.appendChild (input, nullptr);
    }

    session.appendChild (inputs, nullptr);
    return juce::Result::ok();
}

juce::Result SessionFile::readModule (int slot, juce::ValueTree& modules)
{
    const auto& ids = getIdentifiers();

    // The checks run in a fixed order (T module, combination module, then the H type), and the
    // first match decides the subtree kind.
    if (api().QVM_hasTModule (slot) != 0)
    {
        juce::ValueTree module (ids.TDM);
        auto result = readTDM (slot, module);
        // The subtree is appended even when its read failed, so the caller gets the failure while
        // Modules still holds one child per slot.
        modules.appendChild (module, nullptr);
        return result;
    }

    if (api().QVM_hasComboModule (slot) != 0)
    {
        juce::ValueTree module (ids.ComboModule);
        auto result = readCombination (slot, module);
        modules.appendChild (module, nullptr);
        return result;
    }

    if (api().QVM_getModuleType (slot) == QVM_MODULE_QVM_H)
    {
        int channel = 0;

        if (api().QVM_getModuleIntParameter (slot, QVMParameter::HeadphoneImpedanceSelect, &channel) != 0)
            return unableToRead ("headphone impedance selector");

        juce::ValueTree module (ids.HeadphoneModule);
        module.setProperty (ids.HeadphoneImpedanceSelect, channel, nullptr);
        modules.appendChild (module, nullptr);
        return juce::Result::ok();
    }

    // Any other slot is saved as an AnalogModule subtree with no values; a load passes over that
    // kind.
    modules.appendChild (juce::ValueTree (ids.AnalogModule), nullptr);
    return juce::Result::ok();
}

juce::Result SessionFile::readTDM (int slot, juce::ValueTree& module)
{
    // The first read fills VeltoAPI's register cache; its value comes again with the rows.
    int ignored = 0;

    if (api().QVM_getModuleIntParameter (slot, QVMParameter::CLOCK_SINK, &ignored) != 0)
        return unableToRead ("clock sync status");

    // Rows that share a parameter, such as OutputShiftBits and InputShiftBits, read the same
    // value, so both keys hold it in the file.
    for (const auto& row : SessionTables::getTDMRows())
    {
        int value = 0;

        if (api().QVM_getModuleIntParameter (slot, row.parameterId, &value) != 0)
            return unableToRead (row.key.toString());

        // Creates the row's group child the first time one of its rows is seen, so each group
        // appears once.
        auto group = module.getOrCreateChildWithName (row.group, nullptr);
        group.setProperty (row.key, value, nullptr);
    }

    return juce::Result::ok();
}

juce::Result SessionFile::readCombination (int slot, juce::ValueTree& module)
{
    for (const auto& row : SessionTables::getComboRows())
    {
        // isDouble alone picks the getter; in the shown table only the over-current threshold is a
        // double.
        if (row.isDouble)
        {
            double value = 0.0;

            if (api().QVM_getModuleDoubleParameter (slot, row.parameterId, &value) != 0)
                return unableToRead (row.key.toString());

            module.setProperty (row.key, value, nullptr);
        }
        else
        {
            int value = 0;

            if (api().QVM_getModuleIntParameter (slot, row.parameterId, &value) != 0)
                return unableToRead (row.key.toString());

            module.setProperty (row.key, value, nullptr);
        }
    }

    return juce::Result::ok();
}

juce::Result SessionFile::readClockSource (juce::ValueTree& session)
{
    // A successful read overwrites this 1; on a failed read the function returns first and no
    // ClockSource property is set.
    int clockSource = 1;

    if (api().QVM_getDeviceIntParameter (QVMParameter::ClockSource, &clockSource) != 0)
        return unableToRead ("clock source");

    session.setProperty (getIdentifiers().ClockSource, clockSource, nullptr);
    return juce::Result::ok();
}

//==============================================================================
juce::Result SessionFile::load()
{
    const auto path = file.getFullPathName();

    // Whatever the name leads to (a device, a pipe, a huge file) is refused at once.
    const auto session = velto::session::readFile (file);

    // An invalid tree ends the load before any unit call is made.
    if (!session.isValid())
        return juce::Result::fail ("Unable to read " + path);

    // The plan asks the unit which inputs and modules it has; an unread unit has none.
    if (auto unitRead = requireReadableUnit(); unitRead.failed())
        return unitRead;

    std::vector<Step> steps;
    auto refusal = SessionReader::Refusal::none;

    // Only a Refusal::value gets the path prefixed. A missing-module or unit-read refusal returns
    // the plan's text unchanged, e.g. "This QVM does not have a T module in slot 2".
    if (auto planned = SessionReader::plan (session, readSessionUnitFacts (api()), steps, &refusal); planned.failed())
        return refusal == SessionReader::Refusal::value ? juce::Result::fail ("Invalid setting in '" + path + "': " + planned.getErrorMessage()) : planned;

    // Steps run in plan order and the first failure returns; writes made before it stay on the
    // unit.
    for (const auto& step : steps)
        if (auto applied = applyStep (step); applied.failed())
            return applied;

    return juce::Result::ok();
}

juce::Result SessionFile::applyStep (const Step& step)
{
    const auto setFailure = [&step]
    { return juce::Result::fail ("Unable to set " + step.key.toString()); };

    switch (step.kind)
    {
        case Step::Kind::inputGain:
            // An input that does not report a gain control now is passed over as a success rather
            // than failing the load.
            return api().QVM_hasInputGainControl (step.index) != 0 ? applyGain (step) : juce::Result::ok();

        case Step::Kind::constantCurrent:
            return api().QVM_hasConstantCurrentControl (step.index) != 0 ? MicVerb::setConstantCurrent (api(), step.index, step.intValue, step.label) : juce::Result::ok();

        case Step::Kind::moduleInt:
        {
            const auto isHeadphone = step.moduleKind == ModuleKind::headphone;

            // The headphone write has its own failure text; other module steps name their key.
            if (api().QVM_setModuleIntParameter (step.index, step.parameterId, step.intValue) != 0)
                return isHeadphone ? juce::Result::fail ("Unable to set headphone impedance channel") : setFailure();

            // Non-headphone module steps are labelled QVM-T or QVM-C by kind. The same text serves
            // the printed line and the deferred check.
            const auto setting = juce::String (step.moduleKind == ModuleKind::tdm ? "QVM-T " : "QVM-C ") + step.key.toString() + " to " + juce::String (step.intValue);

            if (isHeadphone)
                Verb::printLine ("Set QVM-H headphone impedance selector to " + juce::String (step.intValue));
            else
                Verb::printLine ("Set " + setting);

            // TDM settings reach the module when VeltoAPI shuts down; the program checks them then.
            if (step.moduleKind == ModuleKind::tdm)
                library->getDeferredWrites().expect (step.index, step.parameterId, step.intValue, "Unable to set " + setting);

            return juce::Result::ok();
        }

        case Step::Kind::moduleDouble:
            if (api().QVM_setModuleDoubleParameter (step.index, step.parameterId, step.doubleValue) != 0)
                return setFailure();

            Verb::printLine ("Set QVM-C " + step.key.toString() + " to " + juce::var (step.doubleValue).toString());
            return juce::Result::ok();

        case Step::Kind::clockSource:
            // The clock value goes to DeviceVerb::setClock, and its Result is returned as it is.
            return DeviceVerb::setClock (api(), step.intValue);

        default:
            // Every Kind has a case above, so this branch asserts in debug builds and is passed
            // over as a success in release.
            jassertfalse;
            return juce::Result::ok();
    }
}

juce::Result SessionFile::applyGain (const Step& step)
{
    int refusal = 0;
    // setGain gets the mic command's value (intValue) and reports the module's own refusal code
    // through refusal.
    auto result = MicVerb::setGain (api(), step.index, step.intValue, step.label, &refusal);

    // Some inputs report a gain control yet take no gain at all (those of a combination
    // module), so a file saved from the same unit would stop there. Such an input that
    // already holds the file's gain is left as it is. Only the module's refusal counts:
    // a request that failed is a failure, whatever the unit held before.
    int current = 0;

    // The unit's current reading is compared with the file's stored code, not the converted value.
    // save() stored exactly what QVM_getInputGain returns, so like is compared with like.
    if (refusal == QVM_ERROR_INVALID_PARAMETER && api().QVM_getInputGain (step.index, &current) == 0 && current == step.gainCode)
    {
        Verb::printLine ("Kept " + step.label + " gain at its fixed setting");
        return juce::Result::ok();
    }

    return result;
}

juce::Result SessionFile::requireReadableUnit() const
{
    // An empty initialisation error means the unit was read; any other text becomes the failure.
    const auto& error = library->getInitialisationError();
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

} // namespace velto::cli
