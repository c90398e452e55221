/*
 * Tests the ZTQ exports on an emulated ZTQ unit, all on entity 176. The device status is decoded
 * from a stored reply. Setters each send one encoded byte, and getters read the same values back.
 * Per-channel analog modes go out as 4-byte values on the channel's number. I2C access is a setup
 * request followed by a transfer, and a failed setup stops there. ZTQ exports leave the last-error
 * text from earlier QVM exports untouched.
 */
#include "ApiFixture.h"

using namespace velto::test;

namespace
{
class ZtqExports : public ApiFixture
{
protected:
    void SetUp() override { start ("ztq"); }
};
} // namespace

TEST_F (ZtqExports, StatusIsDecodedFromTheReplyBytes)
{
    // Byte 0 (0x05) sets amplifier 1's bits 0 and 2, overheat and over-current 2. Byte 1 (0x02)
    // sets amplifier 2's over-current 1. Bytes 4 to 7 are 0xBB80 little-endian, that is 48000.
    emulator().setControlValue (1, 176, 144, 0, {0x05, 0x02, 0x00, 0x00, 0x80, 0xBB, 0x00, 0x00});

    ZTQDeviceStatus status{};
    status.amplifiers[0].dcOffset1 = true; // not reported by the unit: kept
    ASSERT_EQ (ZTQ_getDeviceStatus (&status), 0);

    EXPECT_TRUE (status.amplifiers[0].overheat);
    EXPECT_FALSE (status.amplifiers[0].overcurrent1);
    EXPECT_TRUE (status.amplifiers[0].overcurrent2);
    EXPECT_TRUE (status.amplifiers[0].dcOffset1);
    EXPECT_FALSE (status.amplifiers[1].overheat);
    EXPECT_TRUE (status.amplifiers[1].overcurrent1);
    EXPECT_FALSE (status.amplifiers[1].overcurrent2);
    EXPECT_EQ (status.wordClockRate, 48000u);

    // Pins the struct layout a C host depends on: amplifier 2's fields start at offset 6, and the
    // rate's second little-endian byte sits at offset 13.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&status);
    EXPECT_EQ (bytes[0], 1); // amplifier 1 overheat
    EXPECT_EQ (bytes[6], 1); // amplifier 2 over-current 1
    EXPECT_EQ (bytes[13], 0xBB);
    EXPECT_EQ (ZTQ_getDeviceStatus (nullptr), QVM_ERROR_NULL_POINTER);
}

TEST_F (ZtqExports, SettersSendTheirEncodedBytes)
{
    // Only the low byte or a zero/non-zero flag is sent. 0x1A5 gives 0xA5, 257 gives 1, and 5 and
    // 9 give 1.
    const struct
    {
        int (*set) (int);
        int value;
        int selector;
        uint8_t sent;
    } cases[] = {
        {ZTQ_setAuxOut, 0x1A5, 112, 0xA5},
        {ZTQ_setDigitalIOMode, 257, 147, 1},
        {ZTQ_setImpedanceMode, 5, 148, 1},
        {ZTQ_setImpedanceMode, 0, 148, 0},
        {ZTQ_setWordClockTerminated, 9, 146, 1},
    };

    for (const auto& c : cases)
    {
        emulator().clearRequestLog();
        EXPECT_EQ (c.set (c.value), 0) << c.selector;

        const auto sets = setRequests();
        ASSERT_EQ (sets.size(), 1u);
        EXPECT_EQ (sets[0].entity, 176);
        EXPECT_EQ (sets[0].selector, c.selector);
        EXPECT_EQ (sets[0].bytes, std::vector<uint8_t>{c.sent}) << c.selector;
    }

    // Impedance reads back 0 because the last impedance case sent 0.
    int value = -1;
    uint8_t byte = 0;
    EXPECT_EQ (ZTQ_getWordClockTerminated (&value), 0);
    EXPECT_EQ (value, 1);
    EXPECT_EQ (ZTQ_getImpedanceMode (&value), 0);
    EXPECT_EQ (value, 0);
    EXPECT_EQ (ZTQ_getAuxOut (&byte), 0);
    EXPECT_EQ (byte, 0xA5);
    EXPECT_EQ (ZTQ_getDigitalIOMode (&byte), 0);
    EXPECT_EQ (byte, 1);
}

TEST_F (ZtqExports, ChannelModesUseTheUnitWideChannel)
{
    EXPECT_EQ (ZTQ_setAnalogOutputMode (1, 2), 0);
    EXPECT_EQ (ZTQ_setAnalogInputMode (3, 0), 0);

    const auto sets = setRequests();
    ASSERT_EQ (sets.size(), 2u);
    EXPECT_EQ (sets[0].selector, 64);
    EXPECT_EQ (sets[0].channel, 1);
    // The mode goes out as a 4-byte little-endian value.
    EXPECT_EQ (sets[0].bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ (sets[1].selector, 49);
    EXPECT_EQ (sets[1].channel, 3);

    int mode = -1;
    EXPECT_EQ (ZTQ_getAnalogOutputMode (1, &mode), 0);
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (ZTQ_getAnalogInputMode (3, &mode), 0);
    EXPECT_EQ (mode, 0);

    // Negative channels and a null output are refused before any request, so the count stays the
    // same.
    const auto before = requestCount();
    EXPECT_EQ (ZTQ_setAnalogOutputMode (-1, 1), QVM_ERROR_INVALID_OUTPUT_CHANNEL);
    EXPECT_EQ (ZTQ_getAnalogInputMode (-2, &mode), QVM_ERROR_INVALID_INPUT_CHANNEL);
    EXPECT_EQ (ZTQ_getAnalogInputMode (0, nullptr), QVM_ERROR_NULL_POINTER);
    EXPECT_EQ (requestCount(), before);

    uint32_t serial = 0;
    EXPECT_EQ (ZTQ_getSerialNumber (&serial), 0);
    EXPECT_NE (serial, 0u);
}

TEST_F (ZtqExports, I2CSetupThenTransfer)
{
    uint8_t byte = 0x7E;
    // The setup (selector 16, channel 0) encodes the register 0x10102 as 0x02 0x01 and the count 2
    // as 0x02 0x00. The transfer (selector 17) goes out on channel 1, taken from 0x101.
    EXPECT_EQ (ZTQ_writeI2C (0x101, 0x150, 0x10102, 2, &byte), 0);

    const auto sets = setRequests();
    ASSERT_EQ (sets.size(), 2u);
    EXPECT_EQ (sets[0].selector, 16);
    EXPECT_EQ (sets[0].channel, 0);
    EXPECT_EQ (sets[0].bytes, (std::vector<uint8_t>{0x50, 0x00, 0x02, 0x01, 0x02, 0x00}));
    EXPECT_EQ (sets[1].selector, 17);
    EXPECT_EQ (sets[1].channel, 1);
    EXPECT_EQ (sets[1].bytes, std::vector<uint8_t>{0x7E});

    emulator().clearRequestLog();
    // A read sends the same setup, then a GET of selector 17.
    EXPECT_EQ (ZTQ_readI2C (0, 0x50, 0x0102, 2, &byte), 0);
    const auto log = emulator().requestLog();
    ASSERT_EQ (log.size(), 2u);
    EXPECT_FALSE (log[1].isSet);
    EXPECT_EQ (log[1].selector, 17);
}

// With the setup failing, the transfer is never sent, so only one request is logged. A null data
// pointer for a write is refused as a null pointer.
TEST_F (ZtqExports, AFailedI2CSetupIsAFailedRequestAndStopsThere)
{
    velto::emu::ControlFault fault;
    fault.entity = 176;
    fault.selector = 16;
    emulator().injectFault (fault);

    uint8_t byte = 0;
    EXPECT_EQ (ZTQ_readI2C (0, 0x50, 0, 1, &byte), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_EQ (requestCount(), 1u);
    EXPECT_EQ (ZTQ_writeI2C (0, 0x50, 0, 1, nullptr), QVM_ERROR_NULL_POINTER);
}

// The QVM gain failure sets the text. The failed ZTQ set that follows and the successful ZTQ get
// both leave it as it was.
TEST_F (ZtqExports, FailuresKeepTheLastErrorText)
{
    velto::emu::ControlFault fault;
    fault.entity = 161;
    fault.selector = 130;
    emulator().injectFault (fault);
    EXPECT_EQ (QVM_setInputGain (0, 10), QVM_ERROR_USB_COMMAND_FAILED);
    const auto text = lastError();
    ASSERT_FALSE (text.empty());

    fault.entity = 176;
    fault.selector = 112;
    emulator().injectFault (fault);
    EXPECT_EQ (ZTQ_setAuxOut (1), QVM_ERROR_USB_COMMAND_FAILED);
    uint8_t byte = 0;
    EXPECT_EQ (ZTQ_getAuxIn (&byte), 0);
    EXPECT_EQ (lastError(), text);
}
