#pragma once

#include "EmulatorState.h"

namespace velto::emu
{

/**
    The emulated firmware download (DFU).

    Image format (little-endian): bytes 0-3 "VQFW"; 4-7 the firmware version the
    unit reports afterwards; 8-11 the image's total size; 12-15 the product id it
    is made for (0: any); 16-27 zero; 28-31 crc32Words over every other 32-bit
    word of the image. The size is at least 32 and a multiple of 4.

    A download or revert runs on the wall clock, so every process sees the same
    progress: state 2 (preparing), 3 (writing, bytes done growing), 4 (rebooting),
    then 5 (done) or 6 (failed). The unit leaves when it starts and returns, under
    the same instance id, when it ends: with the image's version after a good
    download, with its old version otherwise.
*/
uint32_t checkFirmwareImage (const Bytes& image, uint16_t productId, uint32_t& version);

Bytes buildFirmwareImage (uint32_t version, size_t size, uint16_t productId);

/** Starts a download (image given) or a revert (image null) of a unit. */
uint32_t startDfu (EmulatorState& state, uint32_t unitId, const Bytes* image, int64_t nowMs);

struct DfuProgress
{
    uint32_t state = 0, bytesDone = 0, bytesTotal = 0, completion = 0;
};

/** The progress now; false when no DFU procedure runs. */
bool getDfuProgress (const EmulatorState& state, int64_t nowMs, DfuProgress& progress);

/** Ends the procedure; one still running is aborted and the unit returns unchanged. */
uint32_t endDfu (EmulatorState& state, int64_t nowMs);

} // namespace velto::emu
