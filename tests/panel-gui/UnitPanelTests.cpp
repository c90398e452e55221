// The unit panel in the main window on emulated units: its tabs by the unit's modules,
// the tab carried across rebuilds, the unit selector, and what it asks of the unit on
// the heartbeat, read from the emulator's request log.
#include "ShellWindow.h"

#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/ui/ClockStatusProperties.h"
#include "panel/ui/OutputChannelComponent.h"

#include "helpers/RequestLog.h"

#include <gtest/gtest.h>

#include <map>

using velto::test::pumpPending;
using velto::test::pumpUntil;
using velto::test::ShellWindow;
using velto::test::texts;
using velto::test::Texts;

namespace
{

/** A ZTQ unit on its word clock input: digital mode 1, clock source 5. */
void useWordClock (Controller& controller)
{
    auto& session = controller.getSession();
    session.getDigitalIOModeValue() = 1;
    session.getClockSourceValue() = 5;
}

/** Counts the heartbeat's beats. */
struct BeatCounter : ScopedHeartbeatListener
{
    using ScopedHeartbeatListener::ScopedHeartbeatListener;

    bool heartbeat (juce::RelativeTime) override
    {
        ++beats;
        return true;
    }

    int beats = 0;
};

/** The requests in the log by "GET entity/selector" (or SET). */
std::map<juce::String, int> countRequests (velto::emu::Emulator& emulator)
{
    std::map<juce::String, int> counts;

    for (const auto& r : emulator.requestLog())
        ++counts[juce::String (r.isSet ? "SET " : "GET ") + juce::String (r.entity) + "/" + juce::String (r.selector)];

    return counts;
}
} // namespace

//==============================================================================
// The tabs by module kind: no "Channels" tab with only combination modules, one page
// per slot with a page of its own, "Options" last.
TEST (UnitPanel, TabsByModules)
{
    struct Case
    {
        std::string profile;
        juce::StringArray tabs;
    };

    const Case cases[] = {
        {"default:slots=cc", {"QVM-C", "QVM-C", "Options"}},
        {"default:slots=c-", {"Channels", "QVM-C", "Options"}},
        {"tdm", {"Channels", "TDM", "Options"}},
        {"tdm:actual=11,1", {"Channels", "TDM", "Options"}},
        {"ztq", {"Channels", "AUX", "Options"}},
        {"default", {"Channels", "QVM-C", "Options"}},
    };

    for (const auto& test : cases)
    {
        ShellWindow shell ({test.profile});
        ASSERT_NE (shell.panel(), nullptr) << test.profile;
        auto& panel = *shell.panel();
        EXPECT_EQ (texts (panel.getTabNames()), texts (test.tabs)) << test.profile;
        EXPECT_EQ (panel.getChannelsTab() != nullptr, test.tabs.contains ("Channels")) << test.profile;
        EXPECT_EQ (panel.getTabs().getCurrentTabIndex(), 0) << test.profile;

        if (test.profile == "default:slots=c-")
        {
            EXPECT_TRUE (panel.getChannelsTab()->getContent().getInputGroups().isEmpty());
        }
    }
}

// Without a unit the panel has no tabs and stores an empty SelectedTab.
TEST (UnitPanel, NoUnitNoTabs)
{
    velto::test::TestController controller (velto::test::noUnits);
    controller->getSettingsTree().setProperty (ids.SelectedTab, "Options", nullptr);
    {
        QVMComponent panel (*controller);
        EXPECT_TRUE (panel.getTabNames().isEmpty());
        EXPECT_FALSE (panel.getSettingsPage().isVisible());
    }
    EXPECT_EQ (controller->getSettingsTree()[ids.SelectedTab].toString(), "");
}

// The tab the user was on survives a rebuild ("Options" too); a tab the unit lacks
// opens the first one.
TEST (UnitPanel, SelectedTabCarriedAcrossRebuilds)
{
    ShellWindow shell ({"tdm"}, [] (juce::ValueTree settings)
                       { settings.setProperty (ids.SelectedTab, "TDM", nullptr); });
    EXPECT_EQ (shell.panel()->getTabs().getCurrentTabName(), "TDM");

    for (const juce::String tab : {"Options", "Channels", "TDM"})
    {
        shell.panel()->getTabs().setCurrentTabIndex (shell.panel()->getTabNames().indexOf (tab));
        shell.program().getSettingsTree().setProperty (ids.SelectedTab, "", nullptr);
        shell.program().getSession().refresh(); // a new panel
        EXPECT_EQ (shell.panel()->getTabs().getCurrentTabName(), tab);
    }

    shell.program().getSettingsTree().setProperty (ids.SelectedTab, "QVM-C", nullptr);
    shell.closeWindow(); // stores "TDM"
    EXPECT_EQ (shell.program().getSettingsTree()[ids.SelectedTab].toString(), "TDM");
    shell.program().getSettingsTree().setProperty (ids.SelectedTab, "QVM-C", nullptr);
    shell.openWindow();
    EXPECT_EQ (shell.panel()->getTabs().getCurrentTabName(), "Channels");
}

// The unit selector: hidden with one unit; with two, 400 x 25 at the top right. Choosing
// a unit only selects it: the panel is replaced later, by the unit list's change message.
TEST (UnitPanel, UnitSelector)
{
    {
        ShellWindow one ({"default:slots=aa"});
        EXPECT_FALSE (one.panel()->getUnitSelector().isVisible());
    }

    ShellWindow shell ({"default:slots=aa", "ztq"});
    auto* panel = shell.panel();
    auto& selector = panel->getUnitSelector();
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (panel->getWidth() - 400, 2, 400, 25));
    EXPECT_EQ (selector.getNumItems(), 2);
    EXPECT_EQ (selector.getSelectedId(), 1);

    selector.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (shell.program().getUnitList().getSelectedIndex(), 1);
    EXPECT_EQ (panel->getStatusBar().getInterfaceModule().text, "QVM-A2"); // not rebuilt inside its callback

    ASSERT_TRUE (pumpUntil ([&shell]
                            { return shell.panel()->getStatusBar().getInterfaceModule().text == "ZTQ"; }));
    EXPECT_EQ (shell.panel()->getUnitSelector().getSelectedId(), 2);
    EXPECT_EQ (shell.window->getName(), "Velto ZTQ");
}

//==============================================================================
// Idle, module pages aside: on a QVM unit the meters alone, once per beat; on a ZTQ
// unit on its word clock one "device status" per beat as well, and the clock rows' poll:
// one clock-source read and one lock read at most every fifth beat.
TEST (UnitPanel, IdleRequestsPerBeat)
{
    struct Case
    {
        std::string profile;
        bool wordClock;
    };

    for (const auto& test : {Case{"default:slots=aa", false}, Case{"ztq", true}})
    {
        ShellWindow shell ({test.profile});
        shell.waitForModuleReads();

        if (test.wordClock)
        {
            useWordClock (shell.program());
            pumpPending(); // the settings page's posted rebuild
            ASSERT_NE (velto::test::findRow (shell.panel()->getSettingsPage(), "Clock Status"), nullptr);
        }

        BeatCounter counter (shell.program().getHeartbeat());
        shell.emulator().clearRequestLog();
        ASSERT_TRUE (pumpUntil ([&counter]
                                { return counter.beats >= 100; }));
        const auto beats = counter.beats;
        auto counts = countRequests (shell.emulator());

        // The AUX page's own poll is the module page's business.
        counts.erase ("GET 176/113");

        for (const auto* meters : {"GET 161/160", "GET 161/161", "GET 161/162", "GET 161/163"})
            EXPECT_NEAR (counts[meters], beats, 1) << test.profile << " " << meters;

        if (test.wordClock)
        {
            EXPECT_NEAR (counts["GET 176/144"], beats, 1);
            EXPECT_GE (counts["GET 161/139"], beats / 6 - 1);
            EXPECT_LE (counts["GET 161/139"], beats / 5 + 1);
            EXPECT_EQ (counts["GET 161/141"], counts["GET 161/139"]);
        }

        for (const auto& [request, count] : counts)
            EXPECT_TRUE (request.startsWith ("GET 161/16") || (test.wordClock && (request == "GET 176/144" || request == "GET 161/139" || request == "GET 161/141")))
                << test.profile << ": " << request << " x" << count;
    }
}

// The beat's one "device status" record reaches the output strips and the word-clock
// row; a failed read shows "N/A" on that beat and raises no alarm.
TEST (UnitPanel, DeviceStatusOncePerBeat)
{
    ShellWindow shell ({"ztq"});
    shell.program().getHeartbeat().stop();
    useWordClock (shell.program());
    auto& panel = *shell.panel();
    const auto& wordClock = panel.getSettingsPage().getWordClockText();
    const auto output = [&panel] (int unitChannel)
    {
        for (auto* strip : panel.getChannelsTab()->getContent().getOutputGroups()[0]->getChannels())
            if (strip->getAddress().unitChannel == unitChannel)
                return dynamic_cast<OutputChannelComponent*> (strip);
        return static_cast<OutputChannelComponent*> (nullptr);
    };

    // Amplifier 1: over-current on its even channel (unit output 2); 44.1 kHz.
    shell.emulator().setControlValue (1, 176, 144, 0, {0, 0x02, 0, 0, 0x44, 0xAC, 0, 0});
    shell.emulator().clearRequestLog();
    panel.heartbeat (juce::RelativeTime::milliseconds (50));
    EXPECT_EQ (velto::test::requestsOf (shell.emulator(), 176, 144, false).size(), 1u);
    EXPECT_EQ (wordClock.toString(), "44100 Hz");
    EXPECT_NE (output (2)->getStatusComponent(), nullptr);

    // Now also its odd channel (unit output 3), but the read fails.
    velto::emu::ControlFault fault;
    fault.entity = 176;
    fault.selector = 144;
    shell.emulator().injectFault (fault);
    shell.emulator().setControlValue (1, 176, 144, 0, {0, 0x06, 0, 0, 0x44, 0xAC, 0, 0});
    panel.heartbeat (juce::RelativeTime::milliseconds (50));
    EXPECT_EQ (wordClock.toString(), "N/A");
    EXPECT_EQ (output (3)->getStatusComponent(), nullptr);

    panel.heartbeat (juce::RelativeTime::milliseconds (50));
    EXPECT_EQ (wordClock.toString(), "44100 Hz");
    EXPECT_NE (output (3)->getStatusComponent(), nullptr);
}
