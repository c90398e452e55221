/*
 * Tests module parameters of the TDM and headphone modules on emulated units. For TDM, the fixture
 * seeds the control and FSYNC registers. Getters decode fields from both registers, which are read
 * once at the first call and then cached. Sets change only that cache until shutdown, which writes
 * control first and FSYNC second, and keeps register bits that another process changed in the
 * meantime. The headphone impedance selection, by contrast, goes straight to a monitor control as
 * one byte on each set.
 */
#include "ApiFixture.h"

using namespace velto::test;
using namespace QVMParameter;

namespace
{
// The "tdm" profile has the TDM module in slot 0.
constexpr int tdmSlot = 0;

// 24-bit words (code 2), 256-bit frames (code 3), and the bits 6, 8, 10 and 11
// that no parameter may touch.
constexpr uint16_t initialControl = 0x0002 | (3 << 2) | 0x0D40;
// As the decoding test reads it, 0x1005 holds POSITION 5 in the low byte and WIDTH 16 (0x10) in
// the byte above.
constexpr uint16_t initialFsync = 0x1005;

class TdmParameters : public ApiFixture
{
protected:
    void SetUp() override
    {
        start ("tdm");
        emulator().setModuleRegister (1, tdmSlot, 1, initialControl);
        emulator().setModuleRegister (1, tdmSlot, 2, initialFsync);
        // Cleared after seeding so each test counts only the requests its own calls make.
        emulator().clearRequestLog();
    }

    // Records a failure without stopping the test when the getter reports an error, and returns
    // whatever the getter left in value.
    int get (int id)
    {
        int value = -1;
        EXPECT_EQ (QVM_getModuleIntParameter (tdmSlot, id, &value), 0) << std::hex << id;
        return value;
    }
};
} // namespace

TEST_F (TdmParameters, FieldsAreDecodedFromTheCachedRegisters)
{
    const struct
    {
        int id;
        int expected;
    } cases[] = {
        {BitsPerWord, 24},
        {BitsPerFrame, 256},
        {PhaseDelay, 0},
        {SCLK_POL, 0},
        {ShiftEnabled, 0},
        {CLOCK_SINK, 0},
        {ShiftBits, 1},
        {LogicLevelToggle, 0},
        {POSITION, 5},
        {WIDTH, 16},
    };

    for (const auto& c : cases)
        EXPECT_EQ (get (c.id), c.expected) << std::hex << c.id;

    // Both registers were read once, at the first call.
    EXPECT_EQ (requestCount(), 2u);

    int value = -1;
    // An unknown id is refused as an invalid parameter, and a null output pointer is refused
    // before the id is looked at.
    EXPECT_EQ (QVM_getModuleIntParameter (tdmSlot, 0xD00B, &value), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (QVM_getModuleDoubleParameter (tdmSlot, 0, nullptr), QVM_ERROR_NULL_POINTER);
}

// Even a direct TDMRegister0 read sends no set. Refused sets must leave BitsPerWord at its decoded
// 24.
TEST_F (TdmParameters, SetsStayCachedUntilShutdownThenControlIsWrittenFirst)
{
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, BitsPerFrame, 128), 0);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, WIDTH, 32), 0);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, ShiftBits, 0x0F), 0);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, SCLK_POL, 3), 0);

    int value = 0;
    EXPECT_EQ (QVM_getModuleIntParameter (tdmSlot, TDMRegister0, &value), 0); // read straight from the unit

    EXPECT_EQ (get (BitsPerFrame), 128);
    EXPECT_EQ (get (WIDTH), 32);
    EXPECT_TRUE (setRequests().empty());
    EXPECT_EQ (emulator().getModuleRegister (1, tdmSlot, 1), initialControl);

    // Refused values change neither the cache nor what is written.
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, BitsPerWord, 16), QVM_ERROR_INVALID_VALUE);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, BitsPerFrame, 96), QVM_ERROR_INVALID_VALUE);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, TDMRegister0, 1), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (get (BitsPerWord), 24);

    QVM_shutdown();

    // Traced: BitsPerFrame 128 becomes frame code 2 in bits 2 and 3 (256 was code 3). SCLK_POL 3
    // appears only as bit 5 set. ShiftBits 0x0F appears as 7 from bit 12 up. The untouchable bits
    // 0x0D40 stay as seeded.
    const uint16_t expectedControl = 0x0002 | (2 << 2) | 0x0D40 | (1 << 5) | (7 << 12);
    const auto sets = setRequests();
    // The set's channel carries the register number: 1 for control, 2 for FSYNC. WIDTH 32 turns
    // 0x1005 into 0x2005.
    ASSERT_EQ (sets.size(), 2u);
    EXPECT_EQ (sets[0].channel, 1);
    EXPECT_EQ (sets[0].bytes, wordBytes (expectedControl));
    EXPECT_EQ (sets[1].channel, 2);
    EXPECT_EQ (sets[1].bytes, wordBytes (0x2005));
}

TEST_F (TdmParameters, NothingIsWrittenBackWithoutASet)
{
    get (BitsPerWord);
    QVM_shutdown();
    EXPECT_TRUE (setRequests().empty());
}

// The fault targets channel 2, the FSYNC register's number, so the first load fails and the output
// is zeroed. The next get loads again and decodes WIDTH 16, showing a failed load is not cached.
TEST_F (TdmParameters, AFailedLoadIsReportedAndRetried)
{
    velto::emu::ControlFault fault;
    fault.entity = 164;
    fault.channel = 2;
    fault.direction = 1;
    emulator().injectFault (fault);

    int value = -1;
    EXPECT_EQ (QVM_getModuleIntParameter (tdmSlot, WIDTH, &value), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_EQ (value, 0);
    EXPECT_EQ (get (WIDTH), 16);
}

//==============================================================================
namespace
{
// The "headphone" profile has the headphone module in slot 1.
constexpr int headphoneSlot = 1;

class HeadphoneParameter : public ApiFixture
{
protected:
    void SetUp() override { start ("headphone"); }
};
} // namespace

// Each set goes out at once as entity 161, selector 143 on the slot's channel. In the cases, 1 is
// sent as byte 0 and read back as 1, while 2 and 7 are both sent as 1 and read back as 2.
TEST_F (HeadphoneParameter, ImpedanceSelectionUsesTheMonitorControlOfItsSlot)
{
    const struct
    {
        int value;
        uint8_t sent;
        int readBack;
    } cases[] = {
        {2, 1, 2},
        {7, 1, 2},
        {1, 0, 1},
    };

    for (const auto& c : cases)
    {
        emulator().clearRequestLog();
        EXPECT_EQ (QVM_setModuleIntParameter (headphoneSlot, HeadphoneImpedanceSelect, c.value), 0);

        const auto sets = setRequests();
        ASSERT_EQ (sets.size(), 1u);
        EXPECT_EQ (sets[0].entity, 161);
        EXPECT_EQ (sets[0].selector, 143);
        EXPECT_EQ (sets[0].channel, headphoneSlot);
        EXPECT_EQ (sets[0].bytes, std::vector<uint8_t>{c.sent});

        int value = 0;
        EXPECT_EQ (QVM_getModuleIntParameter (headphoneSlot, HeadphoneImpedanceSelect, &value), 0);
        EXPECT_EQ (value, c.readBack);
    }

    int value = -1;
    double number = 0.0;
    // The unknown id zeroes the output as well as being refused. The headphone module has no
    // double parameters at all.
    EXPECT_EQ (QVM_getModuleIntParameter (headphoneSlot, 0xE0001, &value), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (value, 0);
    EXPECT_EQ (QVM_getModuleDoubleParameter (headphoneSlot, 0, &number), QVM_ERROR_NOT_SUPPORTED);
}

// The write-back merges rather than overwrites. Control gets frame code 2 while keeping the other
// process's bit 5. FSYNC keeps the other process's WIDTH 0x20 and takes POSITION 7, giving 0x2007.
TEST_F (TdmParameters, TheWriteBackKeepsWhatAnotherProcessChangedMeanwhile)
{
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, BitsPerFrame, 128), 0);
    EXPECT_EQ (QVM_setModuleIntParameter (tdmSlot, POSITION, 7), 0);

    // While this state holds its cache, another process inverts SCLK and widens FSYNC.
    emulator().setModuleRegister (1, tdmSlot, 1, initialControl | (1 << 5));
    emulator().setModuleRegister (1, tdmSlot, 2, 0x2005);
    QVM_shutdown();

    EXPECT_EQ (emulator().getModuleRegister (1, tdmSlot, 1), (initialControl & ~(3 << 2)) | (2 << 2) | (1 << 5));
    EXPECT_EQ (emulator().getModuleRegister (1, tdmSlot, 2), 0x2007);
}
