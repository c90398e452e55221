// The module pages on screen, in tabs as the unit panel shows them: pictures of each
// page for review by eye, and the TDM page's "Update" clicked with the mouse.
#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/modules/ComboModuleComponent.h"
#include "panel/modules/ModulePages.h"
#include "panel/modules/TDMComponent.h"
#include "panel/modules/ZTQAnalogModuleComponent.h"
#include "panel/ui/Skin.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

using velto::test::answerBox;
using velto::test::pumpPending;
using velto::test::pumpUntil;
using velto::test::TestController;

namespace
{

/** The unit panel's tabs (1000 x 605, tab bar 30 px) on its background. */
struct UnitPanelTabs : juce::Component
{
    // Sets the panel to 1000 x 605 with a 30 px tab bar, so every picture taken from it has the
    // same size and layout.
    UnitPanelTabs()
    {
        tabs.setTabBarDepth (30);
        tabs.setOutline (1);
        addAndMakeVisible (tabs);
        setSize (1000, 605);
    }

    // Fills the panel with the skin's ChannelsTab background colour, so the space around the tabs
    // looks as it does in the unit panel.
    void paint (juce::Graphics& g) override { g.fillAll (getSkinColour (getSkin(), ids.ChannelsTab, ids.BackgroundColor)); }
    void resized() override { tabs.setBounds (getLocalBounds()); }

    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
};

/** A window with the unit panel's tabs: the page of one slot's module and an empty
    "Options" tab. Boxes of the task queue show over it.
*/
struct PageWindow
{
    // Builds the window in this order: the controller and its unit, an idle task queue, the
    // optional edit of the slot's configuration, the page built from that configuration, and then
    // the shown window. beforeConnecting runs inside the controller's build callback, after the
    // automatic firmware update has been turned off.
    PageWindow (const std::vector<std::string>& profiles,
                int slot,
                std::function<void (ModuleSessionConfiguration&)> beforePage = {},
                std::function<void (Controller&)> beforeConnecting = {})
        : controller (profiles, [beforeConnecting] (Controller& built)
                      {
                          // The firmware check's questions are not what these pictures show.
                          built.getSettingsTree().setProperty (ids.AutoFirmwareUpdate, false, nullptr);
                          if (beforeConnecting)
                              beforeConnecting (built); })
    {
        program().getHeartbeat().stop(); // the tests poll by hand
        // Waits until the reads started at connection have finished, so the configuration and the
        // page start from a settled state.
        EXPECT_TRUE (pumpUntil ([this]
                                { return !program().getTaskQueue().hasCurrentTask(); }));

        auto configuration = program().getSession().getModuleConfiguration (slot);
        EXPECT_NE (configuration, nullptr);
        // beforePage runs before the page is created, so the page is built from the edited
        // configuration, such as the TDM framing.
        if (beforePage)
            beforePage (*configuration);

        const auto kind = getModulePageKind (configuration.get());
        // The page is released to the tab, whose last addTab argument hands it ownership. The raw
        // pointer stays valid only while that tab exists.
        page = createModulePage (kind, configuration, program()).release();
        EXPECT_NE (page, nullptr);

        const auto tabColour = getSkinColour (getSkin(), ids.MainWindow, ids.TabColor);
        panel.tabs.addTab (kind, tabColour, page, true);
        panel.tabs.addTab ("Options", tabColour, new juce::Component(), true);

        // The panel is a member of this struct, so the window must not own or delete it.
        window.setContentNonOwned (&panel, true);
        window.setUsingNativeTitleBar (true);
        window.centreWithSize (panel.getWidth(), panel.getHeight());
        window.setVisible (true);
        // Boxes raised by the task queue are parented to the panel, so they appear over the page
        // and in its snapshots.
        program().getTaskQueue().setAlertParent (&panel);
        velto::test::pumpMessages (100);
    }

    // Cancels and drains queued tasks first, so none reaches the page after the tabs delete it.
    // The content is detached before clearTabs deletes the page and the "Options" component.
    ~PageWindow()
    {
        program().getTaskQueue().cancelAll();
        pumpPending();
        window.clearContentComponent();
        panel.tabs.clearTabs();
    }

    Controller& program() { return *controller; }

    // Pumps pending messages first, so async updates and repaints land in the picture, then writes
    // it under "modules/" and returns the file.
    juce::File snapshot (const juce::String& name)
    {
        pumpPending();
        return velto::test::writeSnapshot (panel, "modules/" + name);
    }

    TestController controller;
    UnitPanelTabs panel;
    juce::DocumentWindow window{"Module page", juce::Colours::black, 0};
    // Points to the page that the tabs own. Tests cast it to the page type they expect.
    juce::Component* page = nullptr;
};

// Writes the framing into the configuration's ControlRegister child. An outputShift of 0 gives
// OutputShiftEnabled false with OutputShiftBits 1, because jmax keeps the bit count at least 1; an
// outputShift of 3 gives enabled with 3 bits.
void setTDMFraming (ModuleSessionConfiguration& configuration, bool sink, int bitsPerFrame, int bitsPerWord, int outputShift)
{
    auto control = configuration.getTree().getChildWithName (ids.ControlRegister);
    control.setProperty (ids.CLOCK_SINK, sink, nullptr);
    control.setProperty (ids.BitsPerFrame, bitsPerFrame, nullptr);
    control.setProperty (ids.BitsPerWord, bitsPerWord, nullptr);
    control.setProperty (ids.OutputShiftEnabled, outputShift > 0, nullptr);
    control.setProperty (ids.OutputShiftBits, juce::jmax (1, outputShift), nullptr);
}
} // namespace

//==============================================================================
// A click on "Update" runs the slot's command; a write that fails shows
// "TDM write error: " and the write's text, and the page pulses no more.
TEST (ModulePageWindow, TDMUpdateClickReportsAFailedWrite)
{
    PageWindow shown ({"tdm"}, 0);
    auto& page = *dynamic_cast<TDMComponent*> (shown.page);
    dynamic_cast<TDMSessionConfiguration&> (*shown.program().getSession().getModuleConfiguration (0)).setPauses ({0, 10});

    // The toggle is sent synchronously, so the pending change makes Update pulse before the
    // assertion runs.
    page.invertSclkToggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (page.updateButton.isPulsing());
    EXPECT_TRUE (shown.snapshot ("tdm-page-update-pulsing.png").existsAsFile());

    // Injects a fault on the modules entity, so the write that the click starts fails.
    velto::emu::ControlFault fault;
    fault.entity = velto::emu::entityModules;
    fault.direction = 2;
    shown.controller.emulator().injectFault (fault);

    velto::test::clickOn (page.updateButton);
    // The pulse stops after the click even though the write failed.
    EXPECT_FALSE (page.updateButton.isPulsing());
    EXPECT_TRUE (answerBox ("TDM write error: Error setting ", "Close"));
    EXPECT_TRUE (shown.snapshot ("tdm-page-update-after-click.png").existsAsFile());
}

//==============================================================================
TEST (ModulePageWindow, ComboPagePicture)
{
    PageWindow shown ({"default"}, 1, [] (ModuleSessionConfiguration& configuration)
                      {
                          // The whole read at once, so that the footer shows the serial number.
                          auto& combo = dynamic_cast<ComboSessionConfiguration&> (configuration);
                          combo.setReadPauses ({0, 0});
                          combo.readRegisters();
                          // Waits until register 1 no longer holds 0xFFFF, which shows that the
                          // read has reached it.
                          pumpUntil ([&combo]
                                     { return combo.getRegister (1) != 0xFFFF; }); });

    auto& page = *dynamic_cast<ComboModuleComponent*> (shown.page);
    // Waits for the page to enable itself before the poll is driven.
    pumpUntil ([&page]
               { return page.isEnabled(); });
    shown.controller.emulator().setModuleRegister (1, 1, 7, 1234);
    // The controller's heartbeat is stopped, so the poll runs only through this direct call.
    page.heartbeat (juce::RelativeTime::seconds (1.0));

    EXPECT_TRUE (page.isEnabled());
    EXPECT_TRUE (shown.snapshot ("combo-page-default.png").existsAsFile());

    // Over-current found by the poll: the OVER button shows.
    shown.controller.emulator().setModuleRegister (1, 1, 7, 0x8000 | 4080);
    page.heartbeat (juce::RelativeTime::seconds (1.0));
    EXPECT_TRUE (page.getDCPowerPanel().overButton.isShowing());
    EXPECT_TRUE (shown.snapshot ("combo-page-over-current.png").existsAsFile());
}

TEST (ModulePageWindow, AuxPagePicture)
{
    PageWindow shown ({"ztq"}, 0);
    auto& page = *dynamic_cast<ZTQAnalogModuleComponent*> (shown.page);

    // The next heartbeat reads this value back, and the page shows it as "0B" in the input hex
    // label.
    shown.controller.emulator().setControlValue (1, velto::emu::entityZtq, 113, 0, {0x0B});
    page.heartbeat (juce::RelativeTime::seconds (1.0));
    // Uses a synchronous notification, so the panel handles the edit before the snapshot is taken.
    page.getAuxPanel().getOutHexEditor().setText ("5", juce::sendNotificationSync);

    EXPECT_EQ (page.getAuxPanel().getInHexLabel().getText(), "0B");
    EXPECT_TRUE (shown.snapshot ("aux-page-ztq.png").existsAsFile());
}

TEST (ModulePageWindow, TDMPagePictures)
{
    {
        // Clock source with 64-bit frames, 32-bit words and no output shift.
        PageWindow shown ({"tdm"}, 0, [] (ModuleSessionConfiguration& configuration)
                          { setTDMFraming (configuration, false, 64, 32, 0); });
        EXPECT_TRUE (shown.snapshot ("tdm-page-64-32-clock-source.png").existsAsFile());
    }
    {
        PageWindow shown ({"tdm"}, 0, [] (ModuleSessionConfiguration& configuration)
                          { setTDMFraming (configuration, true, 256, 24, 3); });
        EXPECT_TRUE (shown.snapshot ("tdm-page-256-24-clock-sink-output-shift-3.png").existsAsFile());
    }
    {
        // A module without firmware: "Update" is disabled.
        PageWindow shown ({"tdm"}, 0, {}, [] (Controller&)
                          { velto::emu::Emulator().setModuleRegister (1, 0, 0, 0xFFFF); });
        // With no firmware reported, the page disables Update.
        EXPECT_FALSE (dynamic_cast<TDMComponent&> (*shown.page).updateButton.isEnabled());
        EXPECT_TRUE (shown.snapshot ("tdm-page-module-not-loaded.png").existsAsFile());
    }
}
