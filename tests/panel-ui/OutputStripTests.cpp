// The output strip on the ZTQ unit: output modes with their meter scales, and the
// amplifier alarm raised from the unit's device status and cleared in the unit.
#include "TabSupport.h"
#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include "panel/core/IdentifierTable.h"
#include "panel/ui/ChannelsTabComponent.h"
#include "panel/ui/OutputChannelComponent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using ControllerFixture = velto::test::TestController;
using DeviceStatus = QVMXUInterfaceWindows::DeviceStatus;

// The output strips of a tab, by unit channel.
struct OutputStrips : velto::test::BuiltTab
{
    using BuiltTab::BuiltTab;
    // Indexes strips by unit channel from 0, so strips[1] is the second output and strips[2] the
    // third.
    OutputChannelComponent& operator[] (int unitChannel) { return strip<OutputChannelComponent> (false, unitChannel); }
};

// Copies the float's bytes into an integer with memcpy, so scales compare as exact IEEE bit
// patterns rather than near values; 1.0f gives 0x3F800000.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// A null control, or one built but not placed directly in the strip, both count as absent.
bool isChild (juce::Component* control, juce::Component& strip)
{
    return control != nullptr && control->getParentComponent() == &strip;
}

// Lit buttons' texts, joined by spaces in LINE, AMP, HP order; a strip without some button skips
// it, and an empty string means none is lit.
juce::String litModes (OutputChannelComponent& strip)
{
    juce::StringArray lit;
    for (auto* button : {strip.getLineButton(), strip.getAmpButton(), strip.getHPButton()})
        if (button != nullptr && button->getToggleState())
            lit.add (button->getButtonText());
    return lit.joinIntoString (" ");
}

// Starts from a value-initialised record, so every other amplifier reads all flags false.
DeviceStatus makeStatus (int amplifier, bool overheat, bool overcurrent1, bool overcurrent2)
{
    DeviceStatus status{};
    status.amplifiers[amplifier] = {overheat, overcurrent1, overcurrent2};
    return status;
}

// An empty string stands for no alarm display on the strip.
juce::String alarmOf (OutputChannelComponent& strip)
{
    return strip.getStatusComponent() != nullptr ? strip.getStatusComponent()->getMessage() : juce::String();
}
} // namespace

// Mode index 2 is HP, so its click must write 2 as the first byte and store 2 in the output tree;
// index 7 has no scale of its own and gives 1.0.
TEST (OutputStrip, ModeButtonsScaleTheMeterBitExactly)
{
    EXPECT_EQ (bitsOf (OutputChannelComponent::getModeScale (0)), 0x3F568A9Bu);
    EXPECT_EQ (bitsOf (OutputChannelComponent::getModeScale (1)), 0x3F800000u);
    EXPECT_EQ (bitsOf (OutputChannelComponent::getModeScale (2)), 0x3EA0E7F4u);
    EXPECT_EQ (OutputChannelComponent::getModeScale (7), 1.0f);

    ControllerFixture f ({"ztq"});
    OutputStrips strips (*f.controller);
    auto& strip = strips[1];
    EXPECT_EQ (litModes (strip), "LINE");
    EXPECT_EQ (bitsOf (strip.getMeter().getScale()), 0x3F568A9Bu);
    EXPECT_TRUE (strip.needsDoubleHeight());

    // Clearing the log first means only the writes caused by the click below are counted.
    f.emulator().clearRequestLog();
    strip.getHPButton()->triggerClick();
    // Runs the message loop briefly so work queued by the click is done before checking.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    EXPECT_EQ (litModes (strip), "HP");
    EXPECT_EQ (bitsOf (strip.getMeter().getScale()), 0x3EA0E7F4u);
    const auto writes = velto::test::requestsOf (f.emulator(), 176, 64, true);
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].channel, 1);
    EXPECT_EQ (writes[0].bytes, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ ((int) f.controller->getSession().getOutputTree (strip.getAddress())[getIdentifierTable().AnalogOutputMode], 2);

    // Outputs 3 and 4 only show a lit "AMP" that does nothing.
    auto& indicator = strips[2];
    EXPECT_EQ (litModes (indicator), "AMP");
    EXPECT_EQ (indicator.getLineButton(), nullptr);
    indicator.getAmpButton()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (litModes (indicator), "AMP");
    // Still one write, the earlier HP one: the indicator's click sent nothing.
    EXPECT_EQ (velto::test::requestsOf (f.emulator(), 176, 64, true).size(), 1u);
}

TEST (OutputStrip, StoredModeAndImpedanceSnapshot)
{
    ControllerFixture f ({"ztq"});
    auto& session = f.controller->getSession();
    // Mode 1 is stored before the strips are built, so the strip must take it from the tree at
    // construction.
    session.getOutputTree (session.findOutputChannel (0)).setProperty (getIdentifierTable().AnalogOutputMode, 1, nullptr);
    session.getImpedanceModeValue() = true;

    OutputStrips strips (*f.controller);
    EXPECT_EQ (litModes (strips[0]), "AMP");
    EXPECT_EQ (strips[0].getMeter().getScale(), 1.0f);

    // While impedance is measured the first output has no "HP"; the second has.
    EXPECT_FALSE (isChild (strips[0].getHPButton(), strips[0]));
    EXPECT_TRUE (isChild (strips[0].getLineButton(), strips[0]));
    EXPECT_TRUE (isChild (strips[1].getHPButton(), strips[1]));

    // A mode arriving through the tree lights its button; the scale stays.
    session.getOutputTree (strips[1].getAddress()).setProperty (getIdentifierTable().AnalogOutputMode, 2, nullptr);
    EXPECT_EQ (litModes (strips[1]), "HP");
    EXPECT_EQ (bitsOf (strips[1].getMeter().getScale()), 0x3F568A9Bu);
}

TEST (OutputStrip, AlarmTable)
{
    struct Case
    {
        int amplifier;
        bool overheat, overcurrent1, overcurrent2;
        const char* alarms; // of outputs 1 to 4 with "AMP" lit everywhere
    };

    // Amplifier 0 drives outputs 1 and 2, amplifier 1 outputs 3 and 4; over-current 1 and 2 mark
    // the first and second of the pair, over-heat marks both, and over-current wins where both
    // apply. So {0, true, false, true} shows HIGH TEMPERATURE on output 1 and OVERCURRENT on
    // output 2.
    const Case cases[] = {
        {0, false, false, true, ",OVERCURRENT,,"},
        {0, true, false, true, "HIGH TEMPERATURE,OVERCURRENT,,"},
        {0, false, true, false, "OVERCURRENT,,,"},
        {1, true, false, false, ",,HIGH TEMPERATURE,HIGH TEMPERATURE"},
        {1, false, true, true, ",,OVERCURRENT,OVERCURRENT"},
        {1, false, false, false, ",,,"},
    };

    for (const auto& c : cases)
    {
        ControllerFixture f ({"ztq"});
        auto& session = f.controller->getSession();
        // Outputs 1 and 2 are set to mode 1 (AMP) because only a strip in AMP shows an alarm;
        // outputs 3 and 4 are AMP already.
        for (int channel : {0, 1})
            session.getOutputTree (session.findOutputChannel (channel)).setProperty (getIdentifierTable().AnalogOutputMode, 1, nullptr);

        OutputStrips strips (*f.controller);
        const auto status = makeStatus (c.amplifier, c.overheat, c.overcurrent1, c.overcurrent2);
        // One record goes to every strip; each picks its own amplifier's flags.
        strips.content().readMeters (&status);

        juce::StringArray alarms;
        for (int channel = 0; channel < 4; ++channel)
            alarms.add (alarmOf (strips[channel]));
        EXPECT_EQ (alarms.joinIntoString (","), c.alarms) << "amplifier " << c.amplifier;
    }
}

TEST (OutputStrip, AlarmNeedsAmpAndLatches)
{
    ControllerFixture f ({"ztq"});
    OutputStrips strips (*f.controller);
    auto& line = strips[1];
    auto& amplifier = strips[3];
    const auto alarm = makeStatus (1, true, true, true);
    const auto overcurrentOnFirst = makeStatus (0, false, false, true);

    // "LINE" lit: no alarm. No record (a failed read): no alarm.
    line.updateLevelsAndStatus (0, 0, false, &overcurrentOnFirst);
    amplifier.updateLevelsAndStatus (0, 0, false, nullptr);
    EXPECT_EQ (line.getStatusComponent(), nullptr);
    EXPECT_EQ (amplifier.getStatusComponent(), nullptr);

    // Latched: a clean record later leaves it up.
    amplifier.updateLevelsAndStatus (0, 0, false, &alarm);
    ASSERT_NE (amplifier.getStatusComponent(), nullptr);
    const DeviceStatus clean{};
    // Once raised, the alarm ignores a later all-false record and stays up until cleared.
    amplifier.updateLevelsAndStatus (0, 0, false, &clean);
    EXPECT_EQ (alarmOf (amplifier), "OVERCURRENT");
    EXPECT_TRUE (amplifier.getStatusComponent()->isLatched());

    // It covers the strip right of the name column, with "Clear" at its right.
    amplifier.setBounds (0, 0, 700, 52);
    amplifier.setNameWidth (80.6f);
    const auto* display = amplifier.getStatusComponent();
    // The name width of 80.6 counts as 81 pixels after the 12-pixel margin, leaving 700 - 93 = 607
    // pixels of width.
    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (12 + 81, 0, 700 - 93, 52));
    // The button's place is relative to the display: 100 pixels in from its 607-pixel right edge,
    // vertically centred on the 52-pixel strip.
    EXPECT_EQ (amplifier.getStatusComponent()->getClearButton().getBounds(), juce::Rectangle<int> (607 - 100, 14, 80, 24));
    velto::test::writeSnapshot (amplifier, "panel-ui/output-strip-alarm.png");

    // "Clear" on output 4 (amplifier 1) sends "Clear Alarm AMP1" with byte 1.
    f.emulator().clearRequestLog();
    amplifier.getStatusComponent()->getClearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (amplifier.getStatusComponent(), nullptr);
    // Clearing goes to selector 145 on entity 176, with the amplifier's number as its single byte.
    const auto clears = velto::test::requestsOf (f.emulator(), 176, 145, true);
    ASSERT_EQ (clears.size(), 1u);
    EXPECT_EQ (clears[0].channel, 0);
    EXPECT_EQ (clears[0].bytes, (std::vector<std::uint8_t>{1}));
}

TEST (OutputStrip, DeviceStatusOfTheUnitReachesTheStrips)
{
    ControllerFixture f ({"ztq"});
    OutputStrips strips (*f.controller);
    auto unit = f.controller->getSelectedUnit();

    // Amplifier 1 reports over-current on its odd channel (output 4).
    f.emulator().setControlValue (1, 176, 144, 0, {0, 4, 0, 0, 0x80, 0xbb, 0, 0});
    const auto status = readDeviceStatus (*unit);
    ASSERT_TRUE (status.has_value());
    strips.content().readMeters (&*status);
    EXPECT_EQ (alarmOf (strips[3]), "OVERCURRENT");
    EXPECT_EQ (alarmOf (strips[2]), "");

    // A failed read gives no record, so no alarm however the unit's bytes stand.
    velto::emu::ControlFault fault;
    fault.entity = 176;
    fault.selector = 144;
    // The injected fault on entity 176, selector 144 makes the next read fail, so no record exists
    // even though the bytes set next carry a flag.
    f.emulator().injectFault (fault);
    f.emulator().setControlValue (1, 176, 144, 0, {0, 1, 0, 0, 0x80, 0xbb, 0, 0});
    EXPECT_FALSE (readDeviceStatus (*unit).has_value());

    // Clearing it in the unit clears the bytes there too.
    strips[3].clearAmplifierAlarm();
    EXPECT_EQ (strips[3].getStatusComponent(), nullptr);
    EXPECT_EQ (f.emulator().getControlValue (1, 176, 144, 0)[1] & 7, 0);
}
