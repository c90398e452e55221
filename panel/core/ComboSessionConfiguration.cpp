/*
 * Keeps a combination module's settings in its ComboModule subtree and its readings in a cache of
 * register words. Each setter stores a value in the subtree, encodes the register that holds it
 * and writes that register to the selected unit through writeRegister(), then stores the result
 * text as the message. buildTreeFromHardware() reads the firmware register at once and queues a
 * ReadRegistersTask. That task reads every register on its own thread, and its finish calls
 * registersRead(), which fills the cache and rewrites the subtree from the decoded words.
 * pollStatusRegisters() refreshes only the status registers and turns an over-current into subtree
 * flags.
 */
#include "ComboSessionConfiguration.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

#include "session/SessionFileCheck.h"
#include "session/ValueReaders.h"

#include <limits>
#include <optional>
#include <tuple>

namespace ComboMap = CombinationRegisterMap;

namespace
{
// A module firmware word that marks a module in need of an update whatever its version.
constexpr juce::uint16 brokenFirmwareWord = 0x80B0;

// The registers pollStatusRegisters() refreshes, in the order it reads them.
constexpr int statusRegisters[] = {ComboMap::auxRegister, ComboMap::measuredVoltageRegister, ComboMap::currentRegister, ComboMap::pressureRegister, ComboMap::temperatureRegister, ComboMap::humidityRegister};

// Clamps in 64 bits before narrowing, so a stored value far outside int still maps to the first or
// last range; with four ranges, 9 gives 3 and -1 gives 0.
int limitRangeIndex (juce::int64 index)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) ComboMap::numCurrentRanges - 1, index);
}

// The value of one count times the largest count gives the top of the range. It is the default
// threshold and the upper limit that setCurrentRange() and writeOverCurrentThreshold() apply.
double highestThreshold (int rangeIndex)
{
    return ComboMap::ampsPerStep (rangeIndex) * ComboMap::maxThresholdCount;
}

/** The ComboModule keys a loaded subtree brings, with how each is read. */
const ModuleSessionConfiguration::KeyKinds& comboKeys()
{
    using Kind = ModuleSessionConfiguration::ValueKind;
    const auto& ids = getIdentifierTable();
    // Built once, on the first call. withValuesRead() uses each kind to decide how it converts the
    // loaded property of that name.
    static const ModuleSessionConfiguration::KeyKinds keys{{ids.AUX_OUTPUT, Kind::wholeNumber},
                                                           {ids.VARIABLE_DC_POWER_ENABLED, Kind::flag},
                                                           {ids.TARGET_MILLIVOLTS, Kind::wholeNumber},
                                                           {ids.DC5V_POWER_ENABLED, Kind::flag},
                                                           {ids.DC_CURRENT_RANGE, Kind::wholeNumber},
                                                           {ids.OVER_CURRENT_THRESHOLD_AMPERES, Kind::decimal},
                                                           {ids.OverCurrentDetected, Kind::flag}};
    return keys;
}

/** The register words a ComboModule subtree gives the module: power (4), AUX outputs
    (3) and over-current (6, none for a threshold it cannot hold).
*/
std::tuple<juce::uint16, juce::uint16, std::optional<juce::uint16>> registerWordsOf (const juce::ValueTree& settings)
{
    const auto& ids = getIdentifierTable();
    ComboMap::DCPower power;
    power.fiveVoltOn = readFlag (settings[ids.DC5V_POWER_ENABLED]);
    power.variableOn = readFlag (settings[ids.VARIABLE_DC_POWER_ENABLED]);
    // A stored number beyond int is clamped before the cast, so it cannot wrap to a value with the
    // opposite sign.
    power.targetMillivolts = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), readWholeNumber (settings[ids.TARGET_MILLIVOLTS]));
    // Only the low byte reaches the AUX word, so stored outputs of 256 and 0 give the same word.
    const auto outputs = (juce::uint8) (readWholeNumber (settings[ids.AUX_OUTPUT]) & 0xFF);
    const auto range = limitRangeIndex (readWholeNumber (settings[ids.DC_CURRENT_RANGE]));

    // The threshold goes through the same nearest rounding as getOverCurrentRegister(). Two
    // thresholds that round to the same count therefore give equal words.
    return {ComboMap::encodeDCPower (power), ComboMap::auxWordForOutputs (outputs), ComboMap::encodeOverCurrent (range, (double) settings[ids.OVER_CURRENT_THRESHOLD_AMPERES], ComboMap::CountRounding::nearest)};
}
} // namespace

ComboSessionConfiguration::ComboSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue)
    : ModuleSessionConfiguration (coreContext, moduleSlot, messageValue, createDefaultTree())
{
}

ComboSessionConfiguration::~ComboSessionConfiguration() = default;

//==============================================================================
bool ComboSessionConfiguration::isFirmwareOutOfDate (int version) const
{
    // The word is compared as a number, so a version above the cached word (for example 0x0103
    // against 0x0102) counts as out of date.
    const auto firmware = registers[ComboMap::firmwareVersionRegister];
    return firmware == ComboMap::noReading || firmware == brokenFirmwareWord || version > (int) firmware;
}

juce::uint16 ComboSessionConfiguration::getFirmwareVersion() const
{
    return registers[ComboMap::firmwareVersionRegister];
}

juce::String ComboSessionConfiguration::getFirmwareText() const
{
    return ComboMap::firmwareVersionText (registers[ComboMap::firmwareVersionRegister]);
}

void ComboSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet)
{
    // The base call runs first and attaches the subtree before any register work starts.
    ModuleSessionConfiguration::buildTreeFromHardware (unit, parent, quiet);

    auto firmware = ComboMap::noReading;

    // On a failed read, whatever the call left in firmware is replaced by noReading.
    if (unit == nullptr || unit->getModuleRegister (getSlot(), ComboMap::firmwareVersionRegister, firmware).failed())
        firmware = ComboMap::noReading;

    registers[ComboMap::firmwareVersionRegister] = firmware;

    // Serial number and AUX lines count as unread until the background read is in.
    for (auto index : {ComboMap::serialHighRegister, ComboMap::serialLowRegister, ComboMap::auxRegister})
        registers[(size_t) index] = ComboMap::noReading;

    // The background read targets the selected unit, not the unit passed to this method.
    readRegisters();
}

void ComboSessionConfiguration::applyTree (const juce::ValueTree& loaded)
{
    // The checks short-circuit, so checkTree() only sees a valid subtree of the ComboModule type.
    if (!loaded.isValid() || loaded.getType() != getIdentifierTable().ComboModule || checkTree (loaded).failed())
    {
        setMessage (invalidFileFormat);
        return;
    }

    // Properties are converted by kind first, then copied. The module then gets every register
    // from the new subtree values.
    copyPropertiesExactly (getTree(), withValuesRead (loaded, comboKeys()));
    writeRegisters();
}

juce::Result ComboSessionConfiguration::checkTree (const juce::ValueTree& loaded) const
{
    return velto::session::SessionFileCheck::checkModule (velto::session::UnitDescription::ModuleKind::combination, loaded, getSlot());
}

juce::ValueTree ComboSessionConfiguration::getDefaultTree() const
{
    return createDefaultTree();
}

bool ComboSessionConfiguration::isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    // OverCurrentDetected gives no register word, so two subtrees that differ only in that flag
    // compare as the same.
    return first.getType() == second.getType() && registerWordsOf (first) == registerWordsOf (second);
}

juce::ValueTree ComboSessionConfiguration::createDefaultTree()
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree defaults (ids.ComboModule);
    // 255 sets all eight AUX outputs on.
    defaults.setProperty (ids.AUX_OUTPUT, 255, nullptr);
    defaults.setProperty (ids.VARIABLE_DC_POWER_ENABLED, 0, nullptr);
    defaults.setProperty (ids.TARGET_MILLIVOLTS, ComboMap::minTargetMillivolts, nullptr);
    defaults.setProperty (ids.DC5V_POWER_ENABLED, false, nullptr);
    defaults.setProperty (ids.DC_CURRENT_RANGE, 0, nullptr);
    // The default threshold is the highest one range 0 can hold.
    defaults.setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, highestThreshold (0), nullptr);
    return defaults;
}

//==============================================================================
void ComboSessionConfiguration::setAuxOutBit (int bit, bool on)
{
    // Only bits 0 to 7 exist in the output byte. A debug build stops at the assertion; otherwise
    // the call does nothing.
    if (bit < 0 || bit > 7)
    {
        jassertfalse;
        return;
    }

    const auto& ids = getIdentifierTable();
    auto outputs = (juce::uint16) readWholeNumber (getTree()[ids.AUX_OUTPUT]);
    // For example, outputs 0x0F with bit 5 on give 0x2F, and with bit 0 off give 0x0E.
    outputs = (juce::uint16) (on ? (outputs | (1 << bit)) : (outputs & ~(1 << bit)));
    getTree().setProperty (ids.AUX_OUTPUT, (int) outputs, nullptr);

    if (auto unit = getSelectedUnit())
        setMessage (writeRegister (*unit, ComboMap::auxRegister, ComboMap::auxWordForOutputs ((juce::uint8) (outputs & 0xFF))));

    // Listeners hear of the edit even when no unit was selected or the write failed.
    callEditListeners();
}

void ComboSessionConfiguration::setDC5VPowerEnabled (bool enabled)
{
    setPowerProperty (getIdentifierTable().DC5V_POWER_ENABLED, enabled);
}

void ComboSessionConfiguration::setVariableDCPowerEnabled (bool enabled)
{
    setPowerProperty (getIdentifierTable().VARIABLE_DC_POWER_ENABLED, enabled);
}

void ComboSessionConfiguration::setTargetMillivolts (int millivolts)
{
    getTree().setProperty (getIdentifierTable().TARGET_MILLIVOLTS, millivolts, nullptr);
    // Without a unit, writePowerRegister() returns empty text, so the message is cleared.
    setMessage (writePowerRegister());
    callEditListeners();
}

void ComboSessionConfiguration::setPowerProperty (const juce::Identifier& key, bool enabled)
{
    // Both supplies and the target share one register, so each change re-encodes all three from
    // the subtree.
    getTree().setProperty (key, enabled, nullptr);
    setMessage (writePowerRegister());
    callEditListeners();
}

void ComboSessionConfiguration::setCurrentRange (int index)
{
    const auto& ids = getIdentifierTable();
    const auto range = limitRangeIndex (index);
    // The threshold is reset to the new range's top before the range itself is stored.
    // writeOverCurrentThreshold() then reads both back from the subtree.
    getTree().setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, highestThreshold (range), nullptr);
    getTree().setProperty (ids.DC_CURRENT_RANGE, range, nullptr);
    writeOverCurrentThreshold();
    callEditListeners();
}

void ComboSessionConfiguration::setOverCurrentThreshold (double amperes)
{
    // Stored unchecked. writeOverCurrentThreshold() lowers only a value above the range's top.
    getTree().setProperty (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, amperes, nullptr);
    writeOverCurrentThreshold();
    callEditListeners();
}

void ComboSessionConfiguration::clearOverCurrent()
{
    // The flag is cleared in the subtree even without a unit. No edit listeners are called.
    getTree().setProperty (getIdentifierTable().OverCurrentDetected, false, nullptr);

    if (auto unit = getSelectedUnit())
        setMessage (writeRegister (*unit, ComboMap::currentRegister, ComboMap::clearOverCurrentWord));
}

//==============================================================================
bool ComboSessionConfiguration::getAuxOutBit (int bit) const
{
    return bit >= 0 && bit < 16 && ((readWholeNumber (getTree()[getIdentifierTable().AUX_OUTPUT]) >> bit) & 1) != 0;
}

bool ComboSessionConfiguration::isDC5VPowerEnabled() const
{
    return readFlag (getTree()[getIdentifierTable().DC5V_POWER_ENABLED]);
}

bool ComboSessionConfiguration::isVariableDCPowerEnabled() const
{
    return readFlag (getTree()[getIdentifierTable().VARIABLE_DC_POWER_ENABLED]);
}

int ComboSessionConfiguration::getTargetMillivolts() const
{
    const auto millivolts = readWholeNumber (getTree()[getIdentifierTable().TARGET_MILLIVOLTS]);
    // Clamped to int so that a loaded 64-bit value cannot wrap.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), millivolts);
}

double ComboSessionConfiguration::getOverCurrentThreshold() const
{
    return (double) getTree()[getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES];
}

int ComboSessionConfiguration::getCurrentRangeIndex() const
{
    return limitRangeIndex (readWholeNumber (getTree()[getIdentifierTable().DC_CURRENT_RANGE]));
}

const CurrentRange& ComboSessionConfiguration::getCurrentRange() const
{
    // The index has already been limited by getCurrentRangeIndex() before the lookup.
    return *ComboMap::findCurrentRange (getCurrentRangeIndex());
}

bool ComboSessionConfiguration::getAuxInBit (int bit) const
{
    return bit >= 0 && bit < 8 && ((ComboMap::auxInputs (registers[ComboMap::auxRegister]) >> bit) & 1) != 0;
}

int ComboSessionConfiguration::getMeasuredMillivolts() const
{
    return ComboMap::measuredMillivolts (registers[ComboMap::measuredVoltageRegister]);
}

double ComboSessionConfiguration::getDCCurrentAmperes() const
{
    // The counts are scaled by the range stored in the subtree, not by the range in cached
    // register 6.
    return ComboMap::currentAmperes (registers[ComboMap::currentRegister], getCurrentRangeIndex());
}

juce::uint32 ComboSessionConfiguration::getSerialNumber() const
{
    return ComboMap::serialNumber (registers[ComboMap::serialHighRegister], registers[ComboMap::serialLowRegister]);
}

int ComboSessionConfiguration::getPressureHectopascals() const
{
    return ComboMap::pressureField (registers[ComboMap::pressureRegister]);
}

int ComboSessionConfiguration::getTemperatureCode() const
{
    return ComboMap::temperatureField (registers[ComboMap::temperatureRegister]);
}

int ComboSessionConfiguration::getHumidityPercent() const
{
    return ComboMap::humidityField (registers[ComboMap::humidityRegister]);
}

juce::uint16 ComboSessionConfiguration::getRegister (int index) const
{
    // An index outside the cache returns 0 instead of reading past the array.
    return juce::isPositiveAndBelow (index, ComboMap::numRegisters) ? registers[(size_t) index] : (juce::uint16) 0;
}

//==============================================================================
juce::String ComboSessionConfiguration::writePowerRegister()
{
    auto unit = getSelectedUnit();

    // Empty text means no error, so writeRegisters() goes on to the next register when no unit is
    // selected.
    if (unit == nullptr)
        return {};

    ComboMap::DCPower power;
    power.fiveVoltOn = isDC5VPowerEnabled();
    power.variableOn = isVariableDCPowerEnabled();
    power.targetMillivolts = getTargetMillivolts();
    return writeRegister (*unit, ComboMap::dcPowerRegister, ComboMap::encodeDCPower (power));
}

std::optional<juce::uint16> ComboSessionConfiguration::getOverCurrentRegister() const
{
    // Rounds the threshold to the nearest count of the stored range.
    return ComboMap::encodeOverCurrent (getCurrentRangeIndex(), getOverCurrentThreshold(), ComboMap::CountRounding::nearest);
}

void ComboSessionConfiguration::writeOverCurrentThreshold()
{
    const auto limit = highestThreshold (getCurrentRangeIndex());
    const auto threshold = getOverCurrentThreshold();

    // Only the upper end is limited: with a top of L, any higher threshold is stored as L before
    // the write.
    if (threshold > limit)
        getTree().setProperty (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, limit, nullptr);

    if (auto unit = getSelectedUnit())
        setMessage (writeOverCurrentRegister (*unit));
}

void ComboSessionConfiguration::writeRegisters()
{
    auto unit = getSelectedUnit();

    if (unit == nullptr)
        return;

    // Writes go in the order power, AUX, over-current. Each one runs only if the one before
    // returned empty text, so the first failure's text is the one stored.
    auto result = writePowerRegister();

    if (result.isEmpty())
        result = writeRegister (*unit, ComboMap::auxRegister, ComboMap::auxWordForOutputs ((juce::uint8) (readWholeNumber (getTree()[getIdentifierTable().AUX_OUTPUT]) & 0xFF)));

    if (result.isEmpty())
        result = writeOverCurrentRegister (*unit);

    setMessage (result);
}

juce::String ComboSessionConfiguration::writeRegister (QVMXUInterfaceWindows& unit, int registerIndex, juce::uint16 word)
{
    // The error text of a successful Result is empty, which callers read as success.
    return unit.setModuleRegister (getSlot(), registerIndex, word).getErrorMessage();
}

juce::String ComboSessionConfiguration::writeOverCurrentRegister (QVMXUInterfaceWindows& unit)
{
    // A negative or non-finite threshold (a session file can hold one) would wrap into a
    // high count and weaken the protection: write nothing and say the file is bad.
    if (const auto word = getOverCurrentRegister())
        return writeRegister (unit, ComboMap::overCurrentRegister, *word);

    // The threshold gave no register word, so nothing is written and the file-format message
    // stands as the result.
    return invalidFileFormat;
}

void ComboSessionConfiguration::readRegisters()
{
    auto unit = getSelectedUnit();

    // Nothing is queued then, so the listeners are not called either.
    if (unit == nullptr || unit->hasNoModules())
        return;

    // The task gets a copy of the current pauses; later changes to pauses leave it alone.
    addTask (new ReadRegistersTask (*this, getTaskState(), unit, getSlot(), pauses));
}

void ComboSessionConfiguration::registersRead (const juce::String& result, const std::vector<juce::uint16>& words)
{
    // A read cut short by a cancel has no error text but not all words either.
    if (result.isEmpty() && words.size() == registers.size())
    {
        // The words arrive in register order from index 0, so they replace the cache one for one.
        std::copy (words.begin(), words.end(), registers.begin());

        const auto& ids = getIdentifierTable();
        const auto power = ComboMap::decodeDCPower (registers[ComboMap::dcPowerRegister]);
        const auto overCurrent = registers[ComboMap::overCurrentRegister];
        auto moduleTree = getTree();

        moduleTree.setProperty (ids.AUX_OUTPUT, (int) ComboMap::auxOutputs (registers[ComboMap::auxRegister]), nullptr);
        moduleTree.setProperty (ids.VARIABLE_DC_POWER_ENABLED, power.variableOn, nullptr);
        moduleTree.setProperty (ids.TARGET_MILLIVOLTS, power.targetMillivolts, nullptr);
        moduleTree.setProperty (ids.DC5V_POWER_ENABLED, power.fiveVoltOn, nullptr);
        // The range must be stored before the next line: getCurrentRange() reads it back to turn
        // the threshold count into amperes.
        moduleTree.setProperty (ids.DC_CURRENT_RANGE, ComboMap::currentRangeIndex (overCurrent), nullptr);
        // For example, a count of n in a range with step s gives a stored threshold of n times s.
        moduleTree.setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, ComboMap::thresholdCount (overCurrent) * getCurrentRange().ampsPerStep, nullptr);
    }

    // Runs on failure and on cancel too, so listeners always learn that the read ended.
    setMessage (result);
    callListeners();
}

void ComboSessionConfiguration::pollStatusRegisters()
{
    if (auto unit = getSelectedUnit())
    {
        for (auto index : statusRegisters)
        {
            auto word = ComboMap::noReading;

            // A failed read stops the loop. Registers not yet read keep their earlier cached
            // words, and the error is not stored.
            if (unit->getModuleRegister (getSlot(), index, word).failed())
                break;

            registers[(size_t) index] = word;
        }
    }

    // Tests the cached current word, even when no unit is selected or the reads stopped early.
    // Only the subtree changes; nothing is written to the module.
    if (ComboMap::isOverCurrent (registers[ComboMap::currentRegister]))
    {
        const auto& ids = getIdentifierTable();
        getTree().setProperty (ids.VARIABLE_DC_POWER_ENABLED, false, nullptr);
        getTree().setProperty (ids.OverCurrentDetected, true, nullptr);
    }
}

//==============================================================================
ComboSessionConfiguration::ReadRegistersTask::ReadRegistersTask (ComboSessionConfiguration& owner, juce::ValueTree taskState, QVMXUInterfaceWindows::Ptr unitToRead, int moduleSlot, ReadPauses readPauses)
    : ThreadedBackgroundTask ("QVM-C module", taskState, {}),
      configuration (&owner),
      pauses (readPauses),
      unit (std::move (unitToRead)),
      slot (moduleSlot)
{
    // Updating is set when the task is created, so it already shows while the task waits in the
    // queue.
    taskState.setProperty (getIdentifierTable().Updating, true, nullptr);
}

ComboSessionConfiguration::ReadRegistersTask::~ReadRegistersTask()
{
    // Waits for the thread to finish before the members it uses, unit and values, are destroyed.
    waitForThreadToEnd();
}

void ComboSessionConfiguration::ReadRegistersTask::runThreadedTask()
{
    wait (pauses.beforeFirstRead);

    for (int index = 0; index < ComboMap::numRegisters && !threadShouldExit(); ++index)
    {
        auto word = ComboMap::noReading;
        const auto readResult = unit->getModuleRegister (slot, index, word);
        // Set after each read, so the result ends as the error of the failing read, or as empty
        // text.
        setResult (readResult.getErrorMessage());

        // Leaves values short, and registersRead() ignores a short list.
        if (readResult.failed())
            return;

        values.push_back (word);
        wait (pauses.betweenReads);

        // A cancel during the pause returns with empty text and fewer words than registers.
        if (threadShouldExit())
            return;

        // Progress is the index over the register count; with 13 registers, the last step reports
        // 12/13.
        setProgress (index / (double) ComboMap::numRegisters);
    }
}

void ComboSessionConfiguration::ReadRegistersTask::threadedTaskFinished()
{
    // The weak reference is null once the configuration has been deleted, and then the words are
    // dropped.
    if (auto* owner = configuration.get())
        owner->registersRead (getResult(), values);

    // Updating is cleared before the base finish runs, whether or not an owner received the words.
    getStateTree().setProperty (getIdentifierTable().Updating, false, nullptr);
    ThreadedBackgroundTask::threadedTaskFinished();
}
