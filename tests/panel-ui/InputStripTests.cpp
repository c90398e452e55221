// The input strip over emulated units: gains sent and shown, the meter scaled to the
// gain, the power buttons following the session tree, and the ZTQ monitors.
#include "TabSupport.h"
#include "helpers/ControllerTestSupport.h"

#include "panel/core/IdentifierTable.h"
#include "panel/ui/ChannelsTabComponent.h"
#include "panel/ui/InputChannelComponent.h"

#include <gtest/gtest.h>

namespace
{
using ControllerFixture = velto::test::TestController;

// The input strips of a tab, by unit channel.
struct InputStrips : velto::test::BuiltTab
{
    using BuiltTab::BuiltTab;
    InputChannelComponent& operator[] (int unitChannel) { return strip<InputChannelComponent> (true, unitChannel); }
};

bool isChild (juce::Component& control, juce::Component& strip)
{
    return control.getParentComponent() == &strip;
}

// The gain code of the last "MIC gain " request on a channel, or -1.
int lastGainCode (ControllerFixture& f, int channel)
{
    int code = -1;
    for (const auto& r : velto::test::requestsOf (f.emulator(), 161, 130, true))
        if (r.channel == channel && !r.bytes.empty())
            code = r.bytes[0];
    return code;
}
} // namespace

TEST (InputStrip, GainItemsSendCodesAndScaleTheMeter)
{
    struct Case
    {
        const char* profile;
        int unitChannel;
        const char* item;
        int code;
        float fullScaleFactor;
        float scaleTop; // volts: 9 V x fullScaleFactor rounded up to the range step
    };

    const Case cases[] = {
        {"default", 1, "+40 dB", 100, 0.01f, 0.1f},        // step 0.1
        {"default", 1, "+20 dB", 10, 0.1f, 1.0f},          // step 1.0 (10 is below 20)
        {"ztq", 0, "+30 dB", 31, 1.0f / 31.622776f, 0.5f}, // step 0.25
        {"ztq", 0, "+10 dB", 3, 1.0f / 3.1622777f, 3.0f},  // step 1.0
        {"ztq", 5, "+40 dB", 100, 0.01f, 0.1f},
    };

    for (const auto& c : cases)
    {
        ControllerFixture f ({c.profile});
        InputStrips strips (*f.controller);
        auto& strip = strips[c.unitChannel];
        auto& combo = strip.getGainCombo();

        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == c.item)
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (combo.getText(), c.item);
        EXPECT_EQ (lastGainCode (f, c.unitChannel), c.code) << c.profile << " " << c.item;
        EXPECT_NEAR (strip.getMeter().getFullScaleFactor(), c.fullScaleFactor, 1e-6f) << c.item;
        EXPECT_NEAR (strip.getMeter().getMaximum(), c.scaleTop, 1e-5f) << c.profile << " " << c.item;
        EXPECT_NEAR ((double) f.controller->getSession().getMicGain (strip.getAddress()), (double) combo.getGain(), 1e-4);
    }
}

TEST (InputStrip, GainsFromTheTreeSelectWithoutSending)
{
    ControllerFixture f ({"ztq"});
    InputStrips strips (*f.controller);
    auto& strip = strips[1];
    auto input = f.controller->getSession().getInputTree (strip.getAddress());
    const auto& id = getIdentifierTable();
    f.emulator().clearRequestLog();

    // 20 log10 3 rounds to 10 dB; 31 to 30 dB.
    input.setProperty (id.MicGain, 3, nullptr);
    EXPECT_EQ (strip.getGainCombo().getText(), "+10 dB");
    input.setProperty (id.MicGain, 31, nullptr);
    EXPECT_EQ (strip.getGainCombo().getText(), "+30 dB");
    EXPECT_NEAR (strip.getMeter().getFullScaleFactor(), 1.0f / 31.0f, 1e-6f);

    // Below 1 leaves combo and meter alone.
    input.setProperty (id.MicGain, 0, nullptr);
    EXPECT_EQ (strip.getGainCombo().getText(), "+30 dB");
    EXPECT_NEAR (strip.getMeter().getFullScaleFactor(), 1.0f / 31.0f, 1e-6f);

    EXPECT_EQ (lastGainCode (f, 1), -1) << "a gain read from the tree is not written back";
}

TEST (InputStrip, ControlsByKind)
{
    {
        // QVM analog inputs (kind 0): gain, TEDS and CC, no DC; double height.
        ControllerFixture f;
        InputStrips strips (*f.controller);
        auto& strip = strips[0];
        EXPECT_TRUE (isChild (strip.getGainCombo(), strip));
        EXPECT_TRUE (isChild (strip.getTEDSButton(), strip));
        EXPECT_TRUE (isChild (strip.getCCButton(), strip));
        EXPECT_FALSE (isChild (strip.getDCButton(), strip));
        EXPECT_TRUE (strip.needsDoubleHeight());
        EXPECT_EQ (strip.getGainCombo().getNumItems(), 3);
    }
    {
        // Any other kind (here the S/PDIF inputs) has none.
        ControllerFixture f ({"ztq"});
        InputStrips strips (*f.controller);
        auto& digital = strips[8];
        EXPECT_EQ (digital.getChannelType(), 10);
        EXPECT_FALSE (isChild (digital.getGainCombo(), digital));
        EXPECT_FALSE (digital.needsDoubleHeight());

        // A gain for a kind without controls changes nothing.
        f.controller->getSession().getInputTree (digital.getAddress()).setProperty (getIdentifierTable().MicGain, 10, nullptr);
        EXPECT_EQ (digital.getGainCombo().getSelectedId(), 0);
        EXPECT_FLOAT_EQ (digital.getMeter().getFullScaleFactor(), 1.0f);
    }
}

TEST (InputStrip, PowerButtonsFollowTheTree)
{
    ControllerFixture f ({"ztq"});
    InputStrips strips (*f.controller);
    auto& strip = strips[0];
    auto& session = f.controller->getSession();
    f.emulator().clearRequestLog();

    strip.getDCButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (strip.getDCButton().getToggleState());
    EXPECT_TRUE (session.getDCCoupling (strip.getAddress()));

    // "CC" on turns "DC" off: the Session clears it in the tree, the strip follows.
    strip.getCCButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (strip.getCCButton().getToggleState());
    EXPECT_FALSE (strip.getDCButton().getToggleState());
    EXPECT_FALSE (session.getDCCoupling (strip.getAddress()));
    EXPECT_EQ (velto::test::requestsOf (f.emulator(), 161, 131, true).size(), 1u);
    EXPECT_EQ (velto::test::requestsOf (f.emulator(), 176, 48, true).size(), 1u) << "only the property that was set reaches the unit";

    // A change made elsewhere shows.
    session.getInputTree (strip.getAddress()).setProperty (getIdentifierTable().ConstantCurrent, false, nullptr);
    EXPECT_FALSE (strip.getCCButton().getToggleState());
}

TEST (InputStrip, ZTQMonitorsWhileMeasuringImpedance)
{
    ControllerFixture f ({"ztq"});
    {
        InputStrips strips (*f.controller);
        EXPECT_EQ (strips[2].getChannelName(), "IN 3");
        EXPECT_EQ (strips[3].getChannelName(), "IN 4");
        EXPECT_TRUE (isChild (strips[2].getTEDSButton(), strips[2]));
    }

    f.controller->getSession().getImpedanceModeValue() = true;
    InputStrips strips (*f.controller);

    for (int channel : {2, 3})
    {
        auto& monitor = strips[channel];
        EXPECT_EQ (monitor.getChannelName(), channel == 2 ? "VMON" : "IMON");
        EXPECT_TRUE (isChild (monitor.getGainCombo(), monitor));
        EXPECT_FALSE (isChild (monitor.getTEDSButton(), monitor));
        EXPECT_FALSE (isChild (monitor.getCCButton(), monitor));
        EXPECT_FALSE (isChild (monitor.getDCButton(), monitor));
    }

    // The other analog inputs keep every control.
    EXPECT_TRUE (isChild (strips[4].getTEDSButton(), strips[4]));
    EXPECT_TRUE (isChild (strips[4].getDCButton(), strips[4]));
}

TEST (InputStrip, ControlsHideWhenClosed)
{
    ControllerFixture f;
    InputStrips strips (*f.controller);
    auto& strip = strips[0];

    strip.setExpanded (false);
    EXPECT_FALSE (strip.getGainCombo().isVisible());
    EXPECT_FALSE (strip.getTEDSButton().isVisible());
    strip.setExpanded (true);
    EXPECT_TRUE (strip.getGainCombo().isVisible());

    // The controls sit after the name column.
    strip.setNameWidth (60.0f);
    EXPECT_EQ (strip.getGainCombo().getBounds(), juce::Rectangle<int> (12 + 4 + 60 + 5, 6, 50, 20));
    EXPECT_EQ (strip.getTEDSButton().getX(), 12 + 4 + 60 + 60);
    EXPECT_EQ (strip.getCCButton().getX(), strip.getTEDSButton().getRight() + 5);
}
