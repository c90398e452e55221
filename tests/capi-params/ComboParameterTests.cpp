/*
 * Presets registers of the emulated combination module in slot 1, calls the C interface, and
 * checks decoded values, logged SET requests and error codes. Integer fields are bit ranges of
 * 16-bit registers that are written back whole after a read; currents are counts times a step set
 * by the range field of register 6.
 */
#include "ApiFixture.h"

#include <cmath>
#include <limits>

using namespace velto::test;
using namespace QVMParameter;

namespace
{
// The default profile has the combination module in slot 1.
constexpr int comboSlot = 1;

class ComboParameters : public ApiFixture
{
protected:
    void SetUp() override { start ("default"); }

    void setRegister (int reg, uint16_t value) { emulator().setModuleRegister (1, comboSlot, reg, value); }
};
} // namespace

TEST_F (ComboParameters, IntegerFieldsAreDecodedFromTheirRegisters)
{
    setRegister (0, 0x1234);
    setRegister (1, 0xABCD);
    setRegister (2, 0x0102);
    setRegister (3, 0xA55A);
    // 0xE000 sets bits 15, 14 and 13 above the 13-bit millivolt field, so both power enables read
    // 1 and TARGET_MILLIVOLTS reads 1234.
    setRegister (4, 0xE000 | 1234);
    // The range field from bit 12 holds 3; the low bits, 0x0C80, are a count that DC_CURRENT_RANGE
    // leaves out.
    setRegister (6, 0x3000 | 0x0C80);
    // CURRENT_REGISTER_FLAG reports bit 15 of register 7 in place, as 0x8000, not as 1.
    setRegister (7, 0x8000 | 0x0123);

    // COMBO_REGISTERS_1_2 puts register 1 in the high half, so 0xABCD0102 comes back as a negative
    // int; the aux fields are the bytes of register 3.
    const struct
    {
        int id;
        int expected;
    } cases[] = {
        {COMBO_REGISTER_0, 0x1234},
        {COMBO_REGISTERS_1_2, static_cast<int> (0xABCD0102u)},
        {AUX_OUTPUT, 0xA5},
        {AUX_INPUT, 0x5A},
        {DC5V_POWER_ENABLED, 1},
        {VARIABLE_DC_POWER_ENABLED, 1},
        {TARGET_MILLIVOLTS, 1234},
        {COMBO_REGISTER_5, 1234}, // the emulated module measures the enabled variable supply
        {DC_CURRENT_RANGE, 3},
        {CURRENT_REGISTER_FLAG, 0x8000},
    };

    for (const auto& c : cases)
    {
        int value = -1;
        EXPECT_EQ (QVM_getModuleIntParameter (comboSlot, c.id, &value), 0) << std::hex << c.id;
        EXPECT_EQ (value, c.expected) << std::hex << c.id;
    }

    // An unknown id is refused and zeroes the result, which was -1.
    int value = -1;
    EXPECT_EQ (QVM_getModuleIntParameter (comboSlot, 0xC000A, &value), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (value, 0);
}

TEST_F (ComboParameters, IntegerSetsRewriteOnlyTheirField)
{
    // Only the field changes: AUX_OUTPUT keeps 0xA5 of 0x1A5, power enable 2 clears bit 15,
    // millivolts are held between 600 and 5000, and DC_CURRENT_RANGE 0x12 lands as 2.
    const struct
    {
        int id;
        int value;
        int reg;
        uint16_t before;
        uint16_t written;
    } cases[] = {
        {AUX_OUTPUT, 0x1A5, 3, 0x005A, 0xA55A},
        {DC5V_POWER_ENABLED, 1, 4, 0x1388, 0x9388},
        {DC5V_POWER_ENABLED, 2, 4, 0x9388, 0x1388},
        {VARIABLE_DC_POWER_ENABLED, 3, 4, 0x8000, 0xC000},
        {TARGET_MILLIVOLTS, 100, 4, 0x2000, 0x2000 | 600},
        {TARGET_MILLIVOLTS, 9000, 4, 0xE000, 0xE000 | 5000},
        {DC_CURRENT_RANGE, 0x12, 6, 0x3ABC, 0x2ABC},
    };

    for (const auto& c : cases)
    {
        setRegister (c.reg, c.before);
        emulator().clearRequestLog();

        EXPECT_EQ (QVM_setModuleIntParameter (comboSlot, c.id, c.value), 0) << std::hex << c.id;

        // Each set is one SET to entity 164 with slot 1's module register selector, (1 << 7) | 3 =
        // 131, the register index as channel and the word little-endian.
        const auto sets = setRequests();
        ASSERT_EQ (sets.size(), 1u) << std::hex << c.id;
        EXPECT_EQ (sets[0].entity, 164);
        EXPECT_EQ (sets[0].selector, moduleRegisterSelector (comboSlot));
        EXPECT_EQ (sets[0].channel, c.reg);
        EXPECT_EQ (sets[0].bytes, wordBytes (c.written)) << std::hex << c.id << " " << c.value;
    }
}

TEST_F (ComboParameters, CurrentRegisterFlagClearsTheRegisterWithoutReadingIt)
{
    setRegister (7, 0x8123);

    // The only request is a write of 0 to register 7, with no read first, so the bits 0x0123 are
    // cleared too.
    EXPECT_EQ (QVM_setModuleIntParameter (comboSlot, CURRENT_REGISTER_FLAG, 1), 0);

    const auto log = emulator().requestLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_TRUE (log[0].isSet);
    EXPECT_EQ (log[0].channel, 7);
    EXPECT_EQ (log[0].bytes, wordBytes (0));

    int value = -1;
    EXPECT_EQ (QVM_getModuleIntParameter (comboSlot, CURRENT_REGISTER_FLAG, &value), 0);
    EXPECT_EQ (value, 0);
}

TEST_F (ComboParameters, ReadOnlyFieldsAndFailedReadsAreRefused)
{
    for (int id : {+COMBO_REGISTER_0, +COMBO_REGISTERS_1_2, +AUX_INPUT, +COMBO_REGISTER_5, 0xC000A})
        EXPECT_EQ (QVM_setModuleIntParameter (comboSlot, id, 1), QVM_ERROR_INVALID_PARAMETER) << std::hex << id;

    EXPECT_EQ (requestCount(), 0u);

    // A failed read of the read-modify-write writes nothing.
    velto::emu::ControlFault fault;
    // Direction 1 is the read, so the read of the read-modify-write fails and the set is refused
    // with no write.
    fault.entity = 164;
    fault.direction = 1;
    emulator().injectFault (fault);

    EXPECT_EQ (QVM_setModuleIntParameter (comboSlot, AUX_OUTPUT, 1), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_TRUE (setRequests().empty());
}

TEST_F (ComboParameters, CurrentsAreCountsTimesTheRangeStep)
{
    // Range 3 steps by 3.125e-4 A: the threshold count 3200 reads as 1.0 A, and register 7's count
    // 0x0100 = 256 as 0.08 A.
    setRegister (6, 0x3000 | 3200);
    setRegister (7, 0x0100);

    double value = -1.0;
    EXPECT_EQ (QVM_getModuleDoubleParameter (comboSlot, OVER_CURRENT_THRESHOLD_AMPERES, &value), 0);
    EXPECT_DOUBLE_EQ (value, 1.0);
    EXPECT_EQ (QVM_getModuleDoubleParameter (comboSlot, DC_CURRENT_AMPERES, &value), 0);
    EXPECT_DOUBLE_EQ (value, 256 * 3.125e-4);

    // Range 2 steps by 6.25e-5 A, so the same 256 counts read as 0.016 A.
    setRegister (6, 0x2000);
    EXPECT_EQ (QVM_getModuleDoubleParameter (comboSlot, DC_CURRENT_AMPERES, &value), 0);
    EXPECT_DOUBLE_EQ (value, 256 * 6.25e-5);

    EXPECT_EQ (QVM_getModuleDoubleParameter (comboSlot, 2, &value), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (value, 0.0);
    EXPECT_EQ (QVM_setModuleDoubleParameter (comboSlot, DC_CURRENT_AMPERES, 1.0), QVM_ERROR_INVALID_PARAMETER);
}

TEST_F (ComboParameters, OverCurrentThresholdIsWrittenAsACappedCount)
{
    // 1.0 A at range 3 is 1.0 / 3.125e-4 = 3200 counts; 10.0 A, 32000, is capped at 4080; 1e-6 A
    // at range 0 is written as 16 and 0.0 A as 0, with the range bits kept.
    const struct
    {
        uint16_t before;
        double amperes;
        uint16_t written;
    } cases[] = {
        {0x3000, 1.0, 0x3000 | 3200},
        {0x3000, 10.0, 0x3000 | 4080},
        {0x0FFF, 1.0e-6, 0x0000 | 16},
        {0x1555, 0.0, 0x1000},
    };

    for (const auto& c : cases)
    {
        setRegister (6, c.before);
        emulator().clearRequestLog();

        EXPECT_EQ (QVM_setModuleDoubleParameter (comboSlot, OVER_CURRENT_THRESHOLD_AMPERES, c.amperes), 0) << c.amperes;

        const auto sets = setRequests();
        ASSERT_EQ (sets.size(), 1u);
        EXPECT_EQ (sets[0].channel, 6);
        EXPECT_EQ (sets[0].bytes, wordBytes (c.written)) << c.amperes;
    }
}

TEST_F (ComboParameters, ThresholdsWithoutACountAreRefusedBeforeAnyWrite)
{
    setRegister (6, 0x3000);

    for (double amperes : {-0.5, std::nan (""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ (QVM_setModuleDoubleParameter (comboSlot, OVER_CURRENT_THRESHOLD_AMPERES, amperes), QVM_ERROR_INVALID_PARAMETER);

    // A range index without a step size cannot express any threshold.
    setRegister (6, 0x5000);
    EXPECT_EQ (QVM_setModuleDoubleParameter (comboSlot, OVER_CURRENT_THRESHOLD_AMPERES, 1.0), QVM_ERROR_INVALID_PARAMETER);

    EXPECT_TRUE (setRequests().empty());
    EXPECT_EQ (emulator().getModuleRegister (1, comboSlot, 6), 0x5000);
}

//==============================================================================
namespace
{
class ModuleSlots : public ApiFixture
{
};
} // namespace

TEST_F (ModuleSlots, KindsWithoutParametersAndMissingObjectsHaveTheirCodes)
{
    start ("bluetooth"); // QVM-A in slot 0, QVM-B (no object) in slot 1

    int value = 0;
    double number = 0.0;

    // QVM-A has no parameters, so all four calls answer NOT_SUPPORTED.
    EXPECT_EQ (QVM_getModuleIntParameter (0, AUX_OUTPUT, &value), QVM_ERROR_NOT_SUPPORTED);
    EXPECT_EQ (QVM_setModuleIntParameter (0, AUX_OUTPUT, 1), QVM_ERROR_NOT_SUPPORTED);
    EXPECT_EQ (QVM_getModuleDoubleParameter (0, DC_CURRENT_AMPERES, &number), QVM_ERROR_NOT_SUPPORTED);
    EXPECT_EQ (QVM_setModuleDoubleParameter (0, OVER_CURRENT_THRESHOLD_AMPERES, 1.0), QVM_ERROR_NOT_SUPPORTED);

    // Slot 1's module has no object, and slots 2 and -1 hold none; all of them give
    // INVALID_MODULE_SLOT.
    for (int slot : {1, 2, -1})
    {
        EXPECT_EQ (QVM_getModuleIntParameter (slot, AUX_OUTPUT, &value), QVM_ERROR_INVALID_MODULE_SLOT) << slot;
        EXPECT_EQ (QVM_setModuleIntParameter (slot, AUX_OUTPUT, 1), QVM_ERROR_INVALID_MODULE_SLOT) << slot;
        EXPECT_EQ (QVM_getModuleDoubleParameter (slot, DC_CURRENT_AMPERES, &number), QVM_ERROR_INVALID_MODULE_SLOT) << slot;
        EXPECT_EQ (QVM_setModuleDoubleParameter (slot, OVER_CURRENT_THRESHOLD_AMPERES, 1.0), QVM_ERROR_INVALID_MODULE_SLOT) << slot;
    }

    // NULL_POINTER wins even on slot 0, whose calls are otherwise NOT_SUPPORTED; none of these
    // calls sends a request.
    EXPECT_EQ (QVM_getModuleIntParameter (0, AUX_OUTPUT, nullptr), QVM_ERROR_NULL_POINTER);
    EXPECT_EQ (QVM_getModuleDoubleParameter (0, DC_CURRENT_AMPERES, nullptr), QVM_ERROR_NULL_POINTER);
    EXPECT_EQ (requestCount(), 0u);
}

TEST_F (ModuleSlots, AnEarlyTdmModuleIsReportedButHasNoParameters)
{
    start ("default");

    // Slot 0 now reports module type 5; QVM_initialize runs again so the library reads it.
    auto unit = velto::emu::profile ("default");
    unit.moduleTypes = {5, velto::emu::moduleAnalog};
    unit.actualModuleTypes = unit.moduleTypes;
    emulator().reset (std::vector<velto::emu::UnitProfile>{unit});
    QVM_initialize();

    int value = 0;
    // Type 5 is reported as QVM-T, yet QVM_hasTModule gives 0 and TDM parameters such as
    // BitsPerWord are not supported.
    EXPECT_EQ (QVM_getModuleType (0), QVM_MODULE_QVM_T);
    EXPECT_EQ (QVM_hasTModule (0), 0);
    EXPECT_EQ (QVM_getModuleIntParameter (0, BitsPerWord, &value), QVM_ERROR_NOT_SUPPORTED);
}
