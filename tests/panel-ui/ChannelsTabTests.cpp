// The channels tab over emulated units: which groups and strips a unit gets and on
// which unit channels, the layout, the meter poll and the ZTQ unit's rebuilds.
#include "TabSupport.h"
#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include "panel/core/IdentifierTable.h"
#include "panel/ui/ChannelsTabComponent.h"
#include "panel/ui/InputChannelComponent.h"
#include "panel/ui/OutputChannelComponent.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace
{
using ControllerFixture = velto::test::TestController;

using Tab = velto::test::BuiltTab;

// "MIC IN: 4 5 6 7; AMP OUT: 2 3" for the groups of one direction.
juce::String describe (const juce::OwnedArray<ChannelGroupComponent>& groups)
{
    juce::StringArray parts;
    for (auto* group : groups)
    {
        juce::StringArray channels;
        for (auto* strip : group->getChannels())
            channels.add (juce::String (strip->getAddress().unitChannel));
        parts.add (group->getName() + ": " + channels.joinIntoString (" "));
    }
    return parts.joinIntoString ("; ");
}

ChannelComponent* findStrip (const juce::OwnedArray<ChannelGroupComponent>& groups, int unitChannel)
{
    for (auto* group : groups)
        for (auto* strip : group->getChannels())
            if (strip->getAddress().unitChannel == unitChannel)
                return strip;
    return nullptr;
}

size_t countRequests (ControllerFixture& f, int entity, int selector, bool isSet)
{
    return velto::test::requestsOf (f.emulator(), entity, selector, isSet).size();
}
} // namespace

TEST (ChannelsTab, GroupsAndStripsFollowEachModulesOwnChannels)
{
    struct Case
    {
        const char* profile;
        const char* inputs;
        const char* outputs;
    };

    const Case cases[] = {
        {"default", "MIC IN: 0 1 2 3", "AMP OUT: 0 1"},
        // Headphone then line module: the group keeps the label of its last descriptor.
        {"default:slots=hl", "HEADPHONE IMON: 0 1 2 3; MIC IN: 4 5 6 7", "HEADPHONE OUT: 0 1; LINE OUT: 2 3"},
        // The combination module has channels but no strips; the analog module's strips
        // stay on its own channels.
        {"default:slots=ca", "MIC IN: 4 5 6 7", "AMP OUT: 2 3"},
        // The Bluetooth module has two inputs for its four descriptors.
        {"default:slots=b-", "MIC IN: 0 1", "AMP OUT: 0 1"},
        {"ztq", "MIC IN: 0 1 2 3 4 5 6 7; DIGITAL IN: 8 9", "OUT: 0 1 2 3; DIGITAL OUT: 4 5"},
    };

    for (const auto& c : cases)
    {
        ControllerFixture f ({c.profile});
        Tab tab (*f.controller);
        EXPECT_EQ (describe (tab.content().getInputGroups()), c.inputs) << c.profile;
        EXPECT_EQ (describe (tab.content().getOutputGroups()), c.outputs) << c.profile;
    }
}

TEST (ChannelsTab, NamesComeFromTheModule)
{
    ControllerFixture f ({"default:slots=hl"});
    Tab tab (*f.controller);

    juce::StringArray names;
    for (auto* strip : tab.content().getInputGroups()[0]->getChannels())
        names.add (strip->getChannelName());
    EXPECT_EQ (names.joinIntoString (","), "MIC1,MIC2,VMON,IMON");

    tab.content().readMeters();
    velto::test::writeSnapshot (tab.tab, "panel-ui/channels-tab-headphone-line.png");
}

TEST (ChannelsTab, LayoutStacksOrSplitsIntoColumns)
{
    ControllerFixture f ({"default:slots=hl"});
    Tab tab (*f.controller);
    auto& content = tab.content();
    const auto& inputs = content.getInputGroups();
    const auto& outputs = content.getOutputGroups();

    // Narrow: one column, outputs first, every group under the one before.
    content.layoutGroups (799);
    EXPECT_EQ (outputs[0]->getX(), inputs[0]->getX());
    EXPECT_LT (outputs[1]->getBottom(), inputs[0]->getY());
    EXPECT_EQ (outputs[0]->getY(), 8);

    // Wide: outputs left, inputs right, rows starting at the same y.
    const auto needed = content.layoutGroups (800);
    EXPECT_LT (outputs[0]->getRight(), inputs[0]->getX());
    EXPECT_EQ (outputs[0]->getY(), inputs[0]->getY());
    EXPECT_EQ (outputs[1]->getY(), inputs[1]->getY());
    EXPECT_EQ (outputs[1]->getY(), juce::jmax (outputs[0]->getBottom(), inputs[0]->getBottom()) + 10);
    EXPECT_EQ (needed, outputs[1]->getY() + juce::jmax (outputs[1]->getHeight(), inputs[1]->getHeight()) + 10 + 8);

    // Strips with controls are double height; every strip gets the widest name.
    const auto& mics = inputs[1]->getChannels();
    EXPECT_EQ (mics[0]->getHeight(), 52);
    EXPECT_EQ (mics[1]->getY() - mics[0]->getBottom(), 6);
    EXPECT_EQ (outputs[0]->getChannels()[0]->getHeight(), 26);
    EXPECT_FLOAT_EQ (mics[0]->getReservedNameWidth(), outputs[0]->getChannels()[0]->getReservedNameWidth());

    // A closed group: 10-pixel strips without gaps, under its header.
    inputs[1]->getExpandButton().setToggleState (false, juce::sendNotificationSync);
    content.layoutGroups (800);
    EXPECT_EQ (mics[0]->getY(), 6 + 25);
    for (int i = 0; i < mics.size(); ++i)
    {
        EXPECT_EQ (mics[i]->getHeight(), 10);
        EXPECT_EQ (mics[i]->getY(), 6 + 25 + 10 * i);
        EXPECT_FALSE (mics[i]->isExpanded());
    }
    EXPECT_EQ (inputs[1]->getHeight(), 6 + 25 + 40 + 6);

    // The state is the setting, and reaches a new tab.
    EXPECT_FALSE ((bool) f.controller->getSettings().getInputGroupState (1)[getIdentifierTable().Expanded]);
    Tab again (*f.controller);
    EXPECT_FALSE (again.content().getInputGroups()[1]->getExpandButton().getToggleState());
}

TEST (ChannelsTab, EachStripMetersItsOwnUnitChannel)
{
    ControllerFixture f ({"default:slots=ca"});
    for (int channel = 0; channel < 8; ++channel)
        f.emulator().setMeterLevel (1, true, channel, 0.1 * (channel + 1));
    for (int channel = 0; channel < 4; ++channel)
        f.emulator().setMeterLevel (1, false, channel, 0.05 * (channel + 1));

    Tab tab (*f.controller);
    auto& content = tab.content();
    ASSERT_TRUE (content.readsMeanSquares()); // firmware 0x5038
    content.readMeters();

    for (auto [groups, isInput] : {std::pair{&content.getInputGroups(), true}, std::pair{&content.getOutputGroups(), false}})
        for (auto* group : *groups)
            for (auto* strip : group->getChannels())
            {
                const auto channel = strip->getAddress().unitChannel;
                const auto level = isInput ? 0.1f * (float) (channel + 1) : 0.05f * (float) (channel + 1);
                const auto factor = strip->getMeter().getFullScaleFactor() * strip->getMeter().getScale();
                EXPECT_NEAR (strip->getMeter().getPeakReading().linear, level * factor, 1e-5f) << channel;
                // The emulator's inputs are sines: the RMS level is the peak over sqrt 2.
                EXPECT_NEAR (strip->getMeter().getRmsReading().linear, level * factor / std::sqrt (2.0f), 1e-4f) << channel;
                EXPECT_TRUE (strip->getMeter().isMeanSquareMode());
                EXPECT_TRUE (strip->getReadout().getText().isNotEmpty());
            }
}

// The readouts of an emulated sine at 0 dB gain, against figures worked out from the
// meter formulas: the RMS level is the peak over sqrt 2 (from firmware 0x4820, else the
// readout shows the peak), dBV is against 1 V RMS, dBu against 0.775 V RMS, and dBFS adds
// the scale's 3 dB. A microphone input's full scale is 8.75 V, an amplifier output's
// 14 V (its range top).
TEST (ChannelsTab, ReadoutsOfAnEmulatedSineInEachUnit)
{
    const struct
    {
        const char* profile;
        const char* group;
        double level;
        juce::StringArray readouts; // each ends with the label of its unit
    } cases[] = {
        {"default", "MIC IN", 0.5, {"3.09 V", "9.81 dBV", "12.02 dBu", "-6.03 dBFS"}},
        {"default", "MIC IN", 1.0, {"6.19 V", "15.83 dBV", "18.04 dBu"}},
        {"default:fw=481F", "MIC IN", 0.5, {"4.38 V", "-3.02 dBFS"}},
        {"default", "AMP OUT", 0.3, {"2.97 V", "9.45 dBV", "11.67 dBu", "-10.47 dBFS"}},
        {"tdm", "TDM IN", 0.5, {"35.4 %", "-6.03 dBFS"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.profile) + " " + c.group + " at " + juce::String (c.level));
        ControllerFixture f ({c.profile});
        f.emulator().setMetersMoving (false);
        Tab tab (*f.controller);
        auto& content = tab.content();

        ChannelComponent* strip = nullptr;
        bool isInput = false;
        for (auto [groups, input] : {std::pair{&content.getInputGroups(), true}, std::pair{&content.getOutputGroups(), false}})
            for (auto* group : *groups)
                if (group->getName() == c.group && strip == nullptr)
                    std::tie (strip, isInput) = std::pair{group->getChannels().getFirst(), input};

        ASSERT_NE (strip, nullptr);
        ASSERT_FLOAT_EQ (strip->getMeter().getScale() * strip->getMeter().getFullScaleFactor(), 1.0f) << "0 dB gain";
        f.emulator().setMeterLevel (1, isInput, strip->getAddress().unitChannel, c.level);

        for (const auto& readout : c.readouts)
        {
            const auto label = readout.fromLastOccurrenceOf (" ", false, false);
            for (const auto& option : strip->getUnitOptions())
                if (option.label == label)
                    strip->getUnitsCombo().setSelectedId (option.itemId, juce::sendNotificationSync);

            content.readMeters();
            EXPECT_EQ (strip->getReadout().getText(), readout);
        }
    }
}

TEST (ChannelsTab, MeanSquaresFromFirmware4820AndFailedPollsChangeNothing)
{
    for (auto [profile, readsMeanSquares] : {std::pair{"default:fw=481F", false}, std::pair{"default:fw=4820", true}})
    {
        ControllerFixture f ({profile});
        Tab tab (*f.controller);
        f.emulator().clearRequestLog();
        tab.content().readMeters();

        EXPECT_EQ (countRequests (f, 161, 160, false), 1u) << profile;
        EXPECT_EQ (countRequests (f, 161, 161, false), 1u) << profile;
        EXPECT_EQ (countRequests (f, 161, 162, false), readsMeanSquares ? 1u : 0u) << profile;
        EXPECT_EQ (countRequests (f, 161, 163, false), readsMeanSquares ? 1u : 0u) << profile;
        // The unit's own controls only: the combination module's background read (entity
        // 164) may still run on its task thread.
        const auto log = f.emulator().requestLog();
        const auto unitRequests = std::count_if (log.begin(), log.end(), [] (const auto& request)
                                                 { return request.entity == 161; });
        EXPECT_EQ (unitRequests, readsMeanSquares ? 4 : 2) << "one request per meter kind and direction";
    }

    ControllerFixture f;
    Tab tab (*f.controller);
    auto* strip = findStrip (tab.content().getInputGroups(), 0);
    auto* output = findStrip (tab.content().getOutputGroups(), 0);
    tab.content().readMeters();
    const auto before = strip->getReadout().getText();
    const auto outputBefore = output->getMeter().getPeakReading().linear;

    // The input peaks fail after the output peaks were read: no strip changes.
    f.emulator().setMeterLevel (1, true, 0, 0.9);
    f.emulator().setMeterLevel (1, false, 0, 0.9);
    velto::emu::ControlFault fault;
    fault.entity = 161;
    fault.selector = 161;
    f.emulator().injectFault (fault);
    tab.content().readMeters();
    EXPECT_EQ (strip->getReadout().getText(), before);
    EXPECT_EQ (output->getMeter().getPeakReading().linear, outputBefore);

    // The next poll goes through.
    tab.content().readMeters();
    EXPECT_NE (strip->getReadout().getText(), before);
}

TEST (ChannelsTab, ImpedanceModeRebuildsAfterThePostedCall)
{
    ControllerFixture f ({"ztq"});
    auto tab = std::make_unique<Tab> (*f.controller);
    auto& session = f.controller->getSession();

    session.getImpedanceModeValue() = true;
    EXPECT_EQ (describe (tab->content().getInputGroups()), "MIC IN: 0 1 2 3 4 5 6 7; DIGITAL IN: 8 9") << "not inside the notification";

    velto::test::pumpUntil ([&]
                            { return findStrip (tab->content().getInputGroups(), 2)->getChannelName() == "VMON"; });
    EXPECT_EQ (findStrip (tab->content().getInputGroups(), 2)->getChannelName(), "VMON");
    EXPECT_EQ (findStrip (tab->content().getInputGroups(), 3)->getChannelName(), "IMON");
    EXPECT_EQ (findStrip (tab->content().getInputGroups(), 3)->getMeter().getUnitOption().label, "mA");
    tab->content().readMeters();
    velto::test::writeSnapshot (tab->tab, "panel-ui/channels-tab-ztq-impedance.png");

    // A tab deleted before the posted call arrives is left alone.
    session.getImpedanceModeValue() = false;
    tab.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (ChannelsTab, DigitalModeDimsTheDigitalGroups)
{
    ControllerFixture f ({"ztq"});
    Tab tab (*f.controller);
    auto& session = f.controller->getSession();
    auto* digitalIn = tab.content().getInputGroups()[1];
    auto* analogIn = tab.content().getInputGroups()[0];

    session.getDigitalIOModeValue() = 1;
    EXPECT_FALSE (digitalIn->isEnabled());
    EXPECT_NEAR (digitalIn->getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (tab.content().getOutputGroups()[1]->isEnabled());
    EXPECT_TRUE (analogIn->isEnabled());

    session.getDigitalIOModeValue() = 0;
    EXPECT_TRUE (digitalIn->isEnabled());
    EXPECT_FLOAT_EQ (digitalIn->getAlpha(), 1.0f);
}

TEST (ChannelsTab, NoUnitKeepsTheGroups)
{
    ControllerFixture f;
    Tab tab (*f.controller);
    f.emulator().unplug (1);
    ASSERT_TRUE (f.waitForUnit (false));

    tab.tab.rebuild();
    tab.content().readMeters();
    EXPECT_EQ (describe (tab.content().getInputGroups()), "MIC IN: 0 1 2 3");
}

TEST (ChannelsTab, PictureOfTheDefaultUnit)
{
    ControllerFixture f;
    Tab tab (*f.controller, 1000, 600);
    tab.content().readMeters();
    velto::test::writeSnapshot (tab.tab, "panel-ui/channels-tab-default.png");
}
