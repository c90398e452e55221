/*
 * Emulates a firmware download or revert of one unit as a timed procedure kept in the shared
 * EmulatorState. startDfu checks the image when there is one, records the start time and the fault
 * armed in the state, marks the unit absent and queues removal and dfu broadcasts. getDfuProgress
 * works out the reported phase and byte count from the elapsed time against the three phase
 * lengths in dfuTiming, and changes nothing. advanceTime calls finish once the procedure's end
 * offset has passed; finish stores the completion status and brings the unit back with an arrival
 * broadcast. endDfu finishes a running procedure as aborted and then clears the record.
 * buildFirmwareImage and checkFirmwareImage share the same header words and CRC rule.
 */
#include "Dfu.h"
#include "DriverApi.h"
#include "StateStore.h"
#include "UnitControls.h"

#include <algorithm>
#include <cstring>

namespace velto::emu
{

namespace
{
    // Byte total reported for a revert, which has no image whose size could be used.
    constexpr uint32_t factoryImageSize = 65536;
    // The CRC lives in the eighth 32-bit word (bytes 28-31), and imageCrc leaves that word out of
    // its own computation.
    constexpr size_t crcWordIndex = 7;

    // Reads the little-endian word at a word index, not a byte offset: index 2 is bytes 8-11. The
    // image must hold at least index*4+4 bytes.
    uint32_t wordAt (const Bytes& bytes, size_t index)
    {
        const auto* p = bytes.data() + index * 4;
        return uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
    }

    // Writes the value little-endian into the word at index: 0x11223344 at index 1 gives bytes 4-7
    // = 44 33 22 11.
    void putWord (Bytes& bytes, size_t index, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[index * 4 + i] = uint8_t (value >> (8 * i));
    }

    // Passes every whole word except word 7 to crc32Words, so writing the CRC into word 7 does not
    // change the result. Bytes past the last multiple of 4 are ignored.
    uint32_t imageCrc (const Bytes& image)
    {
        std::vector<uint32_t> words;
        words.reserve (image.size() / 4);

        for (size_t i = 0; i < image.size() / 4; ++i)
            if (i != crcWordIndex)
                words.push_back (wordAt (image, i));

        return crc32Words (words.data(), words.size());
    }

    /** The moment each phase ends, relative to the start. */
    struct Phases
    {
        // Offsets in milliseconds from dfu.startMs: with prepareMs 500, writeMs 2000 and rebootMs
        // 1000 they are 500, 2500 and 3500.
        int64_t prepared, written, rebooted;
    };

    Phases phasesOf (const EmulatorState& state)
    {
        const auto& t = state.dfuTiming;
        // Each sum starts from prepareMs widened to int64_t, so it is computed in 64 bits.
        return {int64_t (t.prepareMs), int64_t (t.prepareMs) + t.writeMs, int64_t (t.prepareMs) + t.writeMs + t.rebootMs};
    }

    /** When the procedure ends on its own, relative to the start; -1 for never. */
    int64_t endOffset (const EmulatorState& state)
    {
        const auto& dfu = state.dfu;
        const auto phases = phasesOf (state);

        // A stalled procedure never ends on its own; only endDfu ends it.
        if (dfu.fault == int (DfuFault::stall))
            return -1;

        // A rejected image (non-zero verdict) ends as soon as preparing is over, with no writing
        // or rebooting phase.
        if (dfu.verdict != 0)
            return phases.prepared;

        // An injected failure ends when writing is over and skips the reboot phase.
        if (dfu.fault == int (DfuFault::fail))
            return phases.written;

        return phases.rebooted;
    }

    uint32_t finalCompletion (const EmulatorState& state)
    {
        // The image verdict takes precedence over an injected failure. A failure reports the
        // configured faultStatus, and any other procedure reports 0.
        if (state.dfu.verdict != 0)
            return state.dfu.verdict;

        return state.dfu.fault == int (DfuFault::fail) ? state.dfu.faultStatus : 0;
    }

    // Only a completion of 0 installs newVersion; any other completion leaves the unit's old
    // version. In every case the unit is present again, its plugCount is bumped away from the
    // value recorded by handles opened earlier, and an arrival broadcast is queued.
    void finish (EmulatorState& state, uint32_t completion)
    {
        auto& dfu = state.dfu;
        dfu.finished = true;
        dfu.completion = completion;

        if (auto* unit = state.findUnit (dfu.unitId))
        {
            if (completion == 0)
                unit->firmwareVersion = dfu.newVersion;

            unit->present = true;
            ++unit->plugCount;
            state.broadcasts.push_back ("arrival");
        }
    }
} // namespace

// Reports the image as corrupt if it is shorter than 32 bytes, not word-aligned, lacks the tag,
// has a size word that differs from its length, or has a CRC that does not match; only after that
// is the product checked. version is written only on success, so callers preset it.
uint32_t checkFirmwareImage (const Bytes& image, uint16_t productId, uint32_t& version)
{
    if (image.size() < 32 || image.size() % 4 != 0 || std::memcmp (image.data(), "VQFW", 4) != 0
        || wordAt (image, 2) != image.size() || imageCrc (image) != wordAt (image, crcWordIndex))
        return statusImageCorrupt;

    const auto target = wordAt (image, 3);

    // A target word of 0 accepts any product.
    if (target != 0 && target != productId)
        return statusImageWrongDevice;

    version = wordAt (image, 1);
    return statusOk;
}

Bytes buildFirmwareImage (uint32_t version, size_t size, uint16_t productId)
{
    // Rounds up to a multiple of 4 with a floor of 32: 33 becomes 36 and 10 becomes 32.
    size = std::max<size_t> (32, (size + 3) & ~size_t (3));
    Bytes image (size, 0);

    // The body from byte 32 on is a pattern that depends on the version, while bytes 16-27 stay
    // zero as the header layout requires.
    for (size_t i = 32; i < size; ++i)
        image[i] = uint8_t ((i * 131u + version) >> 3);

    std::memcpy (image.data(), "VQFW", 4);
    putWord (image, 1, version);
    putWord (image, 2, uint32_t (size));
    putWord (image, 3, productId);
    // The CRC is computed last, after every header word is in place, because it covers them.
    putWord (image, crcWordIndex, imageCrc (image));
    return image;
}

uint32_t startDfu (EmulatorState& state, uint32_t unitId, const Bytes* image, int64_t nowMs)
{
    // Only one procedure may exist at a time, but a finished one may be replaced without calling
    // endDfu first.
    if (state.dfu.active && !state.dfu.finished)
        return statusDfuBusy;

    auto* unit = state.findUnit (unitId);

    if (unit == nullptr || !unit->present)
        return statusDeviceNotPresent;

    DfuState dfu;
    dfu.active = true;
    dfu.revert = image == nullptr;
    dfu.unitId = unitId;
    dfu.startMs = nowMs;
    dfu.fault = state.dfuFault;
    dfu.faultStatus = state.dfuFaultStatus;

    if (image != nullptr)
    {
        dfu.totalBytes = uint32_t (image->size());
        // newVersion starts as the current version, so a rejected image leaves it unchanged;
        // checkFirmwareImage overwrites it only on success.
        dfu.newVersion = unit->firmwareVersion;
        // A bad image does not fail the start. Its status is stored as the verdict and becomes the
        // completion once the preparing phase ends.
        dfu.verdict = checkFirmwareImage (*image, unit->productId, dfu.newVersion);
    }
    else
    {
        dfu.totalBytes = factoryImageSize;
        dfu.newVersion = unit->factoryFirmware;
    }

    // A fault applies to one procedure only.
    state.dfuFault = int (DfuFault::none);
    // From here until finish runs, the unit is absent, so it cannot be enumerated or opened.
    state.dfu = dfu;
    unit->present = false;
    state.broadcasts.push_back ("removal");
    state.broadcasts.push_back ("dfu");
    return statusOk;
}

// Progress is computed from nowMs on each call and never stored. A finished procedure reports
// state 5 with all bytes, or state 6 with 0 bytes, together with its completion.
bool getDfuProgress (const EmulatorState& state, int64_t nowMs, DfuProgress& progress)
{
    const auto& dfu = state.dfu;

    if (!dfu.active)
        return false;

    progress.bytesTotal = dfu.totalBytes;

    if (dfu.finished)
    {
        progress.state = dfu.completion == 0 ? driverDfuStateDone : driverDfuStateFailed;
        progress.bytesDone = dfu.completion == 0 ? dfu.totalBytes : 0;
        progress.completion = dfu.completion;
        return true;
    }

    const auto phases = phasesOf (state);
    const auto elapsed = nowMs - dfu.startMs;
    progress.completion = 0;

    // A stall stays in the writing state at half the bytes from the end of preparing onwards.
    if (dfu.fault == int (DfuFault::stall) && elapsed >= phases.prepared)
    {
        progress.state = 3;
        progress.bytesDone = dfu.totalBytes / 2;
    }
    else if (elapsed < phases.prepared)
    {
        progress.state = 2;
        progress.bytesDone = 0;
    }
    else if (elapsed < phases.written)
    {
        // Example: totalBytes 65536, prepared 500, written 2500 and elapsed 1500 give
        // 65536*1000/2000 = 32768. The product is formed in 64 bits before dividing.
        const auto span = std::max<int64_t> (1, phases.written - phases.prepared);
        progress.state = 3;
        progress.bytesDone = uint32_t (uint64_t (dfu.totalBytes) * uint64_t (elapsed - phases.prepared) / uint64_t (span));
    }
    else
    {
        progress.state = 4;
        progress.bytesDone = dfu.totalBytes;
    }

    return true;
}

// The time argument is unused. An unfinished procedure is finished as aborted, so the unit returns
// with its old version, and the reset record then has active false.
uint32_t endDfu (EmulatorState& state, int64_t)
{
    if (!state.dfu.active)
        return statusNoDfu;

    if (!state.dfu.finished)
        finish (state, statusDfuAborted);

    state.dfu = DfuState();
    return statusOk;
}

// Returns true only from the call that finishes the procedure.
bool advanceTime (EmulatorState& state, int64_t nowMs)
{
    const auto& dfu = state.dfu;

    if (!dfu.active || dfu.finished)
        return false;

    const auto end = endOffset (state);

    // Example: a procedure started at 10000 with an end offset of 3500 is not finished by a call
    // at 13499 but is finished by one at 13500.
    if (end < 0 || nowMs - dfu.startMs < end)
        return false;

    finish (state, finalCompletion (state));
    return true;
}

} // namespace velto::emu
