/*
 * Tests the combination module page against an emulated unit. The ComboReadouts formatters turn
 * polled register words into texts, and the ComboModuleComponent page shows them in its DC power,
 * PTH and aux panels. A test puts words into the emulator's registers, drives the page with
 * heartbeat(after(ms)), and checks labels, colours and the logged register requests ("GET n"
 * reads, "SET n=0x…" writes). Further tests cover the poll timing, over-current handling, a hidden
 * page, write failures, and disabling while either slot's module read runs.
 */
#include "ModulePageFixture.h"

#include "helpers/PanelIds.h"
#include "panel/modules/ComboModuleComponent.h"
#include "panel/modules/ComboReadouts.h"
#include "panel/modules/ReadoutStyle.h"

#include <gtest/gtest.h>

using namespace velto::test;
namespace Map = CombinationRegisterMap;

namespace
{
constexpr int comboSlot = 1; // the default unit's combination module

// Builds "<number> °C" with the degree sign taken from its code point, so the expected text does
// not rest on the source file's encoding.
juce::String degreesCelsius (const char* number)
{
    return juce::String (number) + " " + juce::String::charToString ((juce::juce_wchar) 0x00B0) + "C";
}

// Takes the colours from the page's own table, so the tests follow whatever the page uses.
juce::Colour labelTextColour()
{
    return getModulePageColour (getIdentifierTable().LabelTextColor);
}

juce::Colour warningColour()
{
    return getModulePageColour (getIdentifierTable().WarningColor);
}

/** The default unit with the page of its combination module, the module's first read
    cut short so that the cache holds what the tests put there.
*/
struct ComboPage : ModulePageFixture
{
    // The module read is cut short before the configuration is fetched, so only the test's
    // register words reach the cache.
    ComboPage()
        : ModulePageFixture ({"default"})
    {
        skipModuleReads();
        configuration = getConfiguration<ComboSessionConfiguration> (comboSlot);
        page = std::make_unique<ComboModuleComponent> (configuration, getController());
        page->setSize (1000, 575);
        // Made visible because a hidden page leaves its readouts unchanged, as
        // AHiddenPageKeepsPollingAndFillsItsReadoutsWhenShown shows.
        page->setVisible (true); // as the page of the current tab
        // Cleared so that each test sees only the requests its own actions cause.
        emulator().clearRequestLog();
    }

    ~ComboPage() { page.reset(); }

    void setRegister (int index, juce::uint16 word) { emulator().setModuleRegister (1, comboSlot, index, word); }

    /** Reads all thirteen registers at once, as the page's refresh does after a while. */
    void readAllRegisters()
    {
        // Zero pauses let the read finish within waitForTasks rather than after the page's usual
        // delay.
        configuration->setReadPauses ({0, 0});
        configuration->readRegisters();
        EXPECT_TRUE (waitForTasks());
    }

    ComboSessionConfiguration::Ptr configuration;
    std::unique_ptr<ComboModuleComponent> page;
};

// Returns true on the first pixel with any alpha. Parts of the snapshot where nothing is drawn
// stay fully transparent.
bool hasInkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}
} // namespace

TEST (ComboReadouts, TextsOfTheRegisterWords)
{
    using namespace ComboReadouts;
    struct Case
    {
        juce::String shown, expected;
    };

    // Pressure keeps 11 bits, so 0xF800 | 1013 reads 1013, and 2047 (all eleven set) means no
    // value, as does 0xFFFF. Temperature is the word / 16 to one decimal: 400 / 16 = 25.0 and 1022
    // / 16 = 63.875, shown as 63.9. The all-ones values 1023 (10 bits) and 127 (humidity, 7 bits)
    // show "----". Two serial words of 0xFFFF show nothing.
    const Case cases[] = {
        {formatPressure (2047), "----"},
        {formatPressure (2046), "2046 hPa"},
        {formatPressure (0xF800 | 1013), "1013 hPa"}, // bits above bit 10 do not count
        {formatPressure (0xFFFF), "----"},
        {formatTemperature (0), degreesCelsius ("0.0")},
        {formatTemperature (400), degreesCelsius ("25.0")},
        {formatTemperature (1022), degreesCelsius ("63.9")},
        {formatTemperature (1023), "----"},
        {formatHumidity (45), "45 %"},
        {formatHumidity (127), "----"},
        {formatMeasuredVoltage (0xE000 | 4998), "4998 mV"},
        {formatSerialNumber (0x0012, 0x3456), "00123456"},
        {formatSerialNumber (0xFFFF, 0xFFFF), ""},
        {formatSerialNumber (0xABCD, 0xEF01), "ABCDEF01"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.shown, c.expected);
}

TEST (ComboReadouts, CurrentAgainstTheRangesFullScale)
{
    struct Case
    {
        int range;
        juce::uint16 word;
        const char* text;
        bool overRange;
    };

    // Range 2 is 250 mA over 4000 steps of 62.5 µA, so 4001 gives 250.0625 mA and is over range.
    // Bit 15 is ignored, so 0x8000 | 1600 gives 100 mA. Range 3 steps 312.5 µA, so 4080 gives 1275
    // mA, above its 1250 mA. In range 1, a word of 2 is 0.625 µA.
    const Case cases[] = {
        {2, 4000, "250 mA", false},
        {2, 4001, "250 mA", true}, // 0.2500625 A is above 0.25 A
        {2, 0x8000 | 1600, "100 mA", false},
        {0, 4000, "250 \xce\xbc"
                  "A",
         false},
        {3, 4080, "1275 mA", true},
        {1, 2, "1 \xce\xbc"
               "A",
         false}, // 0.625 uA: halves and below round to the even neighbour
    };

    for (const auto& c : cases)
    {
        const auto current = ComboReadouts::formatCurrent (c.word, *Map::findCurrentRange (c.range));
        EXPECT_EQ (current.text, juce::String::fromUTF8 (c.text)) << c.word;
        EXPECT_EQ (current.overRange, c.overRange) << c.word;
    }
}

TEST (ComboModulePage, ReadoutsShowThePolledRegisters)
{
    ComboPage fixture;
    auto& dc = fixture.page->getDCPowerPanel();
    auto& pth = fixture.page->getPTHPanel();
    auto& aux = fixture.page->getAuxPanel();

    // Combo box id 3 is range 2.
    fixture.page->getDCPowerPanel().currentRangeBox.setSelectedId (3, juce::sendNotificationSync); // "250 mA"
    fixture.setRegister (3, 0x00A5);
    fixture.setRegister (4, 0x4000 | 4998); // the module measures the variable supply's target
    fixture.setRegister (10, 2047);
    fixture.setRegister (11, 400);
    fixture.setRegister (12, 45);

    struct Case
    {
        juce::uint16 current;
        juce::Colour colour;
    };
    // 4000 steps is exactly full scale and keeps the label colour. 4001 exceeds it and turns the
    // label to the warning colour, with the same rounded text.
    for (const auto& c : {Case{4000, labelTextColour()}, Case{4001, warningColour()}})
    {
        fixture.setRegister (7, c.current);
        EXPECT_TRUE (fixture.page->heartbeat (after (1000)));

        EXPECT_EQ (dc.measuredCurrentLabel.getText(), "250 mA");
        EXPECT_EQ (dc.measuredCurrentLabel.findColour (juce::Label::textColourId), c.colour) << c.current;
    }

    EXPECT_EQ (dc.measuredVoltageLabel.getText(), "4998 mV");
    EXPECT_EQ (pth.pressureLabel.getText(), "----");
    EXPECT_EQ (pth.temperatureLabel.getText(), degreesCelsius ("25.0"));
    EXPECT_EQ (pth.humidityLabel.getText(), "45 %");
    EXPECT_EQ (aux.getInHexLabel().getText(), "A5");
    // The aux input register's low byte, 0xA5, drives both the hex label and the eight toggles,
    // bit by bit.
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ (aux.getInToggle (bit).getToggleState(), ((0xA5 >> bit) & 1) != 0) << bit;
}

// The footer shows the serial number of registers 1 and 2, and none while both are 0xFFFF.
TEST (ComboModulePage, FooterShowsTheSerialNumberOnlyWhenThereIsOne)
{
    ComboPage fixture;
    // The serial number area is 90 × 24 at (850, 525), from 1000 - 300 + 150 and 575 - 50. The
    // firmware text sits 30 pixels higher, at y 495.
    const juce::Rectangle<int> serialArea (1000 - 300 + 150, 575 - 50, 90, 24);

    for (auto [high, low, shown] : {std::tuple{0x0012, 0x3456, true}, std::tuple{0xFFFF, 0xFFFF, false}})
    {
        fixture.setRegister (1, (juce::uint16) high);
        fixture.setRegister (2, (juce::uint16) low);
        fixture.readAllRegisters();

        const auto picture = fixture.page->createComponentSnapshot (fixture.page->getLocalBounds());
        EXPECT_EQ (hasInkIn (picture, serialArea), shown) << high;
        EXPECT_TRUE (hasInkIn (picture, serialArea.withY (575 - 80))) << "the firmware text is always there";
    }
}

TEST (ComboModulePage, ControlsWriteTheirRegisters)
{
    ComboPage fixture;
    auto& dc = fixture.page->getDCPowerPanel();
    auto& aux = fixture.page->getAuxPanel();

    struct Case
    {
        const char* action;
        std::function<void()> act;
        std::vector<std::string> writes;
    };

    // Register 6 holds the range in its top bits and the threshold steps in its low 12 bits:
    // 0x2ff0 is range 2 with 4080 steps, and 0x2640 is range 2 with 1600. Register 4 holds 5 V in
    // bit 15, the variable supply in bit 14 and the target millivolts below them: 0x258 is 600 and
    // 0x1388 is 5000. Register 3 carries the outputs in its high byte and is written once per bit,
    // from bit 0 to bit 7, even when a bit is unchanged. Going from 0xff to 0xa5 therefore passes
    // 0xfd, 0xf5 and 0xe5.
    const Case cases[] = {
        {"range 250 mA: the threshold at 4080 steps",
         [&]
         { dc.currentRangeBox.setSelectedId (3, juce::sendNotificationSync); },
         {"SET 6=0x2ff0"}},
        {"threshold slider at 100 mA: 1600 steps",
         [&]
         { dc.thresholdSlider.setValue (100.0, juce::sendNotificationSync); },
         {"SET 6=0x2640"}},
        {"5 V on", [&]
         { dc.dc5VToggle.setToggleState (true, juce::sendNotificationSync); },
         {"SET 4=0x8258"}},
        {"variable supply on", [&]
         { dc.variableDCToggle.setToggleState (true, juce::sendNotificationSync); },
         {"SET 4=0xc258"}},
        {"target above 5000 mV stops at 5000", [&]
         { dc.targetVoltageSlider.setValue (6000.0, juce::sendNotificationSync); },
         {"SET 4=0xd388"}},
        {"target below 600 mV stops at 600", [&]
         { dc.targetVoltageSlider.setValue (10.0, juce::sendNotificationSync); },
         {"SET 4=0xc258"}},
        {"hex a5 over the default outputs 0xff: eight writes of register 3", [&]
         { aux.getOutHexEditor().setText ("a5", juce::sendNotificationSync); },
         {"SET 3=0xff00", "SET 3=0xfd00", "SET 3=0xfd00", "SET 3=0xf500", "SET 3=0xe500", "SET 3=0xe500", "SET 3=0xa500", "SET 3=0xa500"}},
        {"output switch 2 on", [&]
         { aux.getOutToggle (1).setToggleState (true, juce::sendNotificationSync); },
         {"SET 3=0xa700"}},
        {"empty hex field: every output off", [&]
         { aux.getOutHexEditor().setText ({}, juce::sendNotificationSync); },
         {"SET 3=0xa600", "SET 3=0xa400", "SET 3=0xa000", "SET 3=0xa000", "SET 3=0xa000", "SET 3=0x8000", "SET 3=0x8000", "SET 3=0x0000"}},
        {"OVER clears the flag in the module", [&]
         {
             fixture.configuration->getTree().setProperty (ids.OverCurrentDetected, true, nullptr);
             EXPECT_TRUE (dc.overButton.isVisible());
             dc.overButton.triggerClick();
             // The click is handled as a message, so it is pumped before the button is checked
             // again.
             pumpPending();
             EXPECT_FALSE (dc.overButton.isVisible());
         },
         {"SET 7=0x0000"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        fixture.emulator().clearRequestLog();
        c.act();
        // The cases run in order and each starts from the state the previous one left, so the
        // outputs go from 0xa5 to 0xa7 and then to 0x00.
        EXPECT_EQ (fixture.moduleRegisterRequests (comboSlot), c.writes);
        // An empty message means every write was accepted.
        EXPECT_EQ (fixture.getMessage(), "");
    }

    // What the writes left on the page.
    EXPECT_EQ (dc.thresholdSlider.getMinimum(), 0.0);
    // 255 mA is the 250 mA range's 4080 steps of 62.5 µA.
    EXPECT_DOUBLE_EQ (dc.thresholdSlider.getMaximum(), 255.0);
    EXPECT_EQ (dc.thresholdSlider.getTextValueSuffix(), " mA");
    EXPECT_DOUBLE_EQ (dc.thresholdSlider.getValue(), 100.0);
    // The target was clamped to 600 by the last slider case.
    EXPECT_EQ (dc.targetVoltageSlider.getValue(), 600.0);
    EXPECT_EQ (aux.getOutHexEditor().getText(), "00");
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_FALSE (aux.getOutToggle (bit).getToggleState()) << bit;
}

TEST (ComboModulePage, HexFieldShowsWhatItSet)
{
    ComboPage fixture;
    auto& aux = fixture.page->getAuxPanel();

    aux.getOutHexEditor().setText ("a5", juce::sendNotificationSync);

    EXPECT_EQ (aux.getOutHexEditor().getText(), "A5");
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ (aux.getOutToggle (bit).getToggleState(), bit == 0 || bit == 2 || bit == 5 || bit == 7) << bit;

    // Switches 1, 3, 6 and 8 are bits 0, 2, 5 and 7: bit 0 is the rightmost column.
    EXPECT_GT (aux.getOutToggle (0).getX(), aux.getOutToggle (7).getX());
    // Bit labels number the switches from 1, while bit indices start at 0.
    EXPECT_EQ (aux.getBitLabel (0).getNumber(), 1);
}

TEST (ComboModulePage, RangeChangeFitsTheThresholdSlider)
{
    ComboPage fixture;
    auto& dc = fixture.page->getDCPowerPanel();

    // Picking a range sets the threshold slider's maximum and moves the slider to that maximum.
    // Ids 1 and 3 give 255, ids 2 and 4 give 1275.
    const std::pair<int, double> maxima[] = {{1, 255.0}, {2, 1275.0}, {3, 255.0}, {4, 1275.0}};
    for (auto [id, maximum] : maxima)
    {
        dc.currentRangeBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (dc.thresholdSlider.getMaximum(), maximum) << id;
        EXPECT_DOUBLE_EQ (dc.thresholdSlider.getValue(), maximum) << id;
    }
}

TEST (ComboModulePage, FailedWriteKeepsTheSettingAndReportsIt)
{
    ComboPage fixture;
    fixture.holdBoxes();
    auto& aux = fixture.page->getAuxPanel();
    const auto before = (int) fixture.configuration->getTree()[getIdentifierTable().AUX_OUTPUT];

    fixture.emulator().injectFault ({0, velto::emu::entityModules, (comboSlot << 7) | 3, 3, 2, 1});
    // Switch 7 is bit 6 (0x40), and the injected fault makes its write fail.
    aux.getOutToggle (6).setToggleState (!aux.getOutToggle (6).getToggleState(), juce::sendNotificationSync);

    EXPECT_TRUE (fixture.getMessage().startsWith ("Error setting ")) << fixture.getMessage();
    // After the failure the tree still holds the flipped bit, and the toggle still shows it,
    // instead of returning to the old value.
    EXPECT_EQ ((int) fixture.configuration->getTree()[getIdentifierTable().AUX_OUTPUT], before ^ 0x40);
    EXPECT_EQ (aux.getOutToggle (6).getToggleState(), (before & 0x40) == 0);

    // The next write that works clears the message.
    aux.getOutToggle (6).setToggleState (!aux.getOutToggle (6).getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ (fixture.getMessage(), "");
}

TEST (ComboModulePage, PollsEvery100MsAndLetsOneBeatPassAfterARangeChange)
{
    ComboPage fixture;
    auto& page = *fixture.page;
    // Each poll reads the same six registers in this order.
    const std::vector<std::string> poll{"GET 3", "GET 5", "GET 7", "GET 10", "GET 11", "GET 12"};

    struct Beat
    {
        const char* when;
        int elapsedMs;
        bool polls;
        bool afterRangeChange = false;
    };

    // A heartbeat reports whether it polled, and the elapsed times count from the last poll. A
    // beat 200 ms after a range change is skipped, and the beat after it polls. A beat 500 ms
    // after a range change still polls.
    const Beat beats[] = {
        {"50 ms after the last poll", 50, false},
        {"100 ms after it", 100, true},
        {"99 ms", 99, false},
        {"200 ms after a range change", 200, false, true},
        {"250 ms, the beat after", 250, true},
        {"500 ms after a range change", 500, true, true},
    };

    for (const auto& beat : beats)
    {
        SCOPED_TRACE (beat.when);

        if (beat.afterRangeChange)
            page.getDCPowerPanel().currentRangeBox.setSelectedId (page.getDCPowerPanel().currentRangeBox.getSelectedId() % 4 + 1, juce::sendNotificationSync);

        fixture.emulator().clearRequestLog();
        EXPECT_EQ (page.heartbeat (after (beat.elapsedMs)), beat.polls);
        EXPECT_EQ (fixture.moduleRegisterRequests (comboSlot), beat.polls ? poll : std::vector<std::string>{});
        EXPECT_EQ (page.getPollIntervalMs(), 100);
    }

    // Without a unit the poll sends nothing.
    fixture.dropUnits();
    fixture.emulator().clearRequestLog();
    // The beat's return value is not checked; only the empty request count is.
    page.heartbeat (after (100));
    EXPECT_EQ (fixture.countRequests(), 0u);
}

TEST (ComboModulePage, OverCurrentFoundByThePollShowsOver)
{
    ComboPage fixture;
    auto& dc = fixture.page->getDCPowerPanel();
    dc.variableDCToggle.setToggleState (true, juce::sendNotificationSync);

    // Bit 15 of register 7 marks an over-current. On the next poll it shows OVER and switches the
    // variable supply off.
    fixture.setRegister (7, 0x8000 | 100);
    EXPECT_TRUE (fixture.page->heartbeat (after (1000)));

    EXPECT_TRUE (dc.overButton.isVisible());
    EXPECT_FALSE (dc.variableDCToggle.getToggleState());
}

// Behind another tab the page polls as before and still acts on an over-current, but
// leaves its readouts until it comes into view, when they catch up at once.
TEST (ComboModulePage, AHiddenPageKeepsPollingAndFillsItsReadoutsWhenShown)
{
    ComboPage fixture;
    auto& page = *fixture.page;
    auto& dc = page.getDCPowerPanel();
    auto& pressure = page.getPTHPanel().pressureLabel;
    dc.variableDCToggle.setToggleState (true, juce::sendNotificationSync);
    fixture.setRegister (10, 1000);
    EXPECT_TRUE (page.heartbeat (after (1000)));
    EXPECT_EQ (pressure.getText(), "1000 hPa");

    page.setVisible (false);
    fixture.setRegister (10, 1001);
    fixture.setRegister (7, 0x8000 | 100);
    fixture.emulator().clearRequestLog();
    // The poll still runs while the page is hidden.
    EXPECT_TRUE (page.heartbeat (after (100)));

    EXPECT_EQ (fixture.moduleRegisterRequests (comboSlot), (std::vector<std::string>{"GET 3", "GET 5", "GET 7", "GET 10", "GET 11", "GET 12"}));
    EXPECT_FALSE (dc.variableDCToggle.getToggleState());
    // The readout keeps its old value while the page is hidden. It catches up as soon as the page
    // is shown again.
    EXPECT_EQ (pressure.getText(), "1000 hPa");

    page.setVisible (true);
    EXPECT_EQ (pressure.getText(), "1001 hPa");
}

// The page is disabled while either slot's module read runs, and a page built when no
// read runs starts enabled (it would otherwise wait for an Updating change that never comes).
TEST (ComboModulePage, UpdatingInEitherSlotDisablesThePage)
{
    ModulePageFixture fixture ({"default"});
    auto configuration = fixture.getConfiguration<ComboSessionConfiguration> (comboSlot);
    auto& taskQueue = fixture.getController().getTaskQueue();

    // A fixture that did not skip reads is still reading its module, so this page is built during
    // that read.
    ASSERT_TRUE ((bool) taskQueue.getModuleState (comboSlot)[ids.Updating]) << "the refresh's read runs";
    ComboModuleComponent builtDuringTheRead (configuration, fixture.getController());
    EXPECT_FALSE (builtDuringTheRead.isEnabled());
    EXPECT_NEAR (builtDuringTheRead.getAlpha(), 0.5f, 0.01f);

    // Ending the read enables the page that was built during it.
    fixture.skipModuleReads();
    EXPECT_TRUE (builtDuringTheRead.isEnabled());
    EXPECT_EQ (builtDuringTheRead.getAlpha(), 1.0f);

    ComboModuleComponent builtAfterTheRead (configuration, fixture.getController());
    EXPECT_TRUE (builtAfterTheRead.isEnabled());
    EXPECT_EQ (builtAfterTheRead.getAlpha(), 1.0f);

    struct Case
    {
        bool slot0, slot1, enabled;
    };
    // Either slot reading disables both pages at half alpha. The final case repeats the first to
    // show the pages come back.
    for (const auto& c : {Case{false, false, true}, Case{false, true, false}, Case{true, false, false}, Case{true, true, false}, Case{false, false, true}})
    {
        taskQueue.getModuleState (0).setProperty (ids.Updating, c.slot0, nullptr);
        taskQueue.getModuleState (1).setProperty (ids.Updating, c.slot1, nullptr);

        for (auto* page : {&builtDuringTheRead, &builtAfterTheRead})
        {
            EXPECT_EQ (page->isEnabled(), c.enabled) << c.slot0 << c.slot1;
            EXPECT_NEAR (page->getAlpha(), c.enabled ? 1.0f : 0.5f, 0.01f);
        }
    }
}

TEST (ComboModulePage, ControlsShowTheSubtree)
{
    ComboPage fixture;
    auto tree = fixture.configuration->getTree();
    auto& dc = fixture.page->getDCPowerPanel();
    auto& aux = fixture.page->getAuxPanel();

    tree.setProperty (ids.DC5V_POWER_ENABLED, true, nullptr);
    tree.setProperty (ids.VARIABLE_DC_POWER_ENABLED, true, nullptr);
    tree.setProperty (ids.TARGET_MILLIVOLTS, 3300, nullptr);
    tree.setProperty (ids.DC_CURRENT_RANGE, 1, nullptr);
    // 0.001 A in the 1250 µA range shows as 1000 on a slider whose suffix has changed to µA.
    tree.setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, 0.001, nullptr);
    tree.setProperty (ids.AUX_OUTPUT, 0x3C, nullptr);

    EXPECT_TRUE (dc.dc5VToggle.getToggleState());
    EXPECT_TRUE (dc.variableDCToggle.getToggleState());
    EXPECT_EQ (dc.targetVoltageSlider.getValue(), 3300.0);
    EXPECT_EQ (dc.currentRangeBox.getText(), juce::String::fromUTF8 ("1250 \xce\xbc"
                                                                     "A"));
    EXPECT_EQ (dc.thresholdSlider.getTextValueSuffix(), juce::String::fromUTF8 (" \xce\xbc"
                                                                                "A"));
    EXPECT_DOUBLE_EQ (dc.thresholdSlider.getValue(), 1000.0);
    EXPECT_EQ (aux.getOutHexEditor().getText(), "3C");
    // With these settings the page polls every 500 ms, not every 100 ms.
    EXPECT_EQ (fixture.page->getPollIntervalMs(), 500);

    // A threshold that is not a number (a session file can hold one) shows as 0, not "nan".
    tree.setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, std::numeric_limits<double>::quiet_NaN(), nullptr);
    // A NaN threshold shows as 0, and the request check below confirms that showing the subtree
    // sends no writes.
    EXPECT_EQ (dc.thresholdSlider.getValue(), 0.0);
    EXPECT_EQ (fixture.moduleRegisterRequests (comboSlot), std::vector<std::string>{}) << "showing the subtree writes nothing";
}
