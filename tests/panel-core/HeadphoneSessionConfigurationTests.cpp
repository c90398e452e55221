/*
 * Tests the headphone configuration on slot 1 of the "headphone" profile against the emulator,
 * through control entity 161, selector 143, channel 1. Applying a tree turns its selection into 1
 * or 2, sends that value minus one as a single byte and logs it. Reading takes any non-zero byte
 * as 2 and zero as 1. Injected GET and SET failures fill the message value and the log. The
 * fixture sets the message to "untouched" so that a cleared message shows the configuration wrote
 * to it.
 */
#include "EmulatedUnitContext.h"

#include "helpers/LogCapture.h"

#include "helpers/PanelIds.h"
#include "panel/core/HeadphoneSessionConfiguration.h"
#include "panel/core/IdentifierTable.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{
constexpr int headphoneSlot = 1; // the headphone profile: analog module, headphone module
constexpr int monitorSelector = 143;

class HeadphoneConfiguration : public ::testing::Test
{
protected:
    HeadphoneConfiguration() { unit.message = "untouched"; }

    // Reads the stored selection from the configuration's own tree as an int.
    int selection() const { return (int) headphone->getTree()[getIdentifierTable().HeadphoneImpedanceSelect]; }
    // The SET byte lists sent to the headphone control on this slot.
    std::vector<std::vector<uint8_t>> sentBytes() { return unit.setBytes (161, monitorSelector, headphoneSlot); }

    EmulatedUnitContext unit{"headphone"};
    // Declared after unit, so the context and message it is given already exist.
    HeadphoneSessionConfiguration::Ptr headphone = new HeadphoneSessionConfiguration (unit.context, headphoneSlot, &unit.message);
    LogCapture log;
};

juce::ValueTree subtree (const juce::Identifier& type, const juce::var& selection)
{
    return juce::ValueTree (type).setProperty (getIdentifierTable().HeadphoneImpedanceSelect, selection, nullptr);
}
} // namespace

TEST_F (HeadphoneConfiguration, AppliedSelectionsAreLimitedSentAndLogged)
{
    struct Case
    {
        const char* name;
        juce::ValueTree loaded;
        int stored;
        uint8_t sent;
        juce::String line;
    };

    // In each case the byte sent is the stored value minus one: a loaded 5 is stored as 2 and sent
    // as 1; 0 and the text "1" both end up as 1, sent as 0.
    const Case cases[] = {
        {"new session: 0 acts as left", headphone->getDefaultTree(), 1, 0, "Set headphone 1 selector: 1"},
        {"5 acts as right", subtree (ids.HeadphoneModule, 5), 2, 1, "Set headphone 1 selector: 2"},
        {"another kind of subtree with the key", subtree (ids.ComboModule, 2), 2, 1, "Set headphone 1 selector: 2"},
        {"a text value", subtree (ids.HeadphoneModule, "1"), 1, 0, "Set headphone 1 selector: 1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting from 9, outside the stored range, makes each stored value prove that this apply
        // wrote it; the log and request log are cleared so only this case's output is checked.
        headphone->getTree().setProperty (ids.HeadphoneImpedanceSelect, 9, nullptr);
        unit.emulator().clearRequestLog();
        log.clear();

        headphone->applyTree (c.loaded);

        EXPECT_EQ (selection(), c.stored);
        // Exactly one SET, carrying one byte.
        EXPECT_EQ (sentBytes(), std::vector<std::vector<uint8_t>>{{c.sent}});
        EXPECT_EQ (unit.getMessage(), "");
        EXPECT_TRUE (log.getLines().contains (c.line)) << log.getLines().joinIntoString (" | ");
    }

    // A subtree without the key changes nothing and reports nothing.
    unit.emulator().clearRequestLog();
    unit.message = "untouched";
    headphone->applyTree (juce::ValueTree (ids.HeadphoneModule));
    headphone->applyTree ({});
    EXPECT_TRUE (unit.emulator().requestLog().empty());
    EXPECT_EQ (unit.getMessage(), "untouched");
}

TEST_F (HeadphoneConfiguration, ReadingTakesAnyNonZeroByteAsTheRightOutput)
{
    juce::ValueTree modules (getIdentifierTable().Modules);
    // Byte 7 stands for any non-zero value; it is expected to read as 2.
    unit.emulator().setControlValue (1, 161, monitorSelector, headphoneSlot, {7});

    headphone->buildTreeFromHardware (unit.getUnit(), modules, false);

    EXPECT_EQ (selection(), 2);
    // Reading also adds the configuration's tree to the given modules tree as its first child.
    EXPECT_EQ (modules.getChild (0), headphone->getTree());
    EXPECT_EQ (unit.getMessage(), "");
    EXPECT_TRUE (log.getLines().contains ("Get headphone channel select 1 select: 2"));

    unit.emulator().setControlValue (1, 161, monitorSelector, headphoneSlot, {0});
    headphone->buildTreeFromHardware (unit.getUnit(), modules, false);
    EXPECT_EQ (selection(), 1);
}

TEST_F (HeadphoneConfiguration, FailuresAreReportedAndLogged)
{
    const auto failure = EmulatedUnitContext::injectedFailureText();
    juce::ValueTree modules (getIdentifierTable().Modules);
    // Storing 2 first lets the failed read show that the old value is kept.
    headphone->setImpedanceSelect (2);

    // Direction 1 makes the next GET fail once.
    unit.failControl (161, monitorSelector, headphoneSlot, 1);
    headphone->buildTreeFromHardware (unit.getUnit(), modules, false);

    EXPECT_EQ (selection(), 2); // kept
    EXPECT_EQ (unit.getMessage(), "Error getting headphone monitor: " + failure);
    EXPECT_TRUE (log.getLines().contains ("Get headphone channel select 1 error: Error getting headphone monitor: " + failure));

    // Direction 2 makes the next SET fail; the tree still takes the new value.
    unit.failControl (161, monitorSelector, headphoneSlot, 2);
    headphone->setImpedanceSelect (1);

    EXPECT_EQ (selection(), 1); // the new value stays
    EXPECT_EQ (unit.getMessage(), "Error setting headphone monitor: " + failure);
    EXPECT_TRUE (log.getLines().contains ("Set headphone 1 selector: 1 error 'Error setting headphone monitor: " + failure + "'"));

    // Without a unit only the tree changes.
    unit.deselectUnit();
    unit.emulator().clearRequestLog();
    unit.message = "untouched";
    // Here 0 is stored as given, unlike applyTree, which turns 0 into 1.
    headphone->setImpedanceSelect (0);
    EXPECT_EQ (selection(), 0);
    EXPECT_EQ (unit.getMessage(), "untouched");
    EXPECT_TRUE (unit.emulator().requestLog().empty());
}
