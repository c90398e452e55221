/*
 * Tests the session configuration of a ZTQ analog module against an emulated unit. The AUX outputs
 * form a one-byte mask kept in three places: the module's subtree, the configuration object and
 * the unit, which is written through the AUX out control. The AUX inputs are read from a separate
 * control. The fixture sets the message to "untouched", so a test can tell whether an error was
 * written. Injected failures check that a failed read or write leaves the last good state, with
 * subtree, mask and unit agreeing.
 */
#include "EmulatedUnitContext.h"

#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/ZTQAnalogSessionConfiguration.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velto::test;

namespace
{
// The entity and the two selectors address the emulator's AUX out and AUX in controls.
constexpr int ztqEntity = 176, auxOutSelector = 112, auxInSelector = 113;

class ZTQAnalogConfiguration : public ::testing::Test
{
protected:
    ZTQAnalogConfiguration() { unit.message = "untouched"; }

    int storedOutputs() const { return (int) ztq->getTree()[getIdentifierTable().AUX_OUTPUT]; }
    // Returns the data of each set request logged for the AUX out control since the log was last
    // cleared, in order.
    std::vector<std::vector<uint8_t>> sentBytes() { return unit.setBytes (ztqEntity, auxOutSelector, 0); }

    void build() { ztq->buildTreeFromHardware (unit.getUnit(), modules, false); }

    EmulatedUnitContext unit{"ztq"};
    juce::ValueTree modules{getIdentifierTable().Modules};
    // Errors are written into `unit.message` through the pointer passed here.
    ZTQAnalogSessionConfiguration::Ptr ztq = new ZTQAnalogSessionConfiguration (unit.context, 0, &unit.message);
};
} // namespace

TEST_F (ZTQAnalogConfiguration, OutputLinesAreSetClearedAndSent)
{
    unit.emulator().setControlValue (1, ztqEntity, auxOutSelector, 0, {0x01});
    // Before the first build, the subtree holds 255, meaning every output is set.
    EXPECT_EQ (storedOutputs(), 255); // the default until the first build
    build();
    EXPECT_EQ (storedOutputs(), 0x01);
    unit.emulator().clearRequestLog();

    // Setting bit 2 gives 0x01 | 0x04 = 0x05; clearing bit 0 then gives 0x04. Each change is sent
    // as its own one-byte write.
    ztq->setAuxOutBit (2, true);
    EXPECT_EQ (storedOutputs(), 0x05);
    ztq->setAuxOutBit (0, false);
    EXPECT_EQ (storedOutputs(), 0x04);

    EXPECT_EQ (sentBytes(), (std::vector<std::vector<uint8_t>>{{0x05}, {0x04}}));
    EXPECT_TRUE (ztq->getAuxOutBit (2));
    EXPECT_FALSE (ztq->getAuxOutBit (0));
    EXPECT_EQ (unit.getMessage(), "");

    // A build whose read fails keeps the mask and still stores it.
    unit.failControl (ztqEntity, auxOutSelector, 0, 1);
    ztq->getTree().setProperty (getIdentifierTable().AUX_OUTPUT, 99, nullptr);
    // The read fails, so the build keeps mask 0x04 and writes it back over the 99 placed in the
    // tree.
    build();
    EXPECT_EQ (storedOutputs(), 0x04);
    EXPECT_EQ (ztq->getAuxOutMask(), 0x04);
}

TEST_F (ZTQAnalogConfiguration, ALoadedSubtreeIsSentAndAdopted)
{
    build();
    unit.emulator().clearRequestLog();

    // A mask of 3 sets bits 0 and 1, and the same byte is written to the unit once.
    ztq->applyTree (juce::ValueTree (getIdentifierTable().ZTQAnalogModule).setProperty (getIdentifierTable().AUX_OUTPUT, 3, nullptr));

    EXPECT_EQ (storedOutputs(), 3);
    EXPECT_EQ (ztq->getAuxOutMask(), 3);
    EXPECT_TRUE (ztq->getAuxOutBit (1));
    EXPECT_EQ (sentBytes(), std::vector<std::vector<uint8_t>>{{0x03}});
    EXPECT_EQ (unit.emulator().getControlValue (1, ztqEntity, auxOutSelector, 0), std::vector<uint8_t>{0x03});
    EXPECT_EQ (unit.getMessage(), "");

    // A new session sets every output, on the unit too.
    ztq->resetToDefaults();
    EXPECT_EQ (storedOutputs(), 0xFF);
    EXPECT_EQ (unit.emulator().getControlValue (1, ztqEntity, auxOutSelector, 0), std::vector<uint8_t>{0xFF});
}

// A write the unit does not take leaves the outputs as the unit holds them: the mask, the
// subtree (which the page's switches and a later save show) and the unit agree, and
// the message says why.
TEST_F (ZTQAnalogConfiguration, AFailedWriteLeavesTheLinesTheUnitHolds)
{
    const auto expected = "Error setting ZTQ AUX out: " + EmulatedUnitContext::injectedFailureText();

    struct Case
    {
        const char* name;
        std::function<void()> write;
    };

    const Case cases[] = {
        {"a line switched off", [this]
         { ztq->setAuxOutBit (1, false); }},
        {"a line switched on", [this]
         { ztq->setAuxOutBit (2, true); }},
        {"a loaded subtree", [&]
         { ztq->applyTree (juce::ValueTree (ids.ZTQAnalogModule).setProperty (ids.AUX_OUTPUT, "12", nullptr)); }},
        {"a new session", [this]
         { ztq->resetToDefaults(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit.emulator().setControlValue (1, ztqEntity, auxOutSelector, 0, {0x03});
        build();
        unit.message = "untouched";
        unit.failControl (ztqEntity, auxOutSelector, 0, 2);

        c.write();

        EXPECT_EQ (unit.getMessage(), expected);
        // In every case, the subtree, the mask and the unit all keep 0x03, with bits 0 and 1 set
        // and bit 2 clear.
        EXPECT_EQ (storedOutputs(), 0x03);
        EXPECT_EQ (ztq->getAuxOutMask(), 0x03);
        EXPECT_TRUE (ztq->getAuxOutBit (1));
        EXPECT_FALSE (ztq->getAuxOutBit (2));
        EXPECT_EQ (unit.emulator().getControlValue (1, ztqEntity, auxOutSelector, 0), std::vector<uint8_t>{0x03});
    }
}

TEST_F (ZTQAnalogConfiguration, InputLinesKeepTheLastGoodReading)
{
    // 0x0A sets bits 1 and 3, with bit 0 clear.
    unit.emulator().setControlValue (1, ztqEntity, auxInSelector, 0, {0x0A});
    ztq->readAuxIn();
    EXPECT_TRUE (ztq->getAuxInBit (1));
    EXPECT_TRUE (ztq->getAuxInBit (3));
    EXPECT_FALSE (ztq->getAuxInBit (0));

    unit.emulator().setControlValue (1, ztqEntity, auxInSelector, 0, {0x01});
    unit.failControl (ztqEntity, auxInSelector, 0, 1);
    // The failed read keeps the earlier 0x0A and leaves the message untouched.
    ztq->readAuxIn();
    EXPECT_TRUE (ztq->getAuxInBit (1));
    EXPECT_EQ (unit.getMessage(), "untouched");
}
