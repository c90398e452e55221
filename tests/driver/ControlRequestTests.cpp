/*
 * Tests the emulated driver library directly through its C entry points. It covers enumeration of
 * the default state, strict addressing with a distinct stall status for each reason,
 * firmware-gated controls, module registers, module and unit flash, meters, ZTQ controls, fault
 * injection and the request log. get() fills its buffer with 0xEE first, so a failed request's
 * untouched buffer can be seen. It also checks that the transferred count is the full length on
 * success and zero on failure. getRegister and setRegister reach module registers as two-byte
 * little-endian controls on entity 164.
 */
#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"
#include "driver/TEDSImageWriter.h"
#include "driver/UnitControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace velto::emu;
using velto::test::driver;

namespace
{
using Bytes = std::vector<uint8_t>;

struct Reply
{
    DriverStatus status;
    Bytes bytes;
};

// request defaults to 1; any other request code is expected to stall.
Reply get (DriverHandle device, uint32_t entity, uint32_t selector, uint32_t channel, uint32_t length, uint32_t request = 1)
{
    Bytes bytes (length, 0xEE);
    uint32_t transferred = 0;
    const auto status = driver().TUSBAUDIO_AudioControlRequestGet (device, entity, request, selector, channel, bytes.data(), length, &transferred, 1000);
    EXPECT_EQ (transferred, status == 0 ? length : 0u);
    return {status, bytes};
}

DriverStatus set (DriverHandle device, uint32_t entity, uint32_t selector, uint32_t channel, Bytes bytes)
{
    return driver().TUSBAUDIO_AudioControlRequestSet (device, entity, 1, selector, channel, bytes.data(), uint32_t (bytes.size()), nullptr, 1000);
}

// The selector is the slot shifted left by 7 with 3 in the low bits, and the register number goes
// in the channel. For example, slot 1 gives selector 131.
uint16_t getRegister (DriverHandle device, int slot, int reg)
{
    const auto reply = get (device, 164, uint32_t ((slot << 7) | 3), uint32_t (reg), 2);
    EXPECT_EQ (reply.status, 0u) << "register " << reg;
    // Little-endian: bytes 0x0F, 0x5A read back as 0x5A0F.
    return uint16_t (reply.bytes[0] | (reply.bytes[1] << 8));
}

DriverStatus setRegister (DriverHandle device, int slot, int reg, uint16_t value)
{
    return set (device, 164, uint32_t ((slot << 7) | 3), uint32_t (reg), {uint8_t (value), uint8_t (value >> 8)});
}
} // namespace

TEST (DriverEnumeration, DefaultStateIsOneQvmUnit)
{
    // No profiles and no state file, so the emulator falls back to its default single unit.
    ScopedEmulatorFolder folder (std::vector<std::string>{});
    ::unlink ((folder.getPath() + "/state.txt").c_str());

    auto& d = driver();
    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceCount(), 1u);

    DriverHandle device = 0;
    ASSERT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (0, &device), 0u);

    DriverDeviceProperties properties{};
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceProperties (device, &properties), 0u);
    EXPECT_EQ (properties.usbProductId, qvmProductId);
    EXPECT_EQ (properties.usbRevisionId, 0x5038u);

    const auto types = get (device, 161, 138, 0, 1);
    ASSERT_EQ (types.status, 0u);
    EXPECT_EQ (types.bytes[0], 0x71);
    // Channel 0 holds the microphone TEDS image; channel 1 is all 0xFF.
    EXPECT_EQ (get (device, 161, 133, 0, 128).bytes, velto::makeMicrophoneTEDSImage());
    EXPECT_EQ (get (device, 161, 133, 1, 128).bytes, Bytes (128, 0xFF));
    EXPECT_EQ (d.TUSBAUDIO_CloseDevice (device), 0u);
    // A second close of the same handle fails with the invalid-handle status.
    EXPECT_EQ (d.TUSBAUDIO_CloseDevice (device), uint32_t (statusInvalidHandle));
}

TEST (DriverControls, AddressingIsStrict)
{
    ScopedEmulatorFolder folder ({"default"}); // QVM-A + QVM-C: 8 inputs, 4 outputs
    const auto device = driver().open();

    struct Case
    {
        bool isSet;
        uint32_t entity, selector, channel, length;
        uint32_t expected;
    };

    const std::vector<Case> cases{
        {false, 161, 130, 7, 1, statusOk},
        {false, 161, 130, 8, 1, statusStallChannel},
        {false, 161, 130, 0, 2, statusStallLength},
        {false, 161, 99, 0, 1, statusStallSelector},
        {false, 170, 130, 0, 1, statusStallEntity},
        {true, 161, 133, 0, 128, statusStallReadOnly},
        {false, 161, 138, 1, 1, statusStallChannel},
        {false, 161, 160, 0, 16, statusOk},
        {false, 161, 160, 0, 12, statusStallLength},
        {false, 161, 163, 0, 64, statusOk},
        {false, 161, 137, 0, 32, statusStallChannel},
        {false, 161, 143, 0, 1, statusStallChannel}, // no headphone module
        {false, 164, 3, 0, 2, statusOk},
        {false, 164, 3, 1, 2, statusStallChannel}, // the analog module has register 0 only
        {false, 164, 131, 12, 2, statusOk},
        {false, 164, 131, 13, 2, statusStallChannel},
        {true, 164, 131, 0, 2, statusStallReadOnly},
        {false, 164, 133, 4, 3, statusStallLength},
        {false, 164, 2, 0, 1, statusStallSelector},
        {false, 164, 4, 0, 3, statusStallWriteOnly},
        {true, 161, 18, 64, 64, statusStallChannel},
        {false, 176, 128, 0, 4, statusOk},
        {false, 176, 112, 0, 1, statusStallSelector}, // ZTQ controls on a QVM unit
        {false, 176, 64, 4, 4, statusStallChannel},
    };

    std::set<std::u16string> texts;
    std::set<uint32_t> codes;

    for (const auto& c : cases)
    {
        Bytes bytes (c.length, 0);
        const auto status = c.isSet ? set (device, c.entity, c.selector, c.channel, bytes)
                                    : get (device, c.entity, c.selector, c.channel, c.length).status;
        EXPECT_EQ (status, c.expected) << (c.isSet ? "SET " : "GET ") << c.entity << "/" << c.selector << "/" << c.channel << " length " << c.length;
        texts.insert (driver().TUSBAUDIO_StatusCodeStringW (status));
        codes.insert (c.expected);
    }

    // Request code 2 on an otherwise valid control stalls.
    EXPECT_EQ (get (device, 161, 130, 0, 1, 2).status, uint32_t (statusStallRequest));
    // Each distinct expected status must map to a distinct text, so the two sets must be the same
    // size.
    EXPECT_EQ (texts.size(), codes.size()) << "each stall reason has its own text";

    // A failed GET leaves the caller's buffer alone.
    EXPECT_EQ (get (device, 161, 130, 9, 1).bytes, Bytes{0xEE});
}

TEST (DriverControls, FirmwareDecidesWhichControlsExist)
{
    ScopedEmulatorFolder folder ({"fw-below-112", "fw-below-3000", "fw-below-4820", "default"});
    auto& d = driver();
    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    DriverHandle devices[4] = {};

    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (i, &devices[i]), 0u);

    struct Case
    {
        uint32_t selector, channel, length;
        std::array<bool, 4> answered;
    };

    for (const auto& c : std::vector<Case>{{137, 127, 32, {false, true, true, true}},
                                           {139, 0, 1, {false, false, true, true}},
                                           {141, 0, 1, {false, false, true, true}},
                                           {145, 0, 1, {false, false, false, true}},
                                           {162, 0, 16, {false, false, false, true}}})
    {
        for (size_t unit = 0; unit < 4; ++unit)
        {
            // Unit 0 has 2 outputs and the others have 4.
            const auto outputs = unit == 0 ? 2u : 4u;
            // Selector 162 takes 8 bytes per output, for example 32 bytes on a unit with 4
            // outputs.
            const auto length = c.selector == 162 ? 8 * outputs : c.length;
            const auto status = get (devices[unit], 161, c.selector, c.channel, length).status;
            EXPECT_EQ (status, c.answered[unit] ? 0u : uint32_t (statusStallFirmware)) << "selector " << c.selector << " unit " << unit;
        }
    }

    EXPECT_EQ (get (devices[0], 161, 129, 0, 1).bytes, Bytes{0x01}); // slot 1 empty
}

TEST (DriverControls, CombinationModuleRegisters)
{
    ScopedEmulatorFolder folder;
    auto& emu = folder.emulator();
    const auto device = driver().open();

    // AUX: the inputs come from the unit, a write sets only the outputs.
    emu.setModuleRegister (1, 1, 3, 0x000F);
    ASSERT_EQ (setRegister (device, 1, 3, 0x5A00), 0u);
    EXPECT_EQ (getRegister (device, 1, 3), 0x5A0F);

    // Measured supply follows the power register.
    ASSERT_EQ (setRegister (device, 1, 4, 0x8CE4), 0u);
    // Register 5 follows register 4: 0x8CE4 reads back as 5000 and 0x4CE4 as 3300.
    EXPECT_EQ (getRegister (device, 1, 5), 5000);
    ASSERT_EQ (setRegister (device, 1, 4, 0x4CE4), 0u);
    EXPECT_EQ (getRegister (device, 1, 5), 3300);

    // Over-current: the flag latches when the current passes the threshold and clears when written 0.
    ASSERT_EQ (setRegister (device, 1, 6, 0x2100), 0u);
    emu.setModuleRegister (1, 1, 7, 0x0123);
    // After the threshold is set, a current of 0x0123 reads back with the flag bit 15 set, as
    // 0x8123.
    EXPECT_EQ (getRegister (device, 1, 7), 0x8123);
    emu.setModuleRegister (1, 1, 7, 0x8050);
    EXPECT_EQ (getRegister (device, 1, 7), 0x8050);
    ASSERT_EQ (setRegister (device, 1, 7, 0), 0u);
    // Writing 0 clears only the flag, leaving the current 0x0050.
    EXPECT_EQ (getRegister (device, 1, 7), 0x0050);
    // Register 7 accepts only 0; register 10 is read-only.
    EXPECT_EQ (setRegister (device, 1, 7, 1), uint32_t (statusStallValue));
    EXPECT_EQ (setRegister (device, 1, 10, 1), uint32_t (statusStallReadOnly));
    EXPECT_EQ (getRegister (device, 1, 11), 0x015C);
}

TEST (DriverControls, TdmModuleTakesItsVersionFromTheFlashImageOnReset)
{
    ScopedEmulatorFolder folder ({"tdm"});
    const auto device = driver().open();
    EXPECT_EQ (getRegister (device, 0, 0), 0x0228);
    ASSERT_EQ (setRegister (device, 0, 1, 0x800E), 0u);
    EXPECT_EQ (getRegister (device, 0, 1), 0x800E);
    // The TDM module has no register 3.
    EXPECT_EQ (setRegister (device, 0, 3, 0), uint32_t (statusStallChannel));

    // A flash image: CRC, length, version, bytes, written page by page, then the sector base.
    const uint16_t length = 100, version = 0x0229;
    Bytes image (4096, 0xFF);
    image[4] = uint8_t (length);
    image[5] = 0;
    image[6] = uint8_t (version);
    image[7] = uint8_t (version >> 8);

    for (size_t i = 0; i < length; ++i)
        image[8 + i] = uint8_t (i * 3);

    // (100 + 8) / 4 - 1 = 26 words, covering bytes 4 to 107: length, version and the 100 data
    // bytes. The CRC bytes are left out.
    std::vector<uint32_t> words ((length + 8) / 4 - 1);

    // The words are packed little-endian.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = image[4 + 4 * i] | (image[5 + 4 * i] << 8) | (image[6 + 4 * i] << 16) | (uint32_t (image[7 + 4 * i]) << 24);

    const auto crc = crc32Words (words.data(), words.size());

    // The CRC is stored little-endian in bytes 0 to 3.
    for (size_t i = 0; i < 4; ++i)
        image[i] = uint8_t (crc >> (8 * i));

    // 64 pages of 64 bytes each write the whole 4096-byte image.
    for (uint32_t page = 0; page < 64; ++page)
        ASSERT_EQ (set (device, 161, 18, page, Bytes (image.begin() + page * 64, image.begin() + page * 64 + 64)), 0u);

    // The sector base bytes 00 00 03 00 are little-endian 0x30000, the address read back at the
    // end.
    ASSERT_EQ (set (device, 161, 19, 0, {0x00, 0x00, 0x03, 0x00}), 0u);
    // The reset makes the module load its version from the new image.
    ASSERT_EQ (set (device, 164, 1, 0, {0}), 0u);
    EXPECT_EQ (getRegister (device, 0, 0), version);
    EXPECT_EQ (folder.emulator().readUnitFlash (1, 0x30000, 4096), image);
}

TEST (DriverControls, ModuleFlashAndCalibrationBlock)
{
    ScopedEmulatorFolder folder;
    const auto device = driver().open();

    // The address bytes are little-endian 0x2000, matching readModuleFlash below.
    ASSERT_EQ (set (device, 164, 4, 0, {0x00, 0x20, 0x00}), 0u);
    // The channel must equal the data length, here 4 bytes.
    ASSERT_EQ (set (device, 164, 133, 4, {1, 2, 3, 4}), 0u);
    // The address is set again before reading back, so the read starts at 0x2000.
    ASSERT_EQ (set (device, 164, 4, 0, {0x00, 0x20, 0x00}), 0u);
    // Six bytes are read: the four written, then erased 0xFF.
    EXPECT_EQ (get (device, 164, 133, 6, 6).bytes, (Bytes{1, 2, 3, 4, 0xFF, 0xFF}));
    EXPECT_EQ (folder.emulator().readModuleFlash (1, 1, 0x2000, 4), (Bytes{1, 2, 3, 4}));

    // A flash fault lets the next write succeed but land with its first byte inverted, once.
    folder.emulator().corruptModuleFlashWrites (1);
    ASSERT_EQ (set (device, 164, 4, 0, {0x00, 0x20, 0x00}), 0u);
    // Two two-byte writes at consecutive addresses. Only the first lands corrupted, so 0x0F
    // becomes 0xF0 and the second write is intact.
    ASSERT_EQ (set (device, 164, 133, 2, {0x0F, 7}), 0u);
    ASSERT_EQ (set (device, 164, 133, 2, {0x0F, 7}), 0u);
    EXPECT_EQ (folder.emulator().readModuleFlash (1, 1, 0x2000, 4), (Bytes{0xF0, 7, 0x0F, 7}));

    folder.emulator().setStoredName (1, "Bench A");
    // The calibration block reports the stored name.
    const auto block = get (device, 161, 137, 127, 32);
    ASSERT_EQ (block.status, 0u);
    EXPECT_EQ (nameOfCalibrationBlock (block.bytes), "Bench A");
    EXPECT_EQ (folder.emulator().getUnit (1).profile.storedName, "Bench A");
}

TEST (DriverControls, MetersReadTheirLevelAndMove)
{
    ScopedEmulatorFolder folder;
    auto& emu = folder.emulator();
    const auto device = driver().open();
    emu.setMetersMoving (false);

    // Each input holds a sine of that peak level. Its mean-square word is the sine's mean
    // square, level^2 / 2, with full scale squared at 2^63: the RMS level it gives is
    // the peak over sqrt 2.
    const double levels[] = {0.0, 1e-4, 0.25, 0.5, 0.70710678, 1.0};

    for (int channel = 0; channel < 6; ++channel)
        emu.setMeterLevel (1, true, channel, levels[channel]);

    const auto peaks = get (device, 161, 161, 0, 32);
    const auto squares = get (device, 161, 163, 0, 64);
    ASSERT_EQ (peaks.status, 0u);
    ASSERT_EQ (squares.status, 0u);

    for (int channel = 0; channel < 6; ++channel)
    {
        const auto level = levels[channel];
        uint32_t peak = 0;
        uint64_t square = 0;

        // Peaks are four little-endian bytes per channel, and mean squares are eight.
        for (int i = 3; i >= 0; --i)
            peak = (peak << 8) | peaks.bytes[size_t (4 * channel + i)];
        for (int i = 7; i >= 0; --i)
            square = (square << 8) | squares.bytes[size_t (8 * channel + i)];

        // peak = level × (2^31 - 1), for example 0.5 gives 1073741823.
        EXPECT_EQ (peak, uint32_t (level * 2147483647.0)) << level;
        // For example, 0.5 gives 0.25 × 2^62 = 2^60.
        EXPECT_NEAR (double (square), level * level * 4611686018427387904.0, 1024.0) << level; // 2^62 at full scale
        EXPECT_NEAR (std::sqrt (double (square) / 9223372036854775808.0), double (peak) / 2147483648.0 / std::sqrt (2.0), 1e-9) << level;
    }

    emu.setMetersMoving (true);
    std::set<Bytes> seen;

    // Reads up to 100 times, 20 ms apart, until two different peak buffers have been seen.
    for (int i = 0; i < 100 && seen.size() < 2; ++i)
    {
        seen.insert (get (device, 161, 161, 0, 32).bytes);
        usleep (20000);
    }

    EXPECT_GE (seen.size(), 2u);
}

TEST (DriverControls, ZtqUnitControls)
{
    ScopedEmulatorFolder folder ({"ztq"});
    const auto device = driver().open();

    const auto status = get (device, 176, 144, 0, 8);
    ASSERT_EQ (status.status, 0u);
    EXPECT_EQ (status.bytes, (Bytes{0, 0, 0, 0, 0x80, 0xBB, 0, 0}));

    folder.emulator().setControlValue (1, 176, 144, 0, {0x05, 0x02, 0, 0, 0x80, 0xBB, 0, 0});
    // Writing 0 to selector 145 clears byte 0 of the status and leaves byte 1, which is 2.
    ASSERT_EQ (set (device, 176, 145, 0, {0}), 0u);
    EXPECT_EQ (get (device, 176, 144, 0, 8).bytes[0], 0);
    EXPECT_EQ (get (device, 176, 144, 0, 8).bytes[1], 2);
    // Any value but 0 stalls.
    EXPECT_EQ (set (device, 176, 145, 0, {2}), uint32_t (statusStallValue));

    // I2C: setup, then bytes at consecutive register addresses.
    ASSERT_EQ (set (device, 176, 16, 0, {0x50, 0, 0x02, 0x01, 2, 0}), 0u);
    ASSERT_EQ (set (device, 176, 17, 1, {0xAB, 0xCD}), 0u);
    // The setup is repeated so that the read starts at the same address.
    ASSERT_EQ (set (device, 176, 16, 0, {0x50, 0, 0x02, 0x01, 2, 0}), 0u);
    // The third byte read, at the next address, was never written and reads 0xFF.
    EXPECT_EQ (get (device, 176, 17, 1, 3).bytes, (Bytes{0xAB, 0xCD, 0xFF}));
    EXPECT_EQ (get (device, 176, 17, 0, 1).bytes, (Bytes{0xFF})); // the other module

    ASSERT_EQ (set (device, 176, 112, 0, {0x0A}), 0u);
    EXPECT_EQ (get (device, 176, 112, 0, 1).bytes, Bytes{0x0A});
    // Selector 113 is read-only.
    EXPECT_EQ (set (device, 176, 113, 0, {1}), uint32_t (statusStallReadOnly));
    EXPECT_EQ (get (device, 176, 128, 0, 4).bytes, (Bytes{0x01, 0, 0, 0x10}));
}

TEST (DriverControls, FaultsAndRequestLog)
{
    ScopedEmulatorFolder folder;
    const auto device = driver().open();
    ControlFault fault;
    fault.entity = 161;
    fault.selector = 130;
    fault.count = 2;
    // Direction 2 makes the fault hit only SET requests, twice.
    fault.direction = 2;
    folder.emulator().injectFault (fault);

    // A GET passes because the fault hits only SETs.
    EXPECT_EQ (get (device, 161, 130, 0, 1).status, 0u);
    EXPECT_EQ (set (device, 161, 130, 1, {10}), uint32_t (statusInjectedFailure));
    EXPECT_EQ (set (device, 161, 130, 1, {10}), uint32_t (statusInjectedFailure));
    // The third SET succeeds once the fault's count is used up.
    EXPECT_EQ (set (device, 161, 130, 1, {10}), 0u);

    const auto log = folder.emulator().requestLog();
    // Four entries: the GET plus the three SETs, failed ones included.
    ASSERT_EQ (log.size(), 4u);
    // Each entry records the calling process.
    EXPECT_EQ (log[0].processId, int (::getpid()));
    EXPECT_FALSE (log[0].isSet);
    EXPECT_EQ (log[0].bytes, Bytes{1});
    EXPECT_EQ (log[1].status, uint32_t (statusInjectedFailure));
    EXPECT_TRUE (log[3].isSet);
    EXPECT_EQ (log[3].unitId, 1u);
    EXPECT_EQ (log[3].entity, 161);
    EXPECT_EQ (log[3].selector, 130);
    EXPECT_EQ (log[3].channel, 1);
    EXPECT_EQ (log[3].bytes, Bytes{10});
    EXPECT_EQ (log[3].status, 0u);

    folder.emulator().clearRequestLog();
    EXPECT_TRUE (folder.emulator().requestLog().empty());
}

TEST (DriverControls, RequestLogPastItsLimitMovesAsideOnTheFirstRequestOfAProcess)
{
    // Many short runs (a script calling the command-line program) each make few requests:
    // the log must still move aside once it is past its limit.
    ScopedEmulatorFolder folder;
    const auto path = folder.getPath() + "/requests.log";
    // Grows the log to one byte past 16 MiB.
    ASSERT_EQ (::truncate (path.c_str(), 16 * 1024 * 1024 + 1), 0);

    const auto device = driver().open();
    // A single request from this process is enough to move the log aside.
    EXPECT_EQ (get (device, 161, 138, 0, 1).status, 0u);

    struct stat current
    {
    }, older{};
    ASSERT_EQ (::stat (path.c_str(), &current), 0);
    // A fresh log now holds the new request, and the old file has moved to ".1".
    EXPECT_LT (current.st_size, 4096);
    ASSERT_EQ (::stat ((path + ".1").c_str(), &older), 0);
    EXPECT_GT (older.st_size, 16 * 1024 * 1024);
}
