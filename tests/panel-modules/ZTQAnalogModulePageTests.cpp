/*
 * Drives the ZTQ analog module page against the emulator and checks how its four-bit AUX panel
 * shows inputs and writes outputs. ZTQPage builds the session through ModulePageFixture, with the
 * AUX-out control zeroed before connecting, and waits for the session's tasks. It then creates the
 * page from slot 0's configuration and clears the request log, so later checks see only their own
 * requests. Inputs are fed with setAuxIn and taken up on heartbeat; output writes are read back
 * from the log as SET strings.
 */
#include "ModulePageFixture.h"

#include "panel/modules/ZTQAnalogModuleComponent.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{
constexpr int ztqSlot = 0; // the ZTQ unit's analog module
// Control selectors of the AUX output and AUX input on the ZTQ entity. They are used both to set
// emulator values and to filter the request log.
constexpr int auxOutSelector = 112, auxInSelector = 113;

struct ZTQPage : ModulePageFixture
{
    /** The unit's AUX outputs start all off; beforeConnecting may change more before the
        Session reads the unit.
    */
    explicit ZTQPage (std::function<void (Controller&)> beforeConnecting = {})
        : ModulePageFixture ({"ztq"}, [beforeConnecting] (Controller& built)
                             {
                                 // Runs in the pre-connect hook, so the page's first reading of
                                 // AUX out is 0x00. The caller's hook runs after it and can change
                                 // more.
                                 velto::emu::Emulator().setControlValue (1, velto::emu::entityZtq, auxOutSelector, 0, {0x00});
                                 if (beforeConnecting)
                                     beforeConnecting (built); })
    {
        EXPECT_TRUE (waitForTasks());
        configuration = getConfiguration<ZTQAnalogSessionConfiguration> (ztqSlot);
        page = std::make_unique<ZTQAnalogModuleComponent> (configuration, getController());
        page->setSize (1000, 575);
        emulator().clearRequestLog();
    }

    // Resets the page explicitly so it is destroyed before the base ModulePageFixture is torn
    // down.
    ~ZTQPage() { page.reset(); }

    void setAuxIn (juce::uint8 byte) { emulator().setControlValue (1, velto::emu::entityZtq, auxInSelector, 0, {byte}); }
    std::vector<std::string> auxOutWrites() { return requestsOf (velto::emu::entityZtq, auxOutSelector); }

    ZTQAnalogSessionConfiguration::Ptr configuration;
    std::unique_ptr<ZTQAnalogModuleComponent> page;
};
} // namespace

TEST (ZTQAnalogModulePage, InputsShowTheirFourBits)
{
    ZTQPage fixture;
    auto& aux = fixture.page->getAuxPanel();

    struct Case
    {
        juce::uint8 byte;
        const char* hex;
        std::array<bool, 4> switches;
    };
    // 0xF5 has the low nibble 5 (binary 0101): switches 1 and 3 are on, and the label shows 05
    // without the high nibble.
    const Case cases[] = {
        {0x0B, "0B", {true, true, false, true}},
        {0xF5, "05", {true, false, true, false}}, // bits 4-7 are not shown
        {0x00, "00", {false, false, false, false}},
    };

    ASSERT_EQ (aux.getNumBits(), 4);
    for (const auto& c : cases)
    {
        fixture.setAuxIn (c.byte);
        EXPECT_TRUE (fixture.page->heartbeat (after (100)));

        EXPECT_EQ (aux.getInHexLabel().getText(), c.hex);
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ (aux.getInToggle (bit).getToggleState(), c.switches[(size_t) bit]) << c.hex << " switch " << bit + 1;
    }

    // Bit 0 is the leftmost column and the hex fields sit right of bit 3's.
    EXPECT_LT (aux.getOutToggle (0).getX(), aux.getOutToggle (3).getX());
    EXPECT_EQ (aux.getInHexLabel().getBounds(), juce::Rectangle<int> (243, 216, 30, 30));
    EXPECT_EQ (aux.getOutHexEditor().getBounds(), juce::Rectangle<int> (243, 150, 30, 30));
}

TEST (ZTQAnalogModulePage, ReadsTheInputsEvery100Ms)
{
    ZTQPage fixture;

    // A read happens at 100 ms and later but not at 50 or 99. Each read is a single GET and the
    // only request logged.
    for (auto [elapsed, reads] : {std::pair{50, false}, std::pair{99, false}, std::pair{100, true}, std::pair{250, true}})
    {
        fixture.emulator().clearRequestLog();
        EXPECT_EQ (fixture.page->heartbeat (after (elapsed)), reads) << elapsed;
        EXPECT_EQ (fixture.requestsOf (velto::emu::entityZtq, auxInSelector), reads ? std::vector<std::string>{"GET 0"} : std::vector<std::string>{}) << elapsed;
        EXPECT_EQ (fixture.countRequests(), reads ? 1u : 0u) << elapsed;
    }
}

TEST (ZTQAnalogModulePage, OutputsWriteTheWholeMask)
{
    ZTQPage fixture;
    auto& aux = fixture.page->getAuxPanel();
    auto& hex = aux.getOutHexEditor();

    struct Case
    {
        const char* action;
        std::function<void()> act;
        std::vector<std::string> writes;
        const char* shown;
    };
    // Cases run in order and share the unit's state. Each bit is written as its own SET carrying
    // the whole mask so far, even when that bit is unchanged. For hex A5 after 03, only the low
    // nibble 5 counts, and bits 0 to 3 give 03, 01, 05, 05.
    const Case cases[] = {
        {"hex 0: four writes", [&]
         { hex.setText ("0", juce::sendNotificationSync); },
         {"SET 0=0x00", "SET 0=0x00", "SET 0=0x00", "SET 0=0x00"},
         "00"},
        {"hex 3: switches 1 and 2", [&]
         { hex.setText ("3", juce::sendNotificationSync); },
         {"SET 0=0x01", "SET 0=0x03", "SET 0=0x03", "SET 0=0x03"},
         "03"},
        {"hex A5: only bits 0-3 are set", [&]
         { hex.setText ("A5", juce::sendNotificationSync); },
         {"SET 0=0x03", "SET 0=0x01", "SET 0=0x05", "SET 0=0x05"},
         "05"},
        {"switch 4 with all off", [&]
         {
             // The log is cleared after the hex reset, so only the single write from switch 4
             // (0x08) is expected.
             hex.setText ("0", juce::sendNotificationSync);
             fixture.emulator().clearRequestLog();
             aux.getOutToggle (3).setToggleState (true, juce::sendNotificationSync);
         },
         {"SET 0=0x08"},
         "08"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        fixture.emulator().clearRequestLog();
        c.act();
        EXPECT_EQ (fixture.auxOutWrites(), c.writes);
        EXPECT_EQ (hex.getText(), c.shown);
        EXPECT_EQ (fixture.getMessage(), "");

        const auto shownValue = juce::String (c.shown).getHexValue32();
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ (aux.getOutToggle (bit).getToggleState(), ((shownValue >> bit) & 1) != 0) << bit;
    }
}

// With no AUX-in reading yet the inputs read 0, which the page shows at once instead of
// the hex field's first "FF".
TEST (ZTQAnalogModulePage, StartsWithTheInputsAsRead)
{
    // The fault on the AUX-in selector is injected in the pre-connect hook, so the first input
    // read already fails.
    ZTQPage fixture ([] (Controller&)
                     { velto::emu::Emulator().injectFault ({0, velto::emu::entityZtq, auxInSelector, 0, 1, 1000}); });
    auto& aux = fixture.page->getAuxPanel();

    EXPECT_EQ (aux.getInHexLabel().getText(), "00");
    for (int bit = 0; bit < 4; ++bit)
        EXPECT_FALSE (aux.getInToggle (bit).getToggleState()) << bit;

    fixture.emulator().clearFaults();
}

// A failed write is reported through the Session's message value like the combination
// page's; the switch, the hex field and the subtree go back to what the unit holds.
TEST (ZTQAnalogModulePage, FailedWriteIsReported)
{
    ZTQPage fixture;
    fixture.holdBoxes();
    auto& aux = fixture.page->getAuxPanel();
    // Turns every output off first, so the value expected after the failure is 0x00.
    aux.getOutHexEditor().setText ("0", juce::sendNotificationSync);

    fixture.emulator().injectFault ({0, velto::emu::entityZtq, auxOutSelector, 0, 2, 1});
    aux.getOutToggle (2).setToggleState (true, juce::sendNotificationSync);

    EXPECT_TRUE (fixture.getMessage().startsWith ("Error setting ZTQ AUX out")) << fixture.getMessage();
    EXPECT_FALSE (aux.getOutToggle (2).getToggleState());
    // After the failed write, the session subtree, the hex field and the emulator's control value
    // all still read 0x00.
    EXPECT_EQ ((int) fixture.configuration->getTree()[getIdentifierTable().AUX_OUTPUT], 0x00);
    EXPECT_EQ (aux.getOutHexEditor().getText(), "00");
    EXPECT_EQ (fixture.emulator().getControlValue (1, velto::emu::entityZtq, auxOutSelector, 0), std::vector<uint8_t>{0x00});
}
