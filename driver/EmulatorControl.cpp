/*
 * Gives tests a control surface over the emulated driver's shared state: each Emulator method
 * checks its arguments, then runs one transaction on its StateStore through run(), which turns a
 * failed transaction or a thrown EmulatorError into an EmulatorError for the caller. A body
 * returns true only when the state must be written; plugging, unplugging and setting changes also
 * queue broadcast texts or add notification events to the state. ScopedEmulatorFolder builds a
 * temporary folder tree, points the environment at it so code that resolves the folder from the
 * environment lands there, makes an Emulator on it and resets it. On destruction it tears this
 * down in reverse order.
 */
#include "EmulatorControl.h"
#include "Dfu.h"
#include "DriverApi.h"
#include "ModuleTable.h"
#include "StateStore.h"
#include "UnitControls.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::emu
{

namespace
{
    std::string deviceInstanceText (const UnitState& unit)
    {
        // Hex fields are zero-padded to 4, 4 and 8 digits: a productId of 0x12 and a serialNumber
        // of 26 end the text in "PID_0012\0000001A". snprintf truncates rather than overflows if
        // the text ever outgrew the buffer.
        char text[96];
        std::snprintf (text, sizeof (text), "USB\\VID_%04X&PID_%04X\\%08X", unsigned (vendorId), unsigned (unit.productId), unsigned (unit.serialNumber));
        return text;
    }

    UnitInfo infoOf (const UnitState& unit)
    {
        UnitInfo info;
        info.instanceId = unit.instanceId;
        info.present = unit.present;
        info.profile = profileOfUnit (unit);
        info.sampleRate = unit.sampleRate;
        info.deviceInstanceId = deviceInstanceText (unit);
        return info;
    }

    UnitState& requireUnit (EmulatorState& state, uint32_t unitId)
    {
        if (auto* unit = state.findUnit (unitId))
            return *unit;

        // Thrown inside a transaction body, this is caught by run(), which returns false so
        // nothing is written, and is rethrown once the transaction is over.
        throw EmulatorError ("no emulated unit with id " + std::to_string (unitId));
    }

    void requireSlot (int slot)
    {
        // Only two module slots exist; getModuleRegister relies on this check to index moduleTypes
        // by slot.
        if (slot < 0 || slot > 1)
            throw EmulatorError ("slot " + std::to_string (slot) + " does not exist (0 or 1)");
    }

    void removeFiles (const std::string& folder, const std::string& prefix)
    {
        if (auto* dir = ::opendir (folder.c_str()))
        {
            // Deletes every entry whose name starts with prefix. A missing folder, or a file that
            // cannot be removed, is passed over silently.
            while (auto* entry = ::readdir (dir))
                if (std::string (entry->d_name).rfind (prefix, 0) == 0)
                    ::unlink ((folder + "/" + entry->d_name).c_str());

            ::closedir (dir);
        }
    }
} // namespace

std::string deviceInstanceIdOf (const UnitState& unit)
{
    return deviceInstanceText (unit);
}

//==============================================================================
Emulator::Emulator (const std::string& stateFolder)
    : store (std::make_unique<StateStore> (stateFolder.empty() ? StateStore::resolveFolder() : stateFolder))
{
}

Emulator::~Emulator() = default;

std::string Emulator::defaultFolder()
{
    return StateStore::resolveFolder();
}

const std::string& Emulator::getFolder() const
{
    return store->getFolder();
}

std::string Emulator::getBusFolder()
{
    return store->getBusFolder();
}

namespace
{
    /** Runs a change and turns a failed transaction or a thrown error into EmulatorError. */
    template <typename Fn>
    void run (StateStore& store, Fn&& fn, bool startAfresh = false)
    {
        // Carries the message out of the transaction, because the body catches the error and
        // returns false instead of throwing through transact.
        std::string failure;
        const auto status = store.transact ([&] (EmulatorState& state)
                                            {
            try
            {
                return fn (state);
            }
            catch (const EmulatorError& e)
            {
                failure = e.what();
                return false;
            } },
                                            startAfresh);

        // A failed transaction is reported first, with the store's own error text; a body's error
        // is reported only when the transaction itself succeeded.
        if (status != statusOk)
            throw EmulatorError (store.getError());

        if (!failure.empty())
            throw EmulatorError (failure);
    }
} // namespace

void Emulator::reset (const std::vector<UnitProfile>& units)
{
    run (
        *store, [&] (EmulatorState& state)
        {
        // Generation and the event sequence survive the wipe. DriverProcess::deliver sets an event
        // only for sequences above a handle's signalledSequence, so restarting the sequence would
        // leave new events unsignalled.
        const bool hadUnits = ! state.units.empty();
        const auto generation = state.generation;
        const auto nextEvent = state.nextEventSequence;
        state = EmulatorState();
        state.generation = generation;
        state.nextEventSequence = nextEvent;

        // Instance ids restart from the fresh state's default, so two profiles get two consecutive
        // ids from that start.
        for (const auto& unit : units)
            state.units.push_back (makeUnit (unit, state.nextInstanceId++));

        // Removal is queued before arrival, and each only when there were units to remove or to
        // add; resetting an empty state to nothing queues neither.
        if (hadUnits)
            state.broadcasts.push_back ("removal");

        if (! units.empty())
            state.broadcasts.push_back ("arrival");

        // Flash files are removed in the same transaction. Ids restart, so a new unit could
        // otherwise read flash left behind by an old unit with the same id.
        removeFiles (store->getFolder(), "flash-");
        return true; },
        true);

    // The request log lives outside the state and is cleared only once the reset has succeeded.
    clearRequestLog();
}

void Emulator::reset (const std::vector<std::string>& profileTexts)
{
    std::vector<UnitProfile> units;

    // Every profile text is parsed before any state changes, so one bad text leaves the state
    // untouched.
    for (const auto& text : profileTexts)
        units.push_back (profile (text));

    reset (units);
}

std::vector<UnitInfo> Emulator::listUnits()
{
    std::vector<UnitInfo> list;
    run (*store, [&] (EmulatorState& state)
         {
        for (const auto& unit : state.units)
            list.push_back (infoOf (unit));

        // A read: returning false keeps the transaction from writing.
        return false; });
    return list;
}

UnitInfo Emulator::getUnit (uint32_t unitId)
{
    UnitInfo info;
    run (*store, [&] (EmulatorState& state)
         {
        info = infoOf (requireUnit (state, unitId));
        return false; });
    return info;
}

uint32_t Emulator::plug (const UnitProfile& unit)
{
    uint32_t id = 0;
    run (*store, [&] (EmulatorState& state)
         {
        // Ids come from a counter that only grows until the next reset, so an unplugged unit's id
        // is never given to another unit.
        id = state.nextInstanceId++;
        state.units.push_back (makeUnit (unit, id));
        state.broadcasts.push_back ("arrival");
        return true; });
    return id;
}

void Emulator::replug (uint32_t unitId)
{
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);

        // Replugging a present unit changes nothing and queues no arrival.
        if (unit.present)
            return false;

        unit.present = true;
        // Bumping plugCount invalidates handles opened before the unplug: DriverProcess::unitOf
        // compares it and answers statusDeviceNotPresent.
        ++unit.plugCount;
        state.broadcasts.push_back ("arrival");
        return true; });
}

void Emulator::unplug (uint32_t unitId)
{
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);

        // The unit stays listed while absent, so replug can bring it back under the same id.
        if (! unit.present)
            return false;

        unit.present = false;
        state.broadcasts.push_back ("removal");
        return true; });
}

//==============================================================================
void Emulator::setModuleRegister (uint32_t unitId, int slot, int reg, uint16_t value)
{
    requireSlot (slot);

    if (reg < 0 || reg > 255)
        throw EmulatorError ("register " + std::to_string (reg) + " does not exist");

    // Slot and register map to a control key: the selector is 3 for slot 0 and 131 for slot 1, and
    // the channel is the register. The value is stored little-endian, so 0x1234 becomes {0x34,
    // 0x12}.
    setControlValue (unitId, entityModules, uint8_t ((slot << 7) | 3), uint8_t (reg), {uint8_t (value), uint8_t (value >> 8)});
}

uint16_t Emulator::getModuleRegister (uint32_t unitId, int slot, int reg)
{
    requireSlot (slot);
    uint16_t value = 0;
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);
        const auto found = unit.controls.find (controlKey (entityModules, uint8_t ((slot << 7) | 3), uint8_t (reg)));

        // A stored value is used only when it has exactly two bytes. Otherwise the module type's
        // default applies, and a negative default means the register does not exist.
        if (found != unit.controls.end() && found->second.size() == 2)
            value = uint16_t (found->second[0] | (found->second[1] << 8));
        else if (const auto initial = defaultModuleRegister (unit.moduleTypes[size_t (slot)], reg); initial >= 0)
            value = uint16_t (initial);
        else
            throw EmulatorError ("the module in slot " + std::to_string (slot) + " has no register " + std::to_string (reg));

        return false; });
    return value;
}

void Emulator::setControlValue (uint32_t unitId, uint8_t entity, uint8_t selector, uint8_t channel, const std::vector<uint8_t>& bytes)
{
    run (*store, [&] (EmulatorState& state)
         {
        requireUnit (state, unitId).controls[controlKey (entity, selector, channel)] = bytes;
        return true; });
}

std::vector<uint8_t> Emulator::getControlValue (uint32_t unitId, uint8_t entity, uint8_t selector, uint8_t channel)
{
    std::vector<uint8_t> bytes;
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);
        const auto found = unit.controls.find (controlKey (entity, selector, channel));

        if (found != unit.controls.end())
            bytes = found->second;

        return false; });
    return bytes;
}

void Emulator::setTEDSImage (uint32_t unitId, int inputChannel, const std::vector<uint8_t>& image)
{
    // An empty image is allowed: it removes that channel's image rather than setting one.
    if (!image.empty() && image.size() != 128)
        throw EmulatorError ("a TEDS image has 128 bytes, not " + std::to_string (image.size()));

    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);

        // The channel range comes from the unit's module types, so it can only be checked inside
        // the transaction.
        if (inputChannel < 0 || inputChannel >= countInputs (unit.moduleTypes))
            throw EmulatorError ("unit " + std::to_string (unitId) + " has no input " + std::to_string (inputChannel));

        if (image.empty())
            unit.tedsImages.erase (inputChannel);
        else
            unit.tedsImages[inputChannel] = image;

        return true; });
}

void Emulator::setStoredName (uint32_t unitId, const std::string& name)
{
    if (name.size() > 16)
        throw EmulatorError ("a stored name has at most 16 characters");

    // The name is checked here first, and then stored as a calibration block in an ordinary
    // control value, like any other control.
    setControlValue (unitId, entityUnit, 137, 127, makeCalibrationBlock (name));
}

void Emulator::setFirmwareVersion (uint32_t unitId, uint32_t version)
{
    run (*store, [&] (EmulatorState& state)
         {
        requireUnit (state, unitId).firmwareVersion = version;
        return true; });
}

std::vector<uint8_t> Emulator::readModuleFlash (uint32_t unitId, int slot, uint32_t address, uint32_t size)
{
    requireSlot (slot);
    std::vector<uint8_t> bytes;
    run (*store, [&] (EmulatorState& state)
         {
        // Checks that the unit exists first, so an unknown id throws instead of reading flash for
        // it.
        requireUnit (state, unitId);
        bytes = store->readFlash (unitId, slot, address, size);
        return false; });
    return bytes;
}

std::vector<uint8_t> Emulator::readUnitFlash (uint32_t unitId, uint32_t address, uint32_t size)
{
    std::vector<uint8_t> bytes;
    run (*store, [&] (EmulatorState& state)
         {
        requireUnit (state, unitId);
        bytes = store->readFlash (unitId, StateStore::unitFlash, address, size);
        return false; });
    return bytes;
}

//==============================================================================
void Emulator::setMeterLevel (uint32_t unitId, bool input, int channel, double level)
{
    // The negated range test also rejects NaN, which fails both comparisons.
    if (channel < 0 || channel > 255 || !(level >= 0.0 && level <= 1.0))
        throw EmulatorError ("a meter level lies between 0 and 1 on channels 0 to 255");

    run (*store, [&] (EmulatorState& state)
         {
        // Input channels are keyed 0x100 above output channels: input 3 is 0x103 and output 3 is
        // 3.
        requireUnit (state, unitId).meterLevels[(input ? 0x100u : 0u) | uint32_t (channel)] = level;
        return true; });
}

void Emulator::setMetersMoving (bool moving)
{
    run (*store, [&] (EmulatorState& state)
         {
        state.metersMove = moving;
        return true; });
}

//==============================================================================
void Emulator::setSampleRate (uint32_t unitId, uint32_t rate)
{
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);
        unit.sampleRate = rate;
        // The notification is added even when the rate is unchanged.
        state.addEvent (driverNotifySampleRateChanged, unitId);
        return true; });
}

AsioSettings Emulator::getAsioSettings()
{
    AsioSettings settings;
    run (*store, [&] (EmulatorState& state)
         {
        settings = state.asio;
        return false; });
    return settings;
}

void Emulator::setAsioSettings (const AsioSettings& settings)
{
    if (settings.bufferSizes.size() > driverAsioMaxBufferSizes)
        throw EmulatorError ("at most " + std::to_string (driverAsioMaxBufferSizes) + " buffer sizes");

    run (*store, [&] (EmulatorState& state)
         {
        // Buffer-change events go out only when the preferred size differs, and then once for each
        // present unit; absent units get none.
        const bool sizeChanged = state.asio.preferredBufferSize != settings.preferredBufferSize;
        state.asio = settings;

        if (sizeChanged)
            for (const auto& unit : state.units)
                if (unit.present)
                    state.addEvent (driverNotifyAsioBufferChanged, unit.instanceId);

        return true; });
}

std::string Emulator::getSoundDeviceProfile (uint32_t unitId, uint32_t formatId)
{
    std::string name;
    run (*store, [&] (EmulatorState& state)
         {
        auto& unit = requireUnit (state, unitId);
        const auto found = unit.soundProfiles.find (formatId);
        // Without a stored profile, bit 0x100 of the format picks the name: 0x101 gives "rec" and
        // 0x001 gives "plb".
        name = found != unit.soundProfiles.end() ? found->second : std::string ((formatId & 0x100) != 0 ? "rec" : "plb");
        return false; });
    return name;
}

//==============================================================================
void Emulator::injectFault (const ControlFault& fault)
{
    // Checked before the transaction, so an invalid fault never reaches the state.
    if (fault.count < 1 || fault.status == 0)
        throw EmulatorError ("a fault needs a count of at least 1 and a non-zero status");

    run (*store, [&] (EmulatorState& state)
         {
        state.faults.push_back (fault);
        return true; });
}

void Emulator::failCall (const std::string& entryPoint, int count, uint32_t status)
{
    // Accepts only names with the entry-point prefix and no whitespace.
    if (entryPoint.rfind ("TUSBAUDIO_", 0) != 0 || entryPoint.find_first_of (" \t\n") != std::string::npos)
        throw EmulatorError ("\"" + entryPoint + "\" is not an entry point name");

    if (count < 1 || status == 0)
        throw EmulatorError ("a fault needs a count of at least 1 and a non-zero status");

    run (*store, [&] (EmulatorState& state)
         {
        // DriverProcess::call looks these up by entry-point name through takeCallFault and fails
        // the call before its body runs.
        state.callFaults.push_back ({ entryPoint, count, status });
        return true; });
}

void Emulator::setDfuFault (DfuFault fault, uint32_t status)
{
    run (*store, [&] (EmulatorState& state)
         {
        state.dfuFault = int (fault);
        state.dfuFaultStatus = status;
        return true; });
}

void Emulator::corruptModuleFlashWrites (int count)
{
    if (count < 0)
        throw EmulatorError ("a flash fault count is 0 or more");

    run (*store, [&] (EmulatorState& state)
         {
        state.flashWriteFaults = count;
        return true; });
}

void Emulator::setDfuTiming (const DfuTiming& timing)
{
    run (*store, [&] (EmulatorState& state)
         {
        state.dfuTiming = timing;
        return true; });
}

void Emulator::clearFaults()
{
    run (*store, [&] (EmulatorState& state)
         {
        state.faults.clear();
        state.callFaults.clear();
        state.dfuFault = int (DfuFault::none);
        // The fault kind returns to none, but dfuFaultStatus and dfuTiming keep their values.
        state.flashWriteFaults = 0;
        return true; });
}

//==============================================================================
std::vector<RequestRecord> Emulator::requestLog()
{
    // The log is read directly from the store, outside any transaction.
    return store->readLog();
}

void Emulator::clearRequestLog()
{
    store->clearLog();
}

std::vector<uint8_t> Emulator::buildFirmwareImage (uint32_t version, size_t size, uint16_t productId)
{
    return velto::emu::buildFirmwareImage (version, size, productId);
}

//==============================================================================
ScopedEmulatorFolder::ScopedVariable::ScopedVariable (const char* variableName, const std::string& value)
    : name (variableName)
{
    // Saves any previous value so the destructor can restore it exactly, or unset the variable
    // when there was none.
    if (const char* previous = std::getenv (name))
    {
        hadPreviousValue = true;
        previousValue = previous;
    }

    ::setenv (name, value.c_str(), 1);
}

ScopedEmulatorFolder::ScopedVariable::~ScopedVariable()
{
    if (hadPreviousValue)
        ::setenv (name, previousValue.c_str(), 1);
    else
        ::unsetenv (name);
}

ScopedEmulatorFolder::ScopedEmulatorFolder (const std::vector<std::string>& profileTexts)
{
    const char* base = std::getenv ("VELTO_TEST_TMP");
    // VELTO_TEST_TMP picks the parent when it is set and non-empty. A failing mkdir is ignored
    // because the parent may already exist; mkdtemp then reports any real problem.
    std::string parent = base != nullptr && *base != 0 ? base : "/tmp";
    ::mkdir (parent.c_str(), 0711);
    std::string pattern = parent + "/velto-emu-XXXXXX";

    // mkdtemp replaces the XXXXXX in place inside pattern's buffer, so pattern then holds the
    // created path.
    if (::mkdtemp (pattern.data()) == nullptr)
        throw EmulatorError ("cannot make a temporary folder in " + parent);

    root = pattern;
    path = root + "/state";
    runtimePath = root + "/runtime";

    try
    {
        // If any folder cannot be made, the catch below removes the whole tree.
        for (const auto& folder : {path, runtimePath, root + "/xdg-state", root + "/xdg-config"})
            if (::mkdir (folder.c_str(), 0700) != 0)
                throw EmulatorError ("cannot make the folder " + folder);

        // Set before the Emulator exists, so code that resolves the folder from the environment in
        // this process finds the same folders.
        stateVariable = std::make_unique<ScopedVariable> ("VELTO_EMU_STATE_DIR", path);
        runtimeVariable = std::make_unique<ScopedVariable> ("XDG_RUNTIME_DIR", runtimePath);
        emu = std::make_unique<Emulator> (path);
        emu->reset (profileTexts);
    }
    catch (...)
    {
        // Members that were already built, such as set variables, are destroyed as the constructor
        // throws, which restores the environment. This only removes the tree before rethrowing.
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
        throw;
    }
}

ScopedEmulatorFolder::~ScopedEmulatorFolder()
{
    // The emulator is closed first, then the variables are restored in reverse order of setting,
    // and only then is the tree deleted.
    emu.reset();
    runtimeVariable.reset();
    stateVariable.reset();

    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

std::map<std::string, std::string> ScopedEmulatorFolder::getProgramEnvironment() const
{
    // Meant for child programs: it adds XDG_STATE_HOME and XDG_CONFIG_HOME, which this process
    // never sets for itself.
    return {{"VELTO_EMU_STATE_DIR", path},
            {"XDG_RUNTIME_DIR", runtimePath},
            {"XDG_STATE_HOME", root + "/xdg-state"},
            {"XDG_CONFIG_HOME", root + "/xdg-config"}};
}

} // namespace velto::emu
