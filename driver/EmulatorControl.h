#pragma once

#include "EmulatorStatus.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/**
    Control of the emulated units behind libveltoqvmapi_x64.so.

    The emulating driver library keeps its units in a state folder shared by
    every process of the user: $VELTO_EMU_STATE_DIR when set (tests point it at
    a temporary folder), else $XDG_STATE_HOME/velto-emu, else
    ~/.local/state/velto-emu. This API (static library velto_emu_control, no
    JUCE) edits that same folder, so a test can set up units, plug and unplug
    them, inject faults and read the request log while the code under test
    talks to the library. The command-line tool veltoemu offers the same.

    Units are numbered by instance id: reset() gives them 1, 2, 3... in list
    order; plug() of a new profile takes the next free id. A unit keeps its id
    when it is unplugged and plugged again, and across a firmware download.
*/
namespace velto::emu
{

/** Thrown for a refused argument, an unusable state folder or a corrupt state file. */
class EmulatorError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** Module type codes, as the unit reports them per slot. */
enum ModuleType : uint8_t
{
    moduleNone = 0,
    moduleAnalog = 1,      ///< QVM-A
    moduleSpeaker = 2,     ///< QVM-S
    moduleMicrophone = 3,  ///< QVM-M
    moduleLine = 4,        ///< QVM-L
    moduleTdm = 6,         ///< QVM-T (5 and 11 are TDM variants too)
    moduleCombination = 7, ///< QVM-C
    moduleHeadphone = 9,   ///< QVM-H
    moduleBluetooth = 10,  ///< QVM-B
    moduleZtqAnalog = 14,
    moduleZtqDigital = 15
};

constexpr uint32_t vendorId = 0x7A5D;
constexpr uint16_t qvmProductId = 0x00A0;
constexpr uint16_t ztqProductId = 176;

/** Extension units of a unit. */
enum Entity : uint8_t
{
    entityUnit = 161,
    entityModules = 164,
    entityZtq = 176
};

/** What one emulated unit is made of. Start from profile() and change fields. */
struct UnitProfile
{
    std::string name = "default"; ///< the profile it came from (shown by veltoemu)
    uint16_t productId = qvmProductId;
    uint32_t firmwareVersion = 0x5038; ///< the driver-reported revision
    uint32_t usbMode = 0;              ///< 0: served by the driver
    std::array<uint8_t, 2> moduleTypes{moduleAnalog, moduleCombination};
    std::array<uint8_t, 2> actualModuleTypes{moduleAnalog, moduleCombination};
    uint32_t serialNumber = 0;                      ///< 0: derived from the instance id
    std::string storedName;                         ///< name in the calibration block (up to 16 characters)
    std::map<int, std::vector<uint8_t>> tedsImages; ///< input channel -> 128-byte image; others read all 0xFF
};

/** The names that profile() accepts, with a one-line description each. */
std::vector<std::pair<std::string, std::string>> profileDescriptions();

/**
    Builds a profile from a text: a name from profileDescriptions(), optionally
    followed by ":key=value" options: fw=<hex>, mode=<n>, pid=<n>, slots=<two letters>
    (a s m l t c h b z d, '-' for an empty slot), actual=<code>,<code> (the actual module
    type codes of the two slots, in decimal; after slots=, which sets both kinds),
    serial=<n>, name=<stored name>, teds=<input channel> (a microphone image on that input).
    Example: "default:fw=4037:slots=a-". Throws EmulatorError for an unknown name or option.
*/
UnitProfile profile (const std::string& text);

/** One unit as the state holds it now. */
struct UnitInfo
{
    uint32_t instanceId = 0;
    bool present = false;
    UnitProfile profile; ///< with the current firmware version
    uint32_t sampleRate = 0;
    std::string deviceInstanceId; ///< the text TUSBAUDIO_GetDeviceInstanceIdString gives
};

/** One control request as the library saw it. */
struct RequestRecord
{
    int processId = 0;
    uint32_t unitId = 0;
    bool isSet = false;
    uint8_t entity = 0, selector = 0, channel = 0;
    uint32_t length = 0;
    std::vector<uint8_t> bytes; ///< SET: the bytes sent; GET: the bytes returned (empty on failure)
    uint32_t status = 0;
};

/** Makes the next `count` requests that match fail with `status`. */
struct ControlFault
{
    uint32_t unitId = 0;                          ///< 0: any unit
    int entity = -1, selector = -1, channel = -1; ///< -1: any
    int direction = 0;                            ///< 0 both, 1 GET only, 2 SET only
    int count = 1;
    uint32_t status = statusInjectedFailure;
};

/** What the next firmware download or revert does. */
enum class DfuFault
{
    none,  ///< runs as the image says
    stall, ///< stays in state 3 without progress until TUSBAUDIO_EndDfuProc
    fail   ///< ends in state 6 with the given completion status, old firmware kept
};

/** Time in milliseconds that each DFU phase (states 2, 3 and 4) lasts. */
struct DfuTiming
{
    uint32_t prepareMs = 100, writeMs = 400, rebootMs = 100;
};

/** The driver's ASIO instance 0. */
struct AsioSettings
{
    uint32_t instanceId = 1;
    uint32_t preferredBufferSize = 512;
    bool safeMode = false;
    std::vector<uint32_t> bufferSizes{32, 64, 128, 256, 512, 1024, 2048};
};

class StateStore;

/**
    A handle on one state folder. Every call is one transaction under the
    folder's file lock, so it is safe beside running programs. Calls throw
    EmulatorError on a corrupt state file (reset() repairs it) or a bad argument.
*/
class Emulator
{
public:
    /** Opens the folder (empty: the folder the library would use now). */
    explicit Emulator (const std::string& stateFolder = {});
    ~Emulator();

    Emulator (const Emulator&) = delete;
    Emulator& operator= (const Emulator&) = delete;

    /** The folder the library uses: $VELTO_EMU_STATE_DIR, $XDG_STATE_HOME/velto-emu or ~/.local/state/velto-emu. */
    static std::string defaultFolder();

    const std::string& getFolder() const;

    /** The folder of the broadcast bus on which the library's processes hear about changes (empty when refused). */
    std::string getBusFolder();

    //==============================================================================
    /** Replaces every unit by new ones (ids 1, 2, ...), clears faults, the request log,
        notifications, DFU and module flash, and tells watching processes that units
        left and arrived. An empty list leaves no unit.
    */
    void reset (const std::vector<UnitProfile>& units);
    void reset (const std::vector<std::string>& profileTexts);

    std::vector<UnitInfo> listUnits();
    UnitInfo getUnit (uint32_t unitId);

    /** Adds a new unit and signals arrival; returns its instance id. */
    uint32_t plug (const UnitProfile& unit);
    /** Brings an unplugged unit back under its old id and signals arrival. */
    void replug (uint32_t unitId);
    /** Takes a unit away (its handles stop working) and signals removal. */
    void unplug (uint32_t unitId);

    //==============================================================================
    /** Module register of a slot, bypassing the unit's access rules (a read-only
        register such as the combination module's current reading can be set).
    */
    void setModuleRegister (uint32_t unitId, int slot, int reg, uint16_t value);
    uint16_t getModuleRegister (uint32_t unitId, int slot, int reg);

    /** The stored value of any control, bypassing access rules: what a GET returns
        for plain controls (e.g. ZTQ AUX in, device status, lock status). The getter
        gives the stored bytes only: empty while the control holds its initial value.
    */
    void setControlValue (uint32_t unitId, uint8_t entity, uint8_t selector, uint8_t channel, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> getControlValue (uint32_t unitId, uint8_t entity, uint8_t selector, uint8_t channel);

    /** TEDS image of an input; an empty image means no TEDS (all 0xFF). */
    void setTEDSImage (uint32_t unitId, int inputChannel, const std::vector<uint8_t>& image);
    /** Writes a calibration block with a correct CRC holding this name. */
    void setStoredName (uint32_t unitId, const std::string& name);
    void setFirmwareVersion (uint32_t unitId, uint32_t version);
    /** Reads module flash as the module holds it (unwritten bytes read 0xFF). */
    std::vector<uint8_t> readModuleFlash (uint32_t unitId, int slot, uint32_t address, uint32_t size);
    /** Reads the unit's own flash (written through the sector buffer). */
    std::vector<uint8_t> readUnitFlash (uint32_t unitId, uint32_t address, uint32_t size);

    //==============================================================================
    /** Level of one meter, 0 to 1 of full scale. */
    void setMeterLevel (uint32_t unitId, bool input, int channel, double level);
    /** Moving meters (default) swing around their level with time; still meters read exactly it. */
    void setMetersMoving (bool moving);

    //==============================================================================
    /** Sample rate as if set through the driver by another program: type 1 notifications follow. */
    void setSampleRate (uint32_t unitId, uint32_t rate);
    AsioSettings getAsioSettings();
    /** Changes the ASIO instance; a changed preferred size notifies type 7 like the driver. */
    void setAsioSettings (const AsioSettings& settings);
    /** Sound-device profile name of a stream format (e.g. "rec", "plb_no_dev"). */
    std::string getSoundDeviceProfile (uint32_t unitId, uint32_t formatId);

    //==============================================================================
    void injectFault (const ControlFault& fault);
    /** Makes the next `count` calls of a TUSBAUDIO_ entry point (by name) fail with status. */
    void failCall (const std::string& entryPoint, int count, uint32_t status = statusInjectedFailure);
    void setDfuFault (DfuFault fault, uint32_t status = statusDfuFailed);
    /** Makes the next `count` module flash data writes (any unit) report success but land
        with every bit of their first byte inverted, as a flash cell that fails to take the
        write would: a read-back then differs.
    */
    void corruptModuleFlashWrites (int count);
    void setDfuTiming (const DfuTiming& timing);
    /** Removes every control, call and DFU fault. */
    void clearFaults();

    //==============================================================================
    std::vector<RequestRecord> requestLog();
    void clearRequestLog();

    //==============================================================================
    /** Builds a firmware image that the emulated DFU accepts (see README):
        version is the firmware revision the unit reports after the download;
        size counts every byte (at least 32, a multiple of 4); productId 0 fits any unit.
    */
    static std::vector<uint8_t> buildFirmwareImage (uint32_t version, size_t size = 65536, uint16_t productId = 0);

private:
    std::unique_ptr<StateStore> store;
};

/**
    For tests: private temporary folders for the emulator's state and for the broadcast
    bus, named by VELTO_EMU_STATE_DIR and XDG_RUNTIME_DIR for the scope's life, with the
    state reset to the given profiles, so neither the test nor the programs it starts
    reach the user's own units or bus. Programs get private state and settings folders
    too (getProgramEnvironment). At the end the variables' old values are put back and
    everything the folders hold is removed, sockets of listeners still open among it.
*/
class ScopedEmulatorFolder
{
public:
    explicit ScopedEmulatorFolder (const std::vector<std::string>& profileTexts = {"default"});
    ~ScopedEmulatorFolder();

    ScopedEmulatorFolder (const ScopedEmulatorFolder&) = delete;
    ScopedEmulatorFolder& operator= (const ScopedEmulatorFolder&) = delete;

    /** The state folder. */
    const std::string& getPath() const noexcept { return path; }

    /** The runtime folder (XDG_RUNTIME_DIR) that holds the bus of this scope. */
    const std::string& getRuntimePath() const noexcept { return runtimePath; }

    /** The variables for a program the test starts: the emulator's state folder and bus
        of this scope, and private state (XDG_STATE_HOME) and settings (XDG_CONFIG_HOME) folders.
    */
    std::map<std::string, std::string> getProgramEnvironment() const;

    Emulator& emulator() { return *emu; }

private:
    /** Sets a variable for the scope's life, keeping its old value. */
    struct ScopedVariable
    {
        ScopedVariable (const char* name, const std::string& value);
        ~ScopedVariable();

        const char* name;
        std::string previousValue;
        bool hadPreviousValue = false;
    };

    std::string root, path, runtimePath;
    std::unique_ptr<ScopedVariable> stateVariable, runtimeVariable;
    std::unique_ptr<Emulator> emu;
};

} // namespace velto::emu
