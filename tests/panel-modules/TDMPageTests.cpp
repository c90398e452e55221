/*
 * Tests of the TDM module page. The TDMPage fixture builds a unit from an emulator profile and
 * waits for the unit's first read. It then takes the slot's TDMSessionConfiguration, builds a
 * TDMComponent on it and clears the request log. Tests drive the page's controls with synchronous
 * notifications, or set properties on the ControlRegister and FsyncFormatRegister children of the
 * configuration's tree as a loaded session would. They check the tree, which controls are visible
 * or enabled, the Update button's pulse and colours, and the register writes that Update sends.
 * The last test checks, for several profiles, which page kind each slot gets and that no other
 * kind builds a page.
 */
#include "ModulePageFixture.h"

#include "helpers/PanelIds.h"
#include "panel/modules/ModulePages.h"
#include "panel/modules/TDMComponent.h"
#include "panel/modules/TimingLayout.h"
#include "panel/ui/Skin.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{
constexpr int modulesEntity = velto::emu::entityModules;

/** Sets a module register of unit 1 before the Session reads the unit. */
std::function<void (Controller&)> withRegister (int slot, int registerIndex, juce::uint16 word)
{
    // Runs as the fixture's beforeConnecting hook, after the firmware check is turned off, so the
    // register holds this word when the Session first reads the unit.
    return [=] (Controller&)
    { velto::emu::Emulator().setModuleRegister (1, slot, registerIndex, word); };
}

/** A unit with a TDM module, its first read done, and the page of that module. */
struct TDMPage : ModulePageFixture
{
    // By default this is slot 0 of a "tdm" unit; other profiles and slots let the Update test
    // reach a TDM module in slot 1.
    explicit TDMPage (std::function<void (Controller&)> beforeConnecting = {}, const std::string& profile = "tdm", int slotToShow = 0)
        : ModulePageFixture ({profile}, std::move (beforeConnecting)),
          slot (slotToShow)
    {
        // The first read must be done before the page is built, so that the tree holds what the
        // module holds and Update starts out not pulsing.
        EXPECT_TRUE (waitForTasks());
        configuration = getConfiguration<TDMSessionConfiguration> (slot);
        configuration->setPauses ({0, 0});
        page = std::make_unique<TDMComponent> (configuration, getController());
        // Gives the page a size, so that its layout and the timing diagram inside the viewport are
        // built before any test looks at them.
        page->setSize (1000, 575);
        pumpPending(); // the command's state reaches the button
        // Clears the log after construction, so that countRequests and moduleRegisterRequests
        // count only the requests a test causes; the Update test expects 0 after its edits.
        emulator().clearRequestLog();
    }

    ~TDMPage() { page.reset(); }

    // Properties set on this child reach the page as a change from elsewhere would, for example a
    // loaded session.
    juce::ValueTree control() { return configuration->getTree().getChildWithName (getIdentifierTable().ControlRegister); }
    juce::ValueTree fsync() { return configuration->getTree().getChildWithName (getIdentifierTable().FsyncFormatRegister); }

    // The word box's item IDs in list order, which the tests read as bit counts: a 256-bit frame
    // gives {24, 32}.
    std::vector<int> wordChoices()
    {
        std::vector<int> ids;
        for (int i = 0; i < page->bitsPerWordBox.getNumItems(); ++i)
            ids.push_back (page->bitsPerWordBox.getItemId (i));
        return ids;
    }

    juce::Colour buttonColour() { return page->updateButton.findColour (juce::TextButton::buttonColourId); }
    juce::Colour textColour() { return page->updateButton.findColour (juce::TextButton::textColourOffId); }

    const int slot;
    TDMSessionConfiguration::Ptr configuration;
    std::unique_ptr<TDMComponent> page;
};

// The skin's base colour, which the Update button shows when it is not pulsing and in the off half
// of a pulse.
juce::Colour buttonBaseColour()
{
    return getSkinColour (getSkin(), getIdentifierTable().MainWindow, getIdentifierTable().ButtonBaseColor);
}

// Searches depth first in child order and checks each child before that child's own children, so
// it returns the first match at the shallowest branch it reaches.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* deeper = findChild<Type> (*child))
            return deeper;
    }
    return nullptr;
}
} // namespace

// Clock mode ID 101 is sink and 100 is source; each mode shows only its own side's shift toggle,
// shift box and delay toggle.
TEST (TDMModulePage, ShowsTheControlsOfItsClockDirection)
{
    TDMPage fixture;
    auto& page = *fixture.page;

    struct Case
    {
        const char* name;
        int clockModeId;
        bool shiftToggleOn;
    };
    const Case cases[] = {
        {"sink", 101, false},
        {"sink, output advanced", 101, true},
        {"source", 100, false},
        {"source, input delayed", 100, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page.clockModeBox.setSelectedId (c.clockModeId, juce::sendNotificationSync);
        // Only the visible side's shift toggle is set, and the shift box of that side is enabled
        // exactly when the toggle is on.
        const auto sink = c.clockModeId == 101;
        (sink ? page.advanceOutputToggle : page.delayInputToggle).setToggleState (c.shiftToggleOn, juce::sendNotificationSync);

        EXPECT_EQ ((bool) fixture.control()[getIdentifierTable().CLOCK_SINK], sink);
        EXPECT_EQ (page.advanceOutputToggle.isVisible(), sink);
        EXPECT_EQ (page.outputShiftBox.isVisible(), sink);
        EXPECT_EQ (page.delayFsyncAndInputToggle.isVisible(), sink);
        EXPECT_EQ (page.delayInputToggle.isVisible(), !sink);
        EXPECT_EQ (page.inputShiftBox.isVisible(), !sink);
        EXPECT_EQ (page.delayFsyncToggle.isVisible(), !sink);
        EXPECT_EQ ((sink ? page.outputShiftBox : page.inputShiftBox).isEnabled(), c.shiftToggleOn);
    }

    // A change of the subtree from elsewhere (a loaded session) moves the box too.
    fixture.control().setProperty (getIdentifierTable().CLOCK_SINK, true, nullptr);
    // The box follows the tree without any user action, and the sink side's controls show again.
    EXPECT_EQ (page.clockModeBox.getSelectedId(), 101);
    EXPECT_TRUE (page.advanceOutputToggle.isVisible());
}

TEST (TDMModulePage, WordAndFsyncChoicesFollowTheFrame)
{
    TDMPage fixture;
    auto& page = *fixture.page;

    // A 128-bit frame leaves only 32-bit words; the word box is rebuilt from the frame each time.
    page.bitsPerFrameBox.setSelectedId (128, juce::sendNotificationSync);
    EXPECT_EQ ((int) fixture.control()[ids.BitsPerFrame], 128);
    EXPECT_EQ (fixture.wordChoices(), std::vector<int>{32});

    page.bitsPerFrameBox.setSelectedId (256, juce::sendNotificationSync);
    EXPECT_EQ (fixture.wordChoices(), (std::vector<int>{24, 32}));
    EXPECT_EQ (page.bitsPerWordBox.getSelectedId(), 32);

    // With input delay on, choosing 24-bit words both disables the toggle and clears it, so no
    // input shift stays set that cannot apply.
    page.delayInputToggle.setToggleState (true, juce::sendNotificationSync);
    page.bitsPerWordBox.setSelectedId (24, juce::sendNotificationSync);
    EXPECT_EQ ((int) fixture.control()[ids.BitsPerWord], 24);
    EXPECT_FALSE (page.delayInputToggle.isEnabled());
    EXPECT_FALSE (page.delayInputToggle.getToggleState()) << "no input shift with 24-bit words";

    // Position 200 lies outside a 64-bit frame; after the change it is clamped to 63, the last
    // bit, and the FSYNC width reads 32.
    fixture.fsync().setProperty (ids.POSITION, 200, nullptr);
    page.bitsPerFrameBox.setSelectedId (64, juce::sendNotificationSync);
    EXPECT_EQ (page.bitsPerWordBox.getSelectedId(), 32);
    EXPECT_TRUE (page.delayInputToggle.isEnabled());
    EXPECT_EQ (page.fsyncWidthSlider.getMinimum(), 1.0);
    EXPECT_EQ (page.fsyncWidthSlider.getMaximum(), 32.0);
    EXPECT_EQ (page.fsyncPositionSlider.getMinimum(), 0.0);
    EXPECT_EQ (page.fsyncPositionSlider.getMaximum(), 63.0);
    EXPECT_EQ ((int) fixture.fsync()[ids.WIDTH], 32);
    EXPECT_EQ ((int) fixture.fsync()[ids.POSITION], 63) << "the slider keeps the position within the frame";

    // The diagram keeps the size it was built with.
    EXPECT_EQ (page.getTimingViewport().getViewedComponent()->getWidth(), TimingLayout::getDiagramWidth (256));
    EXPECT_EQ (page.getTimingViewport().getViewedComponent()->getHeight(), TimingLayout::diagramHeight);
}

// Pulsing means the tree differs from what the module holds. Each timer tick swaps between the on
// colour with black text and the base colour with white text, and a change of the tree starts
// again from the on colour.
TEST (TDMModulePage, UpdatePulsesWhileTheSettingsDifferFromTheModule)
{
    TDMPage fixture;
    auto& page = *fixture.page;
    auto& button = page.updateButton;
    const auto on = juce::Colour (0xff6eecfc), black = juce::Colour (0xff000000), white = juce::Colour (0xffffffff);

    ASSERT_TRUE (button.isEnabled());
    EXPECT_FALSE (button.isPulsing()) << "the subtree holds what was read";

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool pulsing;
        juce::Colour button, text;
    };
    // Turning SCLK back off makes the tree equal the module again, so pulsing stops even though
    // nothing was written.
    const Step steps[] = {
        {"Invert SCLK on", [&]
         { page.invertSclkToggle.setToggleState (true, juce::sendNotificationSync); },
         true,
         on,
         black},
        {"a pulse", [&]
         { button.timerCallback(); },
         true,
         buttonBaseColour(),
         white},
        {"the next pulse", [&]
         { button.timerCallback(); },
         true,
         on,
         black},
        {"Invert SCLK back off", [&]
         { page.invertSclkToggle.setToggleState (false, juce::sendNotificationSync); },
         false,
         buttonBaseColour(),
         white},
        {"FSYNC position moved", [&]
         { page.fsyncPositionSlider.setValue (5.0, juce::sendNotificationSync); },
         true,
         on,
         black},
        {"Update pressed", [&]
         {
             // pumpPending lets the command's write run; after it the module holds the tree's
             // values, so pulsing stops.
             button.triggerClick();
             pumpPending();
         },
         false,
         buttonBaseColour(),
         white},
        {"3.3 V chosen", [&]
         { findChild<juce::ComboBox> (*findChild<juce::ChoicePropertyComponent> (page.settingsPanel))->setSelectedId (2, juce::sendNotificationSync); },
         true,
         on,
         black},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (button.isPulsing(), step.pulsing);
        EXPECT_EQ (fixture.buttonColour(), step.button);
        EXPECT_EQ (fixture.textColour(), step.text);
    }

    EXPECT_TRUE ((bool) fixture.control()[ids.LogicLevelToggle]);
    // Waits for the write queued by Update, so that the task has ended before the fixture goes.
    EXPECT_TRUE (fixture.waitForTasks());
}

// In clock-source mode the output shift does not reach the control word.
TEST (TDMModulePage, HiddenSideChangesDoNotPulse)
{
    // The other side's changes are left out of the comparison, but InputShiftEnabled belongs to
    // the source side and does count.
    TDMPage fixture (withRegister (0, 1, 0x000F)); // the module is clock source
    ASSERT_FALSE ((bool) fixture.control()[ids.CLOCK_SINK]);

    fixture.control().setProperty (ids.OutputShiftBits, 5, nullptr);
    fixture.control().setProperty (ids.OutputShiftEnabled, true, nullptr);
    fixture.control().setProperty (ids.InputPhaseDelay, true, nullptr);
    EXPECT_FALSE (fixture.page->updateButton.isPulsing());

    fixture.control().setProperty (ids.InputShiftEnabled, true, nullptr);
    EXPECT_TRUE (fixture.page->updateButton.isPulsing());
}

TEST (TDMModulePage, DisabledUpdateNeverPulses)
{
    // A version word of 0xFFFF means the module is not loaded; Update is disabled, and a timer
    // tick does not start a pulse.
    TDMPage fixture (withRegister (0, 0, 0xFFFF)); // no module firmware
    auto& button = fixture.page->updateButton;

    EXPECT_FALSE (button.isEnabled());
    fixture.page->invertSclkToggle.setToggleState (true, juce::sendNotificationSync);
    button.timerCallback();

    EXPECT_FALSE (button.isPulsing());
    // A disabled button shows the base colour and white text at alpha 0x80.
    EXPECT_EQ (fixture.buttonColour(), buttonBaseColour().withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (fixture.textColour(), juce::Colour (0x80ffffff));
}

TEST (TDMModulePage, FirmwareLabelAndSliderTexts)
{
    // Register 0's word is shown in hexadecimal without leading zeros: 0x010A gives "10a".
    const std::pair<juce::uint16, const char*> versions[] = {
        {0x010A, "QVM-T firmware 10a"},
        {0x0228, "QVM-T firmware 228"},
        {0xFFFF, "QVM-T module not loaded"},
    };

    for (auto [version, text] : versions)
    {
        TDMPage fixture (withRegister (0, 0, version));
        EXPECT_EQ (fixture.page->firmwareLabel.getText(), text);
    }

    // The sliders are built on their own, with no page. Text with or without the "Bit " prefix
    // parses, and a width of 1 uses the singular "bit".
    TDMComponent::PositionSlider position;
    TDMComponent::WidthSlider width;
    EXPECT_EQ (position.getTextFromValue (5.0), "Bit 5");
    EXPECT_EQ (position.getTextFromValue (0.0), "Bit 0");
    EXPECT_EQ (position.getValueFromText ("Bit 7"), 7.0);
    EXPECT_EQ (position.getValueFromText ("12"), 12.0);
    EXPECT_EQ (width.getTextFromValue (1.0), "1 bit");
    EXPECT_EQ (width.getTextFromValue (3.0), "3 bits");
}

// "Update" runs the slot's "Update module settings" command, which writes the two
// registers from the subtree; the page itself writes nothing.
TEST (TDMModulePage, UpdateRunsTheSlotsCommand)
{
    struct Case
    {
        const char* profile;
        int slot;
        juce::CommandID command;
    };

    // The command ID depends on the slot: the TDM module in slot 1 of a "default:slots=at" unit
    // uses updateModuleSettings + 1.
    for (const auto& c : {Case{"tdm", 0, CommandIds::updateModuleSettings}, Case{"default:slots=at", 1, CommandIds::updateModuleSettings + 1}})
    {
        SCOPED_TRACE (c.profile);
        TDMPage fixture ({}, c.profile, c.slot);
        auto& page = *fixture.page;
        EXPECT_EQ (page.updateButton.getCommandID(), c.command);
        EXPECT_EQ (page.updateButton.getTooltip(), "Update the settings for this module");

        page.invertSclkToggle.setToggleState (true, juce::sendNotificationSync);
        page.fsyncWidthSlider.setValue (3.0, juce::sendNotificationSync);
        EXPECT_EQ (fixture.countRequests(), 0u) << "editing writes nothing";

        page.updateButton.triggerClick();
        // Update writes the control register (1) and then the FSYNC register (2), each once.
        EXPECT_TRUE (pumpUntil ([&]
                                { return fixture.moduleRegisterRequests (c.slot).size() == 2; }));
        EXPECT_TRUE (fixture.waitForTasks());

        // Formats a write as requestsOf does for a two-byte value, padded to four hex digits, for
        // example "SET 1=0x000f".
        const auto word = [] (int registerIndex, juce::uint16 value)
        { return "SET " + std::to_string (registerIndex) + "=0x" + juce::String::toHexString ((int) value).paddedLeft ('0', 4).toStdString(); };
        EXPECT_EQ (fixture.moduleRegisterRequests (c.slot),
                   (std::vector<std::string>{word (1, fixture.configuration->getControlRegisterValue()), word (2, fixture.configuration->getFsyncRegisterValue())}));
        // The FSYNC register's high byte carries the width of 3 set above.
        EXPECT_EQ (fixture.configuration->getFsyncRegisterValue() >> 8, 3);
        // An empty message means that no request reported a failure text.
        EXPECT_EQ (fixture.getMessage(), "");
    }
}

TEST (TDMModulePage, SettingsPanelHasTheLogicLevel)
{
    TDMPage fixture;
    const auto sections = fixture.page->settingsPanel.getSectionNames();
    EXPECT_TRUE (sections.contains ("Logic level"));

    auto* choice = findChild<juce::ChoicePropertyComponent> (fixture.page->settingsPanel);
    ASSERT_NE (choice, nullptr);
    // The row's name is a single space, which the edit tests use to find it.
    EXPECT_EQ (choice->getName(), " ");
    EXPECT_EQ (choice->getChoices(), (juce::StringArray{"1.8 V", "3.3 V"}));
    auto* box = findChild<juce::ComboBox> (*choice);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "1.8 V");

    fixture.control().setProperty (getIdentifierTable().LogicLevelToggle, true, nullptr);
    // The combo box catches up with the tree only after the message loop runs, so the check waits
    // for it.
    EXPECT_TRUE (pumpUntil ([box]
                            { return box->getText() == "3.3 V"; }));
}

//==============================================================================
// The unit panel makes a page for each slot whose configuration has one, by kind.
TEST (ModulePages, KindsAndPagesOfTheSlots)
{
    struct Case
    {
        const char* profile;
        const char* kinds[2];
    };
    const Case cases[] = {
        {"default", {"", "QVM-C"}},
        {"ztq", {"AUX", ""}},
        {"tdm", {"TDM", ""}},
        {"tdm:actual=11,1", {"TDM", ""}}, // a TDM module that reports type 11
        {"default:slots=cc", {"QVM-C", "QVM-C"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        ModulePageFixture fixture ({c.profile});
        // The page kinds depend only on the configuration's type, so the reads are cut short.
        fixture.skipModuleReads();

        for (int slot = 0; slot < 2; ++slot)
        {
            auto configuration = fixture.getController().getSession().getModuleConfiguration (slot);
            const auto kind = getModulePageKind (configuration.get());
            EXPECT_EQ (kind, c.kinds[slot]) << slot;

            auto page = createModulePage (kind, configuration, fixture.getController());
            // An empty kind builds no page, and every non-empty kind in these cases builds one.
            EXPECT_EQ (page != nullptr, kind.isNotEmpty()) << slot;

            // Each other kind, "Options" included, gives no page for this configuration.
            for (const auto* otherKind : {"TDM", "QVM-C", "AUX", "Options"})
            {
                if (kind == otherKind)
                    continue;

                EXPECT_EQ (createModulePage (otherKind, configuration, fixture.getController()), nullptr) << otherKind;
            }
        }
    }
}
