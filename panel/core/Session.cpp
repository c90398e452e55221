// The session model: refresh and build from the unit, the unit's notifications and
// the queries. Control writes and reads are in SessionControls.cpp, files and the
// document in SessionFiles.cpp.
#include "Session.h"

#include "IdentifierTable.h"
#include "Settings.h"
#include "TreeValues.h"

namespace
{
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
    registerWith (nullptr);
    masterReference.clear();
}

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
        if (unit->hasNoModules())
            return;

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
    retiredDocument.reset();
}

void Session::createModuleConfigurations (QVMXUInterfaceWindows& unit)
{
    // The module objects hold the actual types the unit reported when it was opened, so
    // there is one entry for each module the build walks, without another request.
    moduleConfigurations.clear();

    for (auto* module : unit.getModules())
    {
        auto configuration = createModuleSessionConfiguration (context, module->getActualType(), module->getSlotIndex(), &message);
        moduleConfigurations.add (configuration);

        if (configuration != nullptr && onModuleConfigurationCreated)
            onModuleConfigurationCreated (*configuration);
    }
}

void Session::buildFromUnit (QVMXUInterfaceWindows::Ptr unit, bool quiet)
{
    setMessageText ({});
    tree.removeAllProperties (nullptr);
    tree.removeAllChildren (nullptr);

    const auto selected = getSelectedUnit();

    if (selected == nullptr || selected->hasNoModules() || unit == nullptr)
    {
        setMessageText ("Device not found");
        return;
    }

    const auto isZTQ = unit->isZTQ();
    const auto extension = isZTQ ? ".ztqsession" : ".qvmsession";
    // A rebuild may come from a listener of the old document; it goes once all are told.
    retiredDocument = std::move (document);
    document = std::make_unique<Document> (*this, extension, juce::String ("*") + extension + ";*." + unit->getModelName());

    buildRootProperties (*unit);

    if (isZTQ)
        buildZTQTree();

    buildInputsTree (*unit);
    buildOutputsTree (*unit);
    buildModulesTree (unit, quiet);
    unit->readCalibrationBlock();
}

void Session::buildRootProperties (QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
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
    ztq.setProperty (ids.ImpedanceMode, impedanceMode != 0, nullptr);
    tree.appendChild (ztq, nullptr);
}

void Session::buildInputsTree (QVMXUInterfaceWindows& unit)
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree inputs (ids.Inputs);
    int unitChannel = 0;

    for (auto* module : unit.getModules())
    {
        for (int channel = 0; channel < module->getNumInputs(); ++channel, ++unitChannel)
        {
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
        if (auto configuration = moduleConfigurations[slot])
            configuration->buildTreeFromHardware (unit, modules, quiet);
        else
            modules.appendChild (juce::ValueTree (ids.Module), nullptr);
    }

    tree.appendChild (modules, nullptr);
}

//==============================================================================
void Session::actionListenerCallback (const juce::String& text)
{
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

        if (unitChannel < first + count)
            return {module->getSlotIndex(), unitChannel - first, unitChannel};

        first += count;
    }

    return {};
}

juce::ValueTree Session::getInputTree (const ChannelAddress& address) const
{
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
