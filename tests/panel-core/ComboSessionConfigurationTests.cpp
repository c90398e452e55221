/*
 * Tests how a combination-module configuration keeps its value tree, a register cache and the
 * module's registers in step, using an emulated unit. Setters store a tree value and send the
 * matching register word: register 3 holds the AUX outputs, 4 the supplies and target voltage, 6
 * the range and threshold, and 7 clears the over-current. Loaded trees are checked whole, then
 * written in the order 4, 3, 6. A background read fills the cache and then the tree, and a failure
 * at any point leaves both as they were. The fixture's message string starts as "untouched" so
 * that "nothing written" can be told apart from "cleared to empty".
 */
#include "EmulatedUnitContext.h"

#include "helpers/PanelIds.h"
#include "helpers/TaskTestSupport.h"

#include "panel/core/ComboSessionConfiguration.h"
#include "panel/core/IdentifierTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace velto::test;

namespace
{
constexpr int comboSlot = 1; // the default profile: analog module, combination module

/** Records the names of the properties set in a tree, in order. */
struct PropertyRecorder : juce::ValueTree::Listener
{
    explicit PropertyRecorder (juce::ValueTree treeToWatch) : tree (std::move (treeToWatch)) { tree.addListener (this); }
    ~PropertyRecorder() override { tree.removeListener (this); }

    // Records "name=value" while the property exists and the bare name once it is removed, so both
    // sets and removals show up in order.
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        names.add (property.toString() + (changed.hasProperty (property) ? "=" + changed[property].toString() : juce::String()));
    }

    juce::ValueTree tree;
    juce::StringArray names;
};

class ComboConfiguration : public ::testing::Test
{
protected:
    ComboConfiguration()
    {
        // Zero pauses let background reads finish as fast as pumpUntil can drive them; individual
        // tests override this.
        combo->setReadPauses ({0, 0});
        unit.message = "untouched";
    }

    // The build also runs a task on the queue, and the tree and cache change only once that task
    // finishes, so callers must wait for the queue to empty before checking them.
    void readFromUnit()
    {
        combo->buildTreeFromHardware (unit.getUnit(), modules, false);
        ASSERT_TRUE (pumpUntil ([this]
                                { return !unit.taskQueue.hasCurrentTask(); }));
    }

    juce::var property (const juce::Identifier& key) const { return combo->getTree()[key]; }

    EmulatedUnitContext unit{"default"};
    juce::ValueTree modules{getIdentifierTable().Modules};
    // The configuration writes its error or success text through this pointer into the unit's
    // message, which is how every test reads the outcome.
    ComboSessionConfiguration::Ptr combo = new ComboSessionConfiguration (unit.context, comboSlot, &unit.message);
};
} // namespace

//==============================================================================
TEST_F (ComboConfiguration, SettersStoreTheTreeValueAndSendTheRegisterWord)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::function<void (ComboSessionConfiguration&)> call;
        juce::Identifier key;
        juce::var stored;
        std::vector<std::string> sent;
        juce::String message;
    };

    // Register 6 keeps the range in its top nibble and the threshold, in steps, in the low 12
    // bits. In range 2 a step is 62.5 uA, so 0.1 A is 1600 = 0x640 steps, and the largest value,
    // 0xff0 = 4080 steps, is 0.255 A. Ranges outside 0..3 are clamped. Register 4 keeps the 5 V
    // bit at 0x8000, the variable-supply bit at 0x4000 and the target in millivolts below them,
    // raised to at least 600 (0x258). Register 3 carries the AUX output byte in its high byte.
    const Case cases[] = {
        {"range 2", [] (auto& c)
         { c.setCurrentRange (2); },
         ids.OVER_CURRENT_THRESHOLD_AMPERES,
         0.255,
         {"SET 6=0x2ff0"},
         ""},
        {"range 9 acts as 3", [] (auto& c)
         { c.setCurrentRange (9); },
         ids.DC_CURRENT_RANGE,
         3,
         {"SET 6=0x3ff0"},
         ""},
        {"range -1 acts as 0", [] (auto& c)
         { c.setCurrentRange (-1); },
         ids.DC_CURRENT_RANGE,
         0,
         {"SET 6=0x0ff0"},
         ""},
        {"threshold 0.1 A in range 2", [] (auto& c)
         { c.setCurrentRange (2); c.setOverCurrentThreshold (0.1); },
         ids.OVER_CURRENT_THRESHOLD_AMPERES,
         0.1,
         {"SET 6=0x2ff0", "SET 6=0x2640"},
         ""},
        {"threshold 1 A in range 2 is limited", [] (auto& c)
         { c.setCurrentRange (2); c.setOverCurrentThreshold (1.0); },
         ids.OVER_CURRENT_THRESHOLD_AMPERES,
         0.255,
         {"SET 6=0x2ff0", "SET 6=0x2ff0"},
         ""},
        {"negative threshold writes nothing", [] (auto& c)
         { c.setOverCurrentThreshold (-1.0); },
         ids.OVER_CURRENT_THRESHOLD_AMPERES,
         -1.0,
         {},
         "Invalid file format"},
        {"target 100 mV is sent as 600", [] (auto& c)
         { c.setTargetMillivolts (100); },
         ids.TARGET_MILLIVOLTS,
         100,
         {"SET 4=0x0258"},
         ""},
        {"5 V supply on", [] (auto& c)
         { c.setTargetMillivolts (5000); c.setDC5VPowerEnabled (true); },
         ids.DC5V_POWER_ENABLED,
         true,
         {"SET 4=0x1388", "SET 4=0x9388"},
         ""},
        {"variable supply on", [] (auto& c)
         { c.setVariableDCPowerEnabled (true); },
         ids.VARIABLE_DC_POWER_ENABLED,
         true,
         {"SET 4=0x4258"},
         ""},
        {"AUX output 3 on over 0xF0", [] (auto& c)
         { c.getTree().setProperty (getIdentifierTable().AUX_OUTPUT, 0xF0, nullptr); c.setAuxOutBit (3, true); },
         ids.AUX_OUTPUT,
         0xF8,
         {"SET 3=0xf800"},
         ""},
        {"AUX output 7 off", [] (auto& c)
         { c.setAuxOutBit (7, false); },
         ids.AUX_OUTPUT,
         0x7F,
         {"SET 3=0x7f00"},
         ""},
        {"clear over-current", [] (auto& c)
         { c.clearOverCurrent(); },
         ids.OverCurrentDetected,
         false,
         {"SET 7=0x0000"},
         ""},
    };

    // Each case gets a fresh configuration so that a range or output set in an earlier case cannot
    // change the word a later case sends.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ComboSessionConfiguration::Ptr fresh = new ComboSessionConfiguration (unit.context, comboSlot, &unit.message);
        unit.message = "untouched";
        unit.emulator().clearRequestLog();

        c.call (*fresh);

        // A refused threshold is still stored in the tree as given, but nothing is sent and the
        // message says "Invalid file format".
        EXPECT_EQ (fresh->getTree()[c.key], c.stored);
        EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), c.sent);
        EXPECT_EQ (unit.getMessage(), c.message);
    }

    // NaN never equals itself, so it is checked apart.
    unit.emulator().clearRequestLog();
    combo->setOverCurrentThreshold (nan);
    EXPECT_TRUE (std::isnan ((double) property (ids.OVER_CURRENT_THRESHOLD_AMPERES)));
    EXPECT_TRUE (unit.moduleRegisterRequests (comboSlot).empty());
    EXPECT_EQ (unit.getMessage(), "Invalid file format");
}

TEST_F (ComboConfiguration, FailedWritesReportTheirTextAndWithoutAUnitOnlyTheTreeChanges)
{
    // Any error text from the unit is reported as "Error setting module register: " followed by
    // the unit's text.
    unit.failModuleRegister (comboSlot, 6, 2);
    combo->setCurrentRange (1);
    EXPECT_EQ (unit.getMessage(), "Error setting module register: " + EmulatedUnitContext::injectedFailureText());

    // With no unit selected, the setters change only the tree, send nothing and leave the message
    // alone, except for the power setters.
    unit.deselectUnit();
    unit.emulator().clearRequestLog();

    unit.message = "untouched";
    combo->applyTree (combo->getDefaultTree());
    combo->setAuxOutBit (0, false);
    combo->setCurrentRange (3);
    combo->clearOverCurrent();
    EXPECT_EQ (unit.getMessage(), "untouched");

    // The power setters store their (empty) result also without a unit.
    combo->setDC5VPowerEnabled (true);
    EXPECT_EQ (unit.getMessage(), "");

    // 0xFE is the default output byte 0xFF with bit 0 cleared by setAuxOutBit (0, false).
    EXPECT_EQ ((int) property (ids.AUX_OUTPUT), 0xFE);
    EXPECT_EQ ((int) property (ids.DC_CURRENT_RANGE), 3);
    EXPECT_TRUE (unit.emulator().requestLog().empty());
}

TEST_F (ComboConfiguration, LoadedTreesAreTakenOverExactlyAndWrittenInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> edit;
        std::vector<std::string> sent;                       // none: the subtree is refused and nothing changes
        std::function<void (juce::ValueTree&)> adopted = {}; // what the tree holds then, when not as edited
    };

    // Builds an edit that sets one property, for the cases that differ only in a single bad value.
    const auto set = [] (const juce::Identifier& key, const juce::var& value)
    { return [key, value] (juce::ValueTree& t)
      { t.setProperty (key, value, nullptr); }; };

    // Every accepted tree is written as registers 4, 3, 6. With the defaults (range 0, outputs
    // 0xFF, target 600 mV), a missing threshold is written as zero steps, so the word is 0x0000.
    const Case cases[] = {
        // The threshold counted in steps of the range (0.5 A = 1600 steps of 312.5 uA).
        {"range 3", [] (auto& t)
         { t.setProperty (getIdentifierTable().DC_CURRENT_RANGE, 3, nullptr)
               .setProperty (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, 0.5, nullptr); },
         {"SET 4=0x0258", "SET 3=0xff00", "SET 6=0x3640"}},
        {"threshold missing", [] (auto& t)
         { t.removeProperty (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, nullptr); },
         {"SET 4=0x0258", "SET 3=0xff00", "SET 6=0x0000"}},
        // Texts as a file holds them, read as both programs read them.
        {"switches as words", [] (auto& t)
         { t.setProperty (getIdentifierTable().DC5V_POWER_ENABLED, "on", nullptr)
               .setProperty (getIdentifierTable().VARIABLE_DC_POWER_ENABLED, "Yes", nullptr)
               .setProperty (getIdentifierTable().TARGET_MILLIVOLTS, "1200.0", nullptr); },
         {"SET 4=0xc4b0", "SET 3=0xff00", "SET 6=0x0ff0"},
         [] (auto& t)
         { t.setProperty (getIdentifierTable().DC5V_POWER_ENABLED, true, nullptr)
               .setProperty (getIdentifierTable().VARIABLE_DC_POWER_ENABLED, true, nullptr)
               .setProperty (getIdentifierTable().TARGET_MILLIVOLTS, 1200, nullptr); }},
        // Values the module cannot take: none reaches it, none is clamped into range.
        {"range 7", set (getIdentifierTable().DC_CURRENT_RANGE, 7), {}},
        {"negative threshold", set (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, -1.0), {}},
        {"text threshold", set (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, "nan"), {}},
        {"threshold above its range", set (getIdentifierTable().OVER_CURRENT_THRESHOLD_AMPERES, "0.000256"), {}},
        {"target below 600 mV", set (getIdentifierTable().TARGET_MILLIVOLTS, "-5"), {}},
        {"outputs beyond a byte", set (getIdentifierTable().AUX_OUTPUT, "99999"), {}},
        {"outputs with trailing text", set (getIdentifierTable().AUX_OUTPUT, "12abc"), {}},
        {"a switch that is no flag", set (getIdentifierTable().DC5V_POWER_ENABLED, "maybe"), {}},
    };

    // Each case starts from the current defaults plus an unknown "Extra" property, which must come
    // through intact, so the tree is taken over exactly rather than rebuilt from known keys.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto loaded = combo->getDefaultTree();
        c.edit (loaded);
        loaded.setProperty ("Extra", 1, nullptr);
        const auto before = combo->getTree().createCopy();
        unit.emulator().clearRequestLog();
        unit.message = "untouched";

        auto adopted = loaded.createCopy();

        // Accepted text values are stored in their parsed form, so "on" becomes true and "1200.0"
        // becomes 1200; only then is the expected tree different from the edited one.
        if (c.adopted)
            c.adopted (adopted);

        combo->applyTree (loaded);

        EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), c.sent);
        // A refused tree must leave the old tree exactly as it was, and checkTree must give the
        // same verdict as applyTree.
        EXPECT_TRUE (combo->getTree().isEquivalentTo (c.sent.empty() ? before : adopted));
        EXPECT_EQ (unit.getMessage(), c.sent.empty() ? "Invalid file format" : "");
        EXPECT_EQ (combo->checkTree (loaded).wasOk(), !c.sent.empty()) << combo->checkTree (loaded).getErrorMessage();
    }
}

TEST_F (ComboConfiguration, ApplyingItsOwnTreeWritesAgainAndAFailureStopsTheWrites)
{
    combo->getTree().setProperty (ids.AUX_OUTPUT, 0x0F, nullptr);
    const auto before = combo->getTree().createCopy();

    // Applying the tree the configuration already holds still writes all three registers; 0x0F in
    // the tree becomes 0x0f00 in register 3.
    combo->applyTree (combo->getTree());
    EXPECT_TRUE (combo->getTree().isEquivalentTo (before));
    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), (std::vector<std::string>{"SET 4=0x0258", "SET 3=0x0f00", "SET 6=0x0ff0"}));
    EXPECT_EQ (unit.getMessage(), "");

    unit.emulator().clearRequestLog();
    // The injected failure on register 3 ends resetToDefaults after the second write, so register
    // 6 is never sent.
    unit.failModuleRegister (comboSlot, 3, 2);
    combo->resetToDefaults();
    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), (std::vector<std::string>{"SET 4=0x0258", "SET 3=0xff00"}));
    EXPECT_EQ (unit.getMessage(), "Error setting module register: " + EmulatedUnitContext::injectedFailureText());
}

//==============================================================================
TEST_F (ComboConfiguration, BackgroundReadFillsCacheAndTreeInOrder)
{
    // An empty list selects the real pauses, used here once so that the full timing path runs.
    combo->setReadPauses ({}); // the real pauses, once
    const auto unitId = 1u;
    unit.emulator().setModuleRegister (unitId, comboSlot, 3, 0xA512);
    // 0xC4D2 has both supply bits set and 0x4D2 = 1234 mV in the low bits; 0xA512 gives AUX
    // outputs 0xA5 = 165 and AUX inputs 0x12, in which bit 1 is set and bit 0 clear.
    unit.emulator().setModuleRegister (unitId, comboSlot, 4, 0xC4D2); // both supplies on, 1234 mV
    unit.emulator().setModuleRegister (unitId, comboSlot, 6, 0x2640); // range 2, 1600 steps

    PropertyRecorder tree (combo->getTree());
    PropertyRecorder state (unit.taskQueue.getModuleState (comboSlot));

    combo->buildTreeFromHardware (unit.getUnit(), modules, false);

    // The build adds the tree to the modules tree at once and reads register 0 itself; the
    // remaining registers keep their 0xFFFF placeholders until the task finishes.
    EXPECT_EQ (modules.getChild (0), combo->getTree());
    EXPECT_EQ (combo->getFirmwareText(), "105");
    EXPECT_EQ (combo->getRegister (1), 0xFFFF);
    EXPECT_EQ (combo->getRegister (3), 0xFFFF);
    EXPECT_EQ ((bool) unit.taskQueue.getModuleState (comboSlot)[ids.Updating], true);

    ASSERT_TRUE (pumpUntil ([this]
                            { return !unit.taskQueue.hasCurrentTask(); }));

    // The tree is filled in the order outputs, variable supply, target, 5 V supply, range,
    // threshold. The threshold's value is cut off because its text form depends on how the double
    // is formatted.
    EXPECT_EQ (tree.names.joinIntoString (" ").upToLastOccurrenceOf ("OVER_CURRENT_THRESHOLD_AMPERES", true, false),
               "AUX_OUTPUT=165 VARIABLE_DC_POWER_ENABLED=1 TARGET_MILLIVOLTS=1234 DC5V_POWER_ENABLED=1 DC_CURRENT_RANGE=2 OVER_CURRENT_THRESHOLD_AMPERES");
    EXPECT_EQ (tree.names.size(), 6);
    EXPECT_DOUBLE_EQ (combo->getOverCurrentThreshold(), 1600 * 6.25e-5);

    // Updating is set when the task is made (queued) and cleared by its finish, last.
    EXPECT_GE (state.names.indexOf ("Updating=1"), 0);
    EXPECT_LT (state.names.indexOf ("Updating=1"), state.names.indexOf ("Running=1"));
    EXPECT_EQ (state.names[state.names.size() - 1], "Updating=0");

    // Registers 1 and 2 together give the serial number 0x00012345. Register 7 holds 100 current
    // steps, 100 x 62.5 uA in range 2, and registers 10 to 12 hold pressure, temperature code and
    // humidity.
    const juce::uint16 expected[] = {0x0105, 0x0001, 0x2345, 0xA512, 0xC4D2, 1234, 0x2640, 0x0064, 0, 0, 1013, 0x015C, 45};

    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (combo->getRegister (i), expected[i]) << "register " << i;

    EXPECT_EQ (combo->getSerialNumber(), 0x00012345u);
    EXPECT_TRUE (combo->getAuxInBit (1));
    EXPECT_FALSE (combo->getAuxInBit (0));
    EXPECT_EQ (combo->getMeasuredMillivolts(), 1234);
    EXPECT_DOUBLE_EQ (combo->getDCCurrentAmperes(), 100 * 6.25e-5);
    EXPECT_EQ (combo->getPressureHectopascals(), 1013);
    EXPECT_EQ (combo->getTemperatureCode(), 0x15C);
    EXPECT_EQ (combo->getHumidityPercent(), 45);
    EXPECT_EQ (combo->getCurrentRange().name, "250 mA");
    EXPECT_EQ (unit.getMessage(), "");

    // The first GET 0 comes from the build itself; the task then reads registers 0 to 12 in order.
    std::vector<std::string> reads{"GET 0"};

    for (int i = 0; i < 13; ++i)
        reads.push_back ("GET " + std::to_string (i));

    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), reads);
}

TEST_F (ComboConfiguration, AFailureMidReadLeavesCacheAndTreeAsTheyWere)
{
    // Register 6 fails during the task, after registers 0 to 5 have been read.
    unit.failModuleRegister (comboSlot, 6, 1);
    const auto before = combo->getTree().createCopy();

    readFromUnit();

    EXPECT_EQ (unit.getMessage(), "Error getting module register: " + EmulatedUnitContext::injectedFailureText());
    EXPECT_TRUE (combo->getTree().isEquivalentTo (before));
    // Only the build's own read of register 0 stays in the cache; registers 3 and 4 keep their
    // earlier values, so the task's partial read is thrown away.
    EXPECT_EQ (combo->getRegister (0), 0x0105); // read by the build itself
    EXPECT_EQ (combo->getRegister (3), 0xFFFF);
    EXPECT_EQ (combo->getRegister (4), 0);
    EXPECT_EQ ((bool) unit.taskQueue.getModuleState (comboSlot)[ids.Updating], false);
    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot).size(), 1u + 7u); // stopped at register 6
}

TEST_F (ComboConfiguration, AConfigurationDroppedWhileItsReadRunsIsLeftAlone)
{
    // Register 2 is reached only after the 50 pause, which leaves time to drop the configuration
    // first.
    unit.failModuleRegister (comboSlot, 2, 1); // a live configuration would report this
    combo->setReadPauses ({50, 0});
    combo->buildTreeFromHardware (unit.getUnit(), modules, false);
    // Dropping the last reference while the task is still running: the task must not report the
    // failure through the dropped configuration, and it must still clear Updating.
    combo = nullptr;

    ASSERT_TRUE (pumpUntil ([this]
                            { return !unit.taskQueue.hasCurrentTask(); }));
    EXPECT_EQ (unit.getMessage(), "untouched");
    EXPECT_EQ ((bool) unit.taskQueue.getModuleState (comboSlot)[getIdentifierTable().Updating], false);
}

TEST_F (ComboConfiguration, CancellingTheReadEndsItsPauseAtOnce)
{
    combo->setReadPauses ({600000, 0});
    combo->buildTreeFromHardware (unit.getUnit(), modules, false);
    ASSERT_TRUE (unit.taskQueue.hasCurrentTask());

    unit.taskQueue.cancelAll();

    // Without a wake-up the pause would last ten minutes and the finish never arrive.
    ASSERT_TRUE (pumpUntil ([this]
                            { return !unit.taskQueue.hasCurrentTask(); }));
    // Only the build's own GET 0 was sent, because cancelling ended the pause before any register
    // was read.
    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), std::vector<std::string>{"GET 0"});
    EXPECT_EQ (combo->getRegister (3), 0xFFFF);
}

//==============================================================================
TEST_F (ComboConfiguration, PollingMarksAnOverCurrentButNotAMissingReading)
{
    combo->setVariableDCPowerEnabled (true);
    // A register 7 of 0xFFFF counts as a missing reading: it is cached but does not mark an
    // over-current.
    unit.emulator().setModuleRegister (1, comboSlot, 7, 0xFFFF);
    unit.emulator().clearRequestLog();

    combo->pollStatusRegisters();

    // A poll reads only the changing registers 3, 5, 7, 10, 11 and 12, in that order, and stops at
    // the first failure without reporting it.
    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), (std::vector<std::string>{"GET 3", "GET 5", "GET 7", "GET 10", "GET 11", "GET 12"}));
    EXPECT_EQ (combo->getRegister (7), 0xFFFF);
    EXPECT_TRUE (combo->isVariableDCPowerEnabled());
    EXPECT_FALSE (combo->getTree().hasProperty (ids.OverCurrentDetected));

    // 0x8123 has its top bit set, which the test expects to record OverCurrentDetected and to
    // leave the variable supply reading as off.
    unit.emulator().setModuleRegister (1, comboSlot, 7, 0x8123);
    unit.emulator().setModuleRegister (1, comboSlot, 12, 50);
    unit.emulator().clearRequestLog();
    unit.failModuleRegister (comboSlot, 11, 1);

    combo->pollStatusRegisters();

    EXPECT_EQ (unit.moduleRegisterRequests (comboSlot), (std::vector<std::string>{"GET 3", "GET 5", "GET 7", "GET 10", "GET 11"}));
    EXPECT_EQ (combo->getRegister (7), 0x8123);
    EXPECT_EQ (combo->getRegister (12), 45); // not read after the failure
    EXPECT_FALSE (combo->isVariableDCPowerEnabled());
    EXPECT_EQ (property (ids.OverCurrentDetected), juce::var (true));
    EXPECT_EQ (unit.getMessage(), "");
}

TEST_F (ComboConfiguration, FirmwareIsOutOfDateWhenOlderMissingOrMarked)
{
    // The firmware is out of date when it is lower than the required version, as in 0x0110, when
    // its top bit is set, as in 0x80B0, or when it is missing, as in 0xFFFF. Versions 0x0120 and
    // 0x0130 are not out of date.
    const std::pair<int, bool> cases[] = {{0x0110, true}, {0x80B0, true}, {0xFFFF, true}, {0x0120, false}, {0x0130, false}};

    for (const auto& [word, outOfDate] : cases)
    {
        SCOPED_TRACE (word);
        unit.emulator().setModuleRegister (1, comboSlot, 0, (uint16_t) word);
        readFromUnit();
        EXPECT_EQ (combo->isFirmwareOutOfDate (0x0120), outOfDate);
        EXPECT_EQ (combo->getFirmwareVersion(), word);
    }

    // The firmware text is the register word in hexadecimal without leading zeros, so 0x0130
    // becomes "130".
    EXPECT_EQ (combo->getFirmwareText(), "130");

    // When the build's own read of register 0 fails, the firmware becomes 0xFFFF, which counts as
    // out of date even against a required version of 0.
    unit.failModuleRegister (comboSlot, 0, 1);
    combo->buildTreeFromHardware (unit.getUnit(), modules, false);
    EXPECT_EQ (combo->getFirmwareText(), "ffff");
    EXPECT_TRUE (combo->isFirmwareOutOfDate (0));
    ASSERT_TRUE (pumpUntil ([this]
                            { return !unit.taskQueue.hasCurrentTask(); }));
}
