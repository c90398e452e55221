// The session model: refresh and build from the unit, the unit's notifications and
// the queries. Control writes and reads are in SessionControls.cpp, files and the
// document in SessionFiles.cpp.
#include "Session.h"

#include "IdentifierTable.h"
#include "SessionValues.h"
#include "Settings.h"
#include "TreeValues.h"

#include "session/ValueReaders.h"

namespace
{
// Module type codes as getActualType() reports them; hasBluetoothModule() and hasNonComboModule()
// compare against these.
constexpr int bluetoothModuleType = 10;
constexpr int comboModuleType = 7;

/** Input kinds with gain and constant-current controls; 8 and 9 (ZTQ analog) also
    have DC coupling.
*/
bool hasInputControls (int kind) { return kind == 0 || kind == 8 || kind == 9; }
bool hasDCCouplingControl (int kind) { return kind == 8 || kind == 9; }

/** The output kind of the ZTQ analog module's first two outputs. */
constexpr int analogModeOutputKind = 17;
} // namespace

const juce::String Session::controlChangeMessage ("Velto QVM control change");

Session::Session (CoreContext& coreContext)
    : context (coreContext),
      message (juce::String()),
      tree (getIdentifierTable().VeltoQVMSession)
{
    // The weak-reference master must exist before any unit can call us: the
    // notification thread then only copies it.
    masterReference.getSharedPointer (this);
}

Session::~Session()
{
    context.unitList.removeChangeListener (this);
    tree.removeListener (this);
    // Leaves the unit's listener list and drops the counted reference, so an unplugged unit is not
    // kept alive by a dying Session.
    registerWith (nullptr);

    for (auto* configuration : moduleConfigurations)
        if (configuration != nullptr)
            configuration->removeListener (this);

    // This comes last, once no unit can call in any more; a lambda from postUpdate() that runs
    // afterwards then finds a null reference.
    masterReference.clear();
}

// Kept out of the constructor: until this runs, neither a unit-list change nor a tree edit reaches
// the Session.
void Session::connect()
{
    context.unitList.addChangeListener (this);
    tree.addListener (this);
}

//==============================================================================
void Session::refresh()
{
    if (auto unit = getSelectedUnit())
    {
        // A unit that reports no modules leaves the tree, document, configurations and
        // registration as they are.
        if (unit->hasNoModules())
            return;

        // The configurations must exist before the build, because buildModulesTree() and
        // holdsSameSettings() look them up by slot; the AutoFirmwareUpdate setting becomes the
        // build's quiet flag.
        createModuleConfigurations (*unit);
        buildFromUnit (unit, readFlag (context.settings.getTree()[getIdentifierTable().AutoFirmwareUpdate]));
        registerWith (unit);
    }
    else
    {
        // The unit is gone: keep its tree and document, but let go of the unit object.
        registerWith (nullptr);
    }

    changeBroadcaster.sendSynchronousChangeMessage();
    // Only now may the document that buildFromUnit() replaced go, after every change listener has
    // been told.
    retiredDocument.reset();
}

void Session::createModuleConfigurations (QVMXUInterfaceWindows& unit)
{
    // The copy holds counted references, so the old configurations stay alive while the new ones
    // copy their trees.
    const auto previous = moduleConfigurations;
    // Asked before anything changes, while the document still describes the previous build.
    const auto sameUnit = isDocumentFor (unit);

    for (auto* configuration : previous)
        if (configuration != nullptr)
            configuration->removeListener (this);

    // Comparisons pending from the previous build are dropped; buildFromUnit() refills them
    // through compareWhenRead().
    settingsBeforeRead.clear();

    // The module objects hold the actual types the unit reported when it was opened, so
    // there is one entry for each module the build walks, without another request.
    moduleConfigurations.clear();

    for (auto* module : unit.getModules())
    {
        auto configuration = createModuleSessionConfiguration (context, module->getActualType(), module->getSlotIndex(), &message);

        // Until a background read brings the module's settings, the tree shows (and a
        // save keeps) the ones it had rather than the defaults.
        if (const auto old = previous[moduleConfigurations.size()]; sameUnit && configuration != nullptr && old != nullptr && old->getTree().hasType (configuration->getTree().getType()))
            configuration->getTree().copyPropertiesAndChildrenFrom (old->getTree(), nullptr);

        // Null entries are kept as well, so that index and slot stay the same.
        moduleConfigurations.add (configuration);

        if (configuration == nullptr)
            continue;

        // The user's edits on a module page mark the document as channel edits do.
        configuration->addListener (this);

        if (onModuleConfigurationCreated)
            onModuleConfigurationCreated (*configuration);
    }
}

void Session::buildFromUnit (QVMXUInterfaceWindows::Ptr unit, bool quiet)
{
    // Decided before the tree is cleared; previous is a deep copy, so it survives the removals
    // below.
    const auto keepDocument = unit != nullptr && isDocumentFor (*unit);
    const auto previous = tree.createCopy();

    setMessageText ({});
    tree.removeAllProperties (nullptr);
    tree.removeAllChildren (nullptr);

    const auto selected = getSelectedUnit();

    // The tree stays empty here, and the message reads "Device not found".
    if (selected == nullptr || selected->hasNoModules() || unit == nullptr)
    {
        setMessageText ("Device not found");
        return;
    }

    const auto isZTQ = unit->isZTQ();

    if (!keepDocument)
    {
        // A rebuild may come from a listener of the old document; it goes once all are told.
        const auto extension = isZTQ ? ".ztqsession" : ".qvmsession";
        // Any document retired earlier is destroyed by this assignment.
        retiredDocument = std::move (document);
        // For a QVM unit whose model name is M the wildcard is "*.qvmsession;*.M".
        document = std::make_unique<Document> (*this, extension, juce::String ("*") + extension + ";*." + unit->getModelName());
        documentUnitId = unit->getDeviceInstanceId();
    }

    buildRootProperties (*unit);

    if (isZTQ)
        buildZTQTree();

    buildInputsTree (*unit);
    buildOutputsTree (*unit);
    buildModulesTree (unit, quiet);
    unit->readCalibrationBlock();

    // Only the document's own unit is compared. Module settings that a later background read
    // brings are judged by moduleRegistersChanged() against the subtrees compareWhenRead() keeps.
    if (keepDocument)
    {
        if (!holdsSameSettings (previous))
            markChanged();

        compareWhenRead (previous);
    }
}

void Session::buildRootProperties (QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
    // Excluding this Session as a listener keeps valueTreePropertyChanged() from sending values
    // that were just read straight back to the unit.
    const auto set = [this] (const juce::Identifier& property, const juce::var& value)
    { tree.setPropertyExcludingListener (this, property, value, nullptr); };

    set (ids.QVMModel, unit.getModelName());
    set (ids.SampleRate, readSampleRate());

    int bufferSize = 0;
    bool safeMode = false;
    readASIOSettings (bufferSize, safeMode);
    set (ids.ASIOBufferSize, bufferSize);
    set (ids.ASIOSafeMode, safeMode);
    set (ids.WASAPIEnabled, readWASAPIEnabled());

    // These reads preset nothing, so clock source 1 and the other starting values stand when a
    // read fails.
    int clockSource = 1;
    readClockSource (clockSource);
    set (ids.ClockSource, clockSource);
}

void Session::buildZTQTree()
{
    const auto& ids = getIdentifierTable();
    int impedanceMode = 0, digitalIOMode = 0;
    bool wordClockTerminated = false;

    readImpedanceMode (impedanceMode);
    readDigitalIOMode (digitalIOMode);
    readWordClockTerminated (wordClockTerminated);

    juce::ValueTree ztq (ids.VeltoZTQ);
    ztq.setProperty (ids.DigitalIOMode, digitalIOMode, nullptr);
    ztq.setProperty (ids.WordClockTerminated, wordClockTerminated, nullptr);
    // Stored as a flag: any non-zero mode, for example 2, becomes true.
    ztq.setProperty (ids.ImpedanceMode, impedanceMode != 0, nullptr);
    tree.appendChild (ztq, nullptr);
}

void Session::buildInputsTree (QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree inputs (ids.Inputs);
    // Counts across all modules, so Input child n is unit channel n, which getInputTree() relies
    // on. With 8 inputs on the first module and 2 on the second, channel 1 of the second is unit
    // channel 9.
    int unitChannel = 0;

    for (auto* module : unit.getModules())
    {
        for (int channel = 0; channel < module->getNumInputs(); ++channel, ++unitChannel)
        {
            // Every channel gets a child, even one without controls, so the indexes stay aligned.
            juce::ValueTree input (ids.Input);
            const auto kind = module->getInputChannelType (channel);

            if (hasInputControls (kind))
            {
                const ChannelAddress address{module->getSlotIndex(), channel, unitChannel};
                bool constantCurrent = false;
                int gain = 1;

                readConstantCurrent (address, constantCurrent);
                input.setProperty (ids.ConstantCurrent, constantCurrent, nullptr);
                readMicGain (address, gain);
                input.setProperty (ids.MicGain, gain, nullptr);

                if (hasDCCouplingControl (kind))
                {
                    bool dcCoupling = false;
                    readDCCoupling (address, dcCoupling);
                    input.setProperty (ids.DCCoupling, dcCoupling, nullptr);
                }
            }

            inputs.appendChild (input, nullptr);
        }
    }

    tree.appendChild (inputs, nullptr);
}

void Session::buildOutputsTree (QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree outputs (ids.Outputs);
    int unitChannel = 0;

    for (auto* module : unit.getModules())
    {
        for (int channel = 0; channel < module->getNumOutputs(); ++channel, ++unitChannel)
        {
            juce::ValueTree output (ids.Output);

            // Only outputs of this kind carry AnalogOutputMode; the other Output children stay
            // without properties.
            if (module->getOutputChannelType (channel) == analogModeOutputKind)
            {
                juce::int32 mode = 0;
                readAnalogOutputMode ({module->getSlotIndex(), channel, unitChannel}, mode);
                output.setProperty (ids.AnalogOutputMode, (int) mode, nullptr);
            }

            outputs.appendChild (output, nullptr);
        }
    }

    tree.appendChild (outputs, nullptr);
}

void Session::buildModulesTree (QVMXUInterfaceWindows::Ptr unit, bool quiet)
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree modules (ids.Modules);

    for (int slot = 0; slot < unit->getModules().size(); ++slot)
    {
        // A slot without a configuration still gets an empty Module child, so getModuleTree(slot)
        // finds the right child.
        if (auto configuration = moduleConfigurations[slot])
            configuration->buildTreeFromHardware (unit, modules, quiet);
        else
            modules.appendChild (juce::ValueTree (ids.Module), nullptr);
    }

    tree.appendChild (modules, nullptr);
}

//==============================================================================
bool Session::isDocumentFor (QVMXUInterfaceWindows& unit) const
{
    // An empty instance id never matches, so such a unit always gets a new document.
    return document != nullptr && documentUnitId.isNotEmpty() && unit.getDeviceInstanceId() == documentUnitId;
}

bool Session::holdsSameSettings (const juce::ValueTree& previous) const
{
    const auto& ids = getIdentifierTable();

    // Properties of the same names, numbers as numbers; a gain as the code the unit holds
    // (kept as 31.62 after an edit, read back as 31).
    const auto sameProperties = [&ids] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        // Two missing children compare equal, for example no ZTQ child on either side. A property
        // present on only one side fails the count check.
        if (a.isValid() != b.isValid() || a.getNumProperties() != b.getNumProperties())
            return false;

        for (int i = 0; i < a.getNumProperties(); ++i)
        {
            const auto key = a.getPropertyName (i);
            const auto same = key == ids.MicGain ? velto::session::readGainCode (a[key]) == velto::session::readGainCode (b[key])
                                                 : isSameSessionValue (a[key], b[key]);

            if (!b.hasProperty (key) || !same)
                return false;
        }

        return true;
    };

    // Children are compared by position and by their properties only; their type and their own
    // children are not looked at.
    const auto sameChildren = [&sameProperties] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        if (a.getNumChildren() != b.getNumChildren())
            return false;

        for (int i = 0; i < a.getNumChildren(); ++i)
            if (!sameProperties (a.getChild (i), b.getChild (i)))
                return false;

        return true;
    };

    // The sample rate is the driver's, which a load never sets.
    for (const auto& key : {ids.QVMModel, ids.ASIOBufferSize, ids.ASIOSafeMode, ids.WASAPIEnabled, ids.ClockSource})
        if (!isSameSessionValue (previous[key], tree[key]))
            return false;

    if (!sameProperties (previous.getChildWithName (ids.VeltoZTQ), tree.getChildWithName (ids.VeltoZTQ))
        || !sameChildren (previous.getChildWithName (ids.Inputs), tree.getChildWithName (ids.Inputs))
        || !sameChildren (previous.getChildWithName (ids.Outputs), tree.getChildWithName (ids.Outputs)))
        return false;

    const auto before = previous.getChildWithName (ids.Modules), now = tree.getChildWithName (ids.Modules);

    if (before.getNumChildren() != now.getNumChildren())
        return false;

    // Each slot must keep its module tree type; a slot without a configuration is compared by type
    // alone.
    for (int slot = 0; slot < now.getNumChildren(); ++slot)
    {
        const auto configuration = moduleConfigurations[slot];

        if (!before.getChild (slot).hasType (now.getChild (slot).getType())
            || (configuration != nullptr && !configuration->isSameForModule (before.getChild (slot), now.getChild (slot))))
            return false;
    }

    return true;
}

void Session::compareWhenRead (const juce::ValueTree& previous)
{
    const auto before = previous.getChildWithName (getIdentifierTable().Modules);

    for (int slot = 0; slot < moduleConfigurations.size(); ++slot)
    {
        // A slot whose old subtree has another type, or none (getChild() past the end gives an
        // invalid tree), is left out and never compared later.
        if (const auto configuration = moduleConfigurations[slot]; configuration != nullptr && before.getChild (slot).hasType (configuration->getTree().getType()))
            settingsBeforeRead[slot] = before.getChild (slot);
    }
}

void Session::moduleRegistersChanged (ModuleSessionConfiguration& configuration)
{
    // Once: the first read (or load) after a refresh decides.
    const auto slot = moduleConfigurations.indexOf (&configuration);
    // A configuration that is not in the array gives index -1, which is never a key, so it is
    // ignored.
    const auto found = settingsBeforeRead.find (slot);

    if (found == settingsBeforeRead.end())
        return;

    const auto before = found->second;
    // Erased before the comparison, so later reads of the same slot never mark the document again.
    settingsBeforeRead.erase (found);

    if (!configuration.isSameForModule (before, configuration.getTree()))
        markChanged();
}

void Session::moduleSettingsEdited (ModuleSessionConfiguration&)
{
    markChanged();
}

//==============================================================================
void Session::actionListenerCallback (const juce::String& text)
{
    // Exact, case-sensitive match; other broadcast texts are left to other listeners.
    if (text == controlChangeMessage)
        refresh();
}

void Session::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void Session::sampleRateChanged()
{
    postUpdate (&Session::updateSampleRate);
}

void Session::asioBufferSizeChanged()
{
    postUpdate (&Session::updateASIOBufferSize);
}

void Session::postUpdate (void (Session::*update)())
{
    // Only the weak reference travels: the update finds out whether we still exist.
    juce::MessageManager::callAsync ([session = juce::WeakReference<Session> (this), update]
                                     {
                                         if (Session* target = session)
                                             (target->*update)(); });
}

void Session::updateSampleRate()
{
    const auto rate = readSampleRate();

    // Without a unit readSampleRate() gives 0, and the tree keeps the rate it had.
    if (rate > 0)
        tree.setPropertyExcludingListener (this, getIdentifierTable().SampleRate, rate, nullptr);
}

void Session::updateASIOBufferSize()
{
    int size = 0;
    bool safeMode = false;
    readASIOSettings (size, safeMode);
    tree.setPropertyExcludingListener (this, getIdentifierTable().ASIOBufferSize, size, nullptr);
}

//==============================================================================
QVMXUInterfaceWindows::Ptr Session::getSelectedUnit() const
{
    // The lock is held only while taking the counted reference; the returned Ptr keeps the unit
    // valid once the lock is released.
    const juce::ScopedLock hold (context.unitList.getLock());
    return context.unitList.getSelectedUnit();
}

void Session::registerWith (QVMXUInterfaceWindows::Ptr unit)
{
    // One unit at a time: leaving the previous one means no unit still holds us when
    // we go, and an unplugged unit is not kept alive by us.
    if (registeredUnit == unit)
        return;

    if (registeredUnit != nullptr)
        registeredUnit->removeListener (this);

    registeredUnit = unit;

    if (registeredUnit != nullptr)
        registeredUnit->addListener (this);
}

void Session::markChanged()
{
    // Before the first build there is no document, and edits mark nothing.
    if (document != nullptr)
        document->changed();
}

void Session::setMessageText (const juce::String& text)
{
    message = text;
}

//==============================================================================
bool Session::isUnitConnected (int kind) const
{
    const auto unit = getSelectedUnit();

    // A unit that reports no modules counts as not connected for every kind.
    if (unit == nullptr || unit->hasNoModules())
        return false;

    switch (kind)
    {
        case qvmUnit:
            return !unit->isZTQ();
        case ztqUnit:
            return unit->isZTQ();
        default:
            return true;
    }
}

bool Session::isZTQUnit() const
{
    const auto unit = getSelectedUnit();
    return unit != nullptr && unit->isZTQ();
}

bool Session::hasBluetoothModule() const
{
    if (const auto unit = getSelectedUnit())
        for (auto* module : unit->getModules())
            if (module->getActualType() == bluetoothModuleType)
                return true;

    return false;
}

bool Session::hasNonComboModule() const
{
    // Without a unit, or with no modules, this is false.
    if (const auto unit = getSelectedUnit())
        for (auto* module : unit->getModules())
            if (module->getActualType() != comboModuleType)
                return true;

    return false;
}

ChannelAddress Session::findInputChannel (int unitChannel) const
{
    return findChannel (unitChannel, true);
}

ChannelAddress Session::findOutputChannel (int unitChannel) const
{
    return findChannel (unitChannel, false);
}

ChannelAddress Session::findChannel (int unitChannel, bool inputs) const
{
    const auto unit = getSelectedUnit();

    if (unit == nullptr || unitChannel < 0)
        return {};

    int first = 0;

    for (auto* module : unit->getModules())
    {
        const auto count = inputs ? module->getNumInputs() : module->getNumOutputs();

        // Walks the modules, summing their channel counts. With counts 8 and 2, unit channel 9
        // gives {second slot, 1, 9}, and 10 gives the empty address.
        if (unitChannel < first + count)
            return {module->getSlotIndex(), unitChannel - first, unitChannel};

        first += count;
    }

    return {};
}

juce::ValueTree Session::getInputTree (const ChannelAddress& address) const
{
    // Relies on the build's one child per unit channel; getChild() past the end gives an invalid
    // tree.
    return tree.getChildWithName (getIdentifierTable().Inputs).getChild (address.unitChannel);
}

juce::ValueTree Session::getOutputTree (const ChannelAddress& address) const
{
    return tree.getChildWithName (getIdentifierTable().Outputs).getChild (address.unitChannel);
}

juce::ValueTree Session::getModuleTree (int slot) const
{
    return tree.getChildWithName (getIdentifierTable().Modules).getChild (slot);
}
