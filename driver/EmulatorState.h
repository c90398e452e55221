#pragma once

#include "EmulatorControl.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velto::emu
{

using Bytes = std::vector<uint8_t>;

/** Key of a stored control value: entity, selector and channel in one word. */
constexpr uint32_t controlKey (uint8_t entity, uint8_t selector, uint8_t channel) noexcept
{
    return (uint32_t (entity) << 16) | (uint32_t (selector) << 8) | channel;
}

/** One emulated unit in the state file. */
struct UnitState
{
    uint32_t instanceId = 0;
    std::string profileName;
    uint16_t productId = qvmProductId;
    uint32_t firmwareVersion = 0;
    uint32_t factoryFirmware = 0;
    uint32_t usbMode = 0;
    std::array<uint8_t, 2> moduleTypes{};
    std::array<uint8_t, 2> actualTypes{};
    uint32_t serialNumber = 0;
    bool present = true;
    uint32_t plugCount = 1; ///< grows on every arrival; handles of an older arrival are dead
    uint32_t sampleRate = 48000;
    uint32_t moduleFlashAddress = 0;

    std::map<uint32_t, Bytes> controls;            ///< stored values by controlKey
    std::map<int, Bytes> tedsImages;               ///< input channel -> image
    std::map<uint32_t, double> meterLevels;        ///< (input ? 0x100 : 0) | channel -> level
    std::map<uint32_t, std::string> soundProfiles; ///< format id -> profile name
    std::map<uint32_t, uint8_t> i2cMemory;         ///< (module << 24) | (device << 16) | register -> byte

    bool isZtq() const noexcept { return productId == ztqProductId; }
    uint32_t family() const noexcept;
};

struct FaultState
{
    ControlFault control;
};

struct CallFault
{
    std::string entryPoint;
    int count = 0;
    uint32_t status = statusInjectedFailure;
};

/** A firmware download or revert in progress or ended but not yet closed. */
struct DfuState
{
    bool active = false;
    bool revert = false;
    uint32_t unitId = 0;
    int64_t startMs = 0;
    uint32_t totalBytes = 0;
    uint32_t verdict = 0; ///< completion status the image check gave (0: good image)
    uint32_t newVersion = 0;
    int fault = 0; ///< DfuFault at the start
    uint32_t faultStatus = 0;
    bool finished = false;   ///< the unit has returned
    uint32_t completion = 0; ///< final completion status once finished
};

/** A device notification kept for the processes that read them. */
struct NotificationEvent
{
    uint64_t sequence = 0;
    uint32_t type = 0;
    uint32_t unitId = 0;
};

/** Everything in the state file. */
struct EmulatorState
{
    uint64_t generation = 0;
    uint32_t nextInstanceId = 1;
    uint64_t nextEventSequence = 1;
    bool metersMove = true;
    AsioSettings asio;
    DfuTiming dfuTiming;
    int dfuFault = 0;
    uint32_t dfuFaultStatus = statusDfuFailed;
    int flashWriteFaults = 0; ///< module flash writes still to land corrupted
    DfuState dfu;
    std::vector<ControlFault> faults;
    std::vector<CallFault> callFaults;
    std::vector<NotificationEvent> events;
    std::vector<UnitState> units;

    /** Texts to broadcast to watching processes once the transaction is stored (not saved). */
    std::vector<std::string> broadcasts;

    UnitState* findUnit (uint32_t instanceId);
    void addEvent (uint32_t type, uint32_t unitId);
};

/** Writes the state as text. */
std::string serialiseState (const EmulatorState& state);

/** Reads state text; false with a reason (line number and what was wrong) when it is not valid. */
bool parseState (const std::string& text, EmulatorState& state, std::string& error);

/** Bytes as lower-case hexadecimal without separators, and back (false on a bad digit or odd length). */
std::string toHex (const Bytes& bytes);
bool fromHex (const std::string& text, Bytes& bytes);

/** Builds the stored unit from a profile. */
UnitState makeUnit (const UnitProfile& profile, uint32_t instanceId);

/** The device instance path of a unit: USB\VID_xxxx&PID_xxxx\<serial>. */
std::string deviceInstanceIdOf (const UnitState& unit);

/** The profile a stored unit now shows (current firmware, stored name, TEDS). */
UnitProfile profileOfUnit (const UnitState& unit);

} // namespace velto::emu
