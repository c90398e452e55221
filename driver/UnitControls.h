#pragma once

#include "EmulatorState.h"

namespace velto::emu
{

class StateStore;

/** One extension-unit control request as the driver passes it on. */
struct ControlRequest
{
    bool isSet = false;
    uint32_t request = 1;
    uint8_t entity = 0, selector = 0, channel = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr; ///< SET: the bytes to write
};

/**
    Answers one control request of a unit the way the hardware does: a request
    with an unknown entity or selector, a channel outside the control's range,
    a length other than the control's, or a write to a read-only control fails
    like a stalled request, each reason with its own status. Injected faults
    come first. On success a GET fills reply with exactly `length` bytes.
    Sets changed when the state must be written.
*/
uint32_t answerControl (StateStore& store, EmulatorState& state, UnitState& unit, const ControlRequest& request, Bytes& reply, bool& changed);

/** The word-wise CRC of the calibration block and module flash images. */
uint32_t crc32Words (const uint32_t* words, size_t count) noexcept;

/** A 32-byte calibration block holding the name (up to 16 characters) with a correct CRC. */
Bytes makeCalibrationBlock (const std::string& name);

/** The stored name of a block with a correct CRC and 7-bit text, else empty. */
std::string nameOfCalibrationBlock (const Bytes& block);

/** Default value of a module register of a module kind; -1 when the register does not exist. */
int defaultModuleRegister (uint8_t moduleType, int reg) noexcept;

/** Removes and returns the status of the first injected fault that matches, 0 when none. */
uint32_t takeControlFault (EmulatorState& state, uint32_t unitId, const ControlRequest& request);

/** Removes and returns the status of an injected fault of an entry point, 0 when none. */
uint32_t takeCallFault (EmulatorState& state, const char* entryPoint);

} // namespace velto::emu
