/*
 * Drives the driver's firmware-update calls against the emulator: load an image, start the
 * download, poll the status until it ends, then call EndDfuProc. DfuFixture shortens the
 * emulator's update phases and registers plug events, so tests can see the unit leave during an
 * update and return after EndDfuProc. It also unloads the image on tear-down. pollUntil is the
 * shared wait. withSizeWord builds images whose header states a wrong size while the CRC still
 * fits, so only the size check can reject them.
 */
#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"
#include "driver/UnitControls.h"
#include "platform/AutoResetEvent.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace velto::emu;
using velto::test::driver;

namespace
{
// The four outputs of GetDfuStatus; all zero until the first poll fills them.
struct DfuResult
{
    uint32_t state = 0, done = 0, total = 0, completion = 0;
};

/** Polls the DFU status until it reaches the state, or ends (state 5 or 6), or the time-out. */
DfuResult pollUntil (uint32_t wanted, int timeoutMs = 15000)
{
    DfuResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // Polls every 10 ms. If the time-out ends first, the last status read is returned, or all
    // zeros if none was read.
    while (std::chrono::steady_clock::now() < deadline)
    {
        EXPECT_EQ (driver().TUSBAUDIO_GetDfuStatus (&result.state, &result.done, &result.total, &result.completion), 0u);

        // Also stops on either end state, so a wait for state 3 returns too if the update finishes
        // or fails first.
        if (result.state == wanted || result.state == driverDfuStateDone || result.state == driverDfuStateFailed)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return result;
}

DfuResult pollUntilEnded (int timeoutMs = 15000)
{
    // Because pollUntil also stops on the failed state, this returns at either end.
    return pollUntil (driverDfuStateDone, timeoutMs);
}

/** A good image whose size word says another size, with its CRC made to fit. */
std::vector<uint8_t> withSizeWord (std::vector<uint8_t> image, uint32_t size)
{
    // Views the image as 32-bit words in host order. Word 2, bytes 8 to 11, is the size, and word
    // 7, bytes 28 to 31, holds the CRC.
    std::vector<uint32_t> words (image.size() / 4);
    std::memcpy (words.data(), image.data(), image.size());
    words[2] = size;
    // The CRC is computed over all words except its own, word 7, which is dropped before hashing.
    words.erase (words.begin() + 7);
    const auto crc = crc32Words (words.data(), words.size());

    for (size_t i = 0; i < 4; ++i)
    {
        // Writes both values back low byte first, so the copy in words and the bytes agree.
        image[8 + i] = uint8_t (size >> (8 * i));
        image[28 + i] = uint8_t (crc >> (8 * i));
    }

    return image;
}

/** A fast DFU on a fresh default unit, with events that see it leave and return. */
struct DfuFixture : public ::testing::Test
{
    void SetUp() override
    {
        // The middle value is the writing phase, as the first test shows by raising it.
        folder.emulator().setDfuTiming ({20, 60, 20});
        // Registers before enumerating, so removal and arrival during each update are caught.
        ASSERT_EQ (driver().TUSBAUDIO_RegisterPnpNotification (arrival.getDescriptor(), removal.getDescriptor(), nullptr, 0, 0), 0u);
        ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    }

    void TearDown() override
    {
        // Statuses are ignored here. Unloading leaves no image behind for a test that expects none
        // loaded.
        driver().TUSBAUDIO_UnregisterPnpNotification();
        driver().TUSBAUDIO_UnloadFirmwareImage();
    }

    // A load failure is only reported. The start status is returned so each test can assert on it.
    DriverStatus download (const std::vector<uint8_t>& image)
    {
        EXPECT_EQ (driver().TUSBAUDIO_LoadFirmwareImageFromBuffer (image.data(), uint32_t (image.size()), 0), 0u);
        return driver().TUSBAUDIO_StartDfuDownload (0, 0, 0);
    }

    velto::emu::ScopedEmulatorFolder folder;
    velto::AutoResetEvent arrival, removal;
};
} // namespace

TEST_F (DfuFixture, DownloadTakesTheImageVersionAndTheUnitReturnsUnderItsId)
{
    // A writing phase that no poll can miss, made short once the poll has seen it.
    folder.emulator().setDfuTiming ({20, 600000, 20});

    const auto before = folder.emulator().getUnit (1);
    ASSERT_EQ (download (Emulator::buildFirmwareImage (0x5140, 32768)), 0u);
    EXPECT_TRUE (removal.wait (10000));
    // A second start while one is running must be refused as busy.
    EXPECT_EQ (driver().TUSBAUDIO_StartDfuDownload (0, 0, 0), uint32_t (statusDfuBusy));

    // State 3 is the writing phase, which the long middle timing keeps open for the poll.
    const auto writing = pollUntil (3);
    EXPECT_EQ (writing.state, 3u);
    EXPECT_LT (writing.done, writing.total);
    // Shortens the phases again, so the rest of the update ends quickly.
    folder.emulator().setDfuTiming ({20, 60, 20});

    const auto result = pollUntilEnded();
    EXPECT_EQ (result.state, uint32_t (driverDfuStateDone));
    EXPECT_EQ (result.completion, 0u);
    // The total matches the image's 32768 bytes.
    EXPECT_EQ (result.total, 32768u);
    EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), 0u);
    // The unit returns only after EndDfuProc.
    EXPECT_TRUE (arrival.wait (10000));

    const auto after = folder.emulator().getUnit (1);
    EXPECT_TRUE (after.present);
    EXPECT_EQ (after.profile.firmwareVersion, 0x5140u);
    EXPECT_EQ (after.deviceInstanceId, before.deviceInstanceId);

    DriverHandle device = 0;
    DriverDeviceProperties properties{};
    ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    ASSERT_EQ (driver().TUSBAUDIO_OpenDeviceByIndex (0, &device), 0u);
    ASSERT_EQ (driver().TUSBAUDIO_GetDeviceProperties (device, &properties), 0u);
    // The device properties report the new firmware version as usbRevisionId.
    EXPECT_EQ (properties.usbRevisionId, 0x5140u);

    // Revert brings back the firmware the unit was made with.
    ASSERT_EQ (driver().TUSBAUDIO_StartDfuRevertToFactoryImage (0, 0), 0u);
    EXPECT_EQ (pollUntilEnded().completion, 0u);
    EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), 0u);
    EXPECT_EQ (folder.emulator().getUnit (1).profile.firmwareVersion, 0x5038u);
}

TEST_F (DfuFixture, BadImagesEndWithACompletionStatusAndKeepTheFirmware)
{
    auto corrupt = Emulator::buildFirmwareImage (0x5140, 32768);
    // Flipping one bit at byte 1000 breaks the CRC.
    corrupt[1000] ^= 0x01;
    auto truncated = Emulator::buildFirmwareImage (0x5140, 32768);
    truncated.resize (16384);

    // Size words that disagree with the image's length, while the CRC fits.
    const auto good = Emulator::buildFirmwareImage (0x5140, 32768);
    // 16384 is half the real length, and 32772 is four bytes more than it.
    const auto saysShorter = withSizeWord (good, 16384), saysLonger = withSizeWord (good, 32772);

    const std::vector<std::pair<std::vector<uint8_t>, uint32_t>> cases{
        {corrupt, statusImageCorrupt},
        {truncated, statusImageCorrupt},
        {saysShorter, statusImageCorrupt},
        {saysLonger, statusImageCorrupt},
        {std::vector<uint8_t> (4096, 0x5A), statusImageCorrupt},
        {Emulator::buildFirmwareImage (0x6900, 32768, ztqProductId), statusImageWrongDevice},
    };

    // Every bad image must end in the failed state with its own completion status and a non-empty
    // message, bring the unit back, keep firmware 0x5038, and allow a new enumeration before the
    // next case.
    for (const auto& [image, expected] : cases)
    {
        ASSERT_EQ (download (image), 0u);
        const auto result = pollUntilEnded();
        EXPECT_EQ (result.state, uint32_t (driverDfuStateFailed));
        EXPECT_EQ (result.completion, expected);
        EXPECT_NE (std::u16string (driver().TUSBAUDIO_StatusCodeStringW (result.completion)), u"");
        EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), 0u);
        EXPECT_TRUE (arrival.wait (10000));

        const auto unit = folder.emulator().getUnit (1);
        EXPECT_TRUE (unit.present);
        EXPECT_EQ (unit.profile.firmwareVersion, 0x5038u);
        ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    }
}

TEST_F (DfuFixture, InjectedFailureAndStallKeepTheFirmware)
{
    const auto image = Emulator::buildFirmwareImage (0x5140, 32768);

    // The injected code is passed through unchanged as the completion status.
    folder.emulator().setDfuFault (DfuFault::fail, 0xE0001234);
    ASSERT_EQ (download (image), 0u);
    auto result = pollUntilEnded();
    EXPECT_EQ (result.state, uint32_t (driverDfuStateFailed));
    EXPECT_EQ (result.completion, 0xE0001234u);
    EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), 0u);
    ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);

    folder.emulator().setDfuFault (DfuFault::stall);
    ASSERT_EQ (download (image), 0u);
    // A stall leaves progress stuck in state 3 with the unit gone, so this wait runs out its 1000
    // ms time-out.
    result = pollUntilEnded (1000);
    EXPECT_EQ (result.state, 3u);
    EXPECT_LT (result.done, result.total);
    EXPECT_FALSE (folder.emulator().getUnit (1).present);

    // EndDfuProc aborts the stalled update and brings the unit back with its old firmware. A
    // second call finds no update and returns statusNoDfu.
    EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), 0u);
    EXPECT_TRUE (arrival.wait (10000));
    EXPECT_EQ (folder.emulator().getUnit (1).profile.firmwareVersion, 0x5038u);
    EXPECT_EQ (driver().TUSBAUDIO_EndDfuProc(), uint32_t (statusNoDfu));
}

TEST_F (DfuFixture, StartFailsWithoutImageOrDevice)
{
    EXPECT_EQ (driver().TUSBAUDIO_StartDfuDownload (0, 0, 0), uint32_t (statusNoImageLoaded));

    const auto image = Emulator::buildFirmwareImage (0x5140, 1024);
    ASSERT_EQ (driver().TUSBAUDIO_LoadFirmwareImageFromBuffer (image.data(), uint32_t (image.size()), 0), 0u);
    // Device index 5 does not exist in a one-unit folder.
    EXPECT_EQ (driver().TUSBAUDIO_StartDfuDownload (5, 0, 0), uint32_t (statusInvalidDeviceIndex));

    // Makes the next call of this name fail once. Without an explicit code, the failure is
    // statusInjectedFailure.
    folder.emulator().failCall ("TUSBAUDIO_StartDfuDownload", 1);
    EXPECT_EQ (driver().TUSBAUDIO_StartDfuDownload (0, 0, 0), uint32_t (statusInjectedFailure));

    uint32_t state = 0, done = 0, total = 0, completion = 0;
    // None of the three starts began an update, so there is no status to read.
    EXPECT_EQ (driver().TUSBAUDIO_GetDfuStatus (&state, &done, &total, &completion), uint32_t (statusNoDfu));
}
