// The "Options" page, its clock rows and the About dialog on emulated units: sections
// and rows by unit, the texts read from the unit and the driver, the folder row, the
// lock poll and the texts made by pure functions.
#include "ShellWindow.h"

#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/ui/AboutDialog.h"
#include "panel/ui/ClockStatusProperties.h"
#include "panel/ui/FolderPropertyComponent.h"
#include "panel/ui/IconSet.h"
#include "panel/ui/MakerLink.h"
#include "panel/ui/SettingsComponent.h"

#include "helpers/RequestLog.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

using velto::test::findRow;
using velto::test::pumpPending;
using velto::test::rowNames;
using velto::test::ShellWindow;
using velto::test::texts;
using velto::test::Texts;

namespace
{

/** The settings page of a unit panel built for the selected unit, 1000 x 600. */
struct SettingsPage
{
    explicit SettingsPage (const std::vector<std::string>& profiles, std::function<void (Controller&)> beforePanel = {})
        : controller (profiles)
    {
        controller->getHeartbeat().stop(); // the tests beat by hand
        if (beforePanel)
            beforePanel (*controller);
        panel = std::make_unique<QVMComponent> (*controller);
        page().setSize (1000, 600);
    }

    SettingsComponent& page() { return panel->getSettingsPage(); }
    juce::StringArray sections() { return page().getPropertyPanel().getSectionNames(); }
    juce::StringArray rows() { return rowNames (page().getPropertyPanel()); }

    velto::test::TestController controller;
    std::unique_ptr<QVMComponent> panel;
};

juce::StringArray choicesOf (juce::PropertyComponent* row)
{
    auto* choice = dynamic_cast<juce::ChoicePropertyComponent*> (row);
    return choice != nullptr ? choice->getChoices() : juce::StringArray ("no choice row");
}

/** The clock rows createClockStatusProperties() makes for the selected unit now. */
juce::StringArray clockRows (Controller& controller)
{
    juce::Array<juce::PropertyComponent*> rows;
    createClockStatusProperties (controller, juce::Value(), rows);
    juce::StringArray names;

    for (auto* row : rows)
        names.add (row->getName());

    for (auto* row : rows)
        delete row;

    return names;
}
} // namespace

//==============================================================================
// A QVM unit: "Settings", "Clock", "Driver", the QVM arrival text; the unit's firmware
// and the emulated driver's version; the ASIO sizes in the driver's order.
TEST (SettingsPage, QVMUnit)
{
    SettingsPage settings ({"default"}, [] (Controller&) {});
    EXPECT_TRUE (settings.page().isVisible());
    EXPECT_EQ (texts (settings.sections()), Texts ({"Settings", "Clock", "Driver"}));
    EXPECT_EQ (texts (settings.rows()), Texts ({"Serial number", "Firmware", "Auto-update firmware", "Logging", "Log directory", "Show window when QVM connects", "Show system tray icon", "Hardware accelerated rendering", "Source", "Sample rate", "Version", "ASIO name", "Preferred ASIO buffer size", "ASIO safe mode", "Windows system audio (WASAPI)"}));

    EXPECT_EQ (settings.page().getFirmwareText().toString(), "Version 5038");
    EXPECT_EQ (settings.page().getSerialNumberText().toString(), "Invalid or not set!"); // the unit's own number, not a ZTQ one
    const auto driverVersion = settings.controller->getUnitList().getDriverVersion();
    ASSERT_TRUE (driverVersion.isNotEmpty());
    EXPECT_EQ (settings.page().getDriverVersionText().toString(), driverVersion.upToLastOccurrenceOf (".", false, false));
    EXPECT_EQ (texts (choicesOf (findRow (settings.page(), "Preferred ASIO buffer size"))), Texts ({"128 samples", "256 samples", "512 samples", "1024 samples", "2048 samples"}));

    auto asio = settings.controller.emulator().getAsioSettings();
    asio.bufferSizes = {512, 128, 64, 256};
    settings.controller.emulator().setAsioSettings (asio);
    settings.page().rebuildProperties();
    EXPECT_EQ (texts (choicesOf (findRow (settings.page(), "Preferred ASIO buffer size"))), Texts ({"512 samples", "128 samples", "256 samples"}));
}

// A ZTQ unit in S/PDIF mode: no "Word Clock Termination" until "Word Clock" is chosen,
// and then only after the posted rebuild.
TEST (SettingsPage, ZTQDigitalMode)
{
    SettingsPage settings ({"ztq"});
    auto& page = settings.page();
    EXPECT_EQ (texts (settings.sections()), Texts ({"Settings", "Clock", "Device", "Driver"}));
    EXPECT_TRUE (settings.rows().contains ("Show window when ZTQ connects"));
    EXPECT_EQ (texts (choicesOf (findRow (page, "Source"))), Texts ({"Internal"}));

    const auto deviceRows = [&page]
    {
        auto names = rowNames (page.getPropertyPanel());
        names.removeRange (0, names.indexOf ("Digital Mode"));
        names.removeRange (names.indexOf ("Version"), names.size());
        return names;
    };
    EXPECT_EQ (texts (deviceRows()), Texts ({"Digital Mode", "Impedance Measurement"}));

    auto* mode = dynamic_cast<juce::ChoicePropertyComponent*> (findRow (page, "Digital Mode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (texts (mode->getChoices()), Texts ({"S/PDIF", "Word Clock"}));
    velto::test::findAll<juce::ComboBox> (*mode).getFirst()->setSelectedItemIndex (1); // as a user's choice
    EXPECT_EQ (texts (deviceRows()), Texts ({"Digital Mode", "Impedance Measurement"}));

    pumpPending();
    EXPECT_EQ (texts (deviceRows()), Texts ({"Digital Mode", "Word Clock Termination", "Impedance Measurement"}));
    EXPECT_EQ (texts (choicesOf (findRow (page, "Source"))), Texts ({"Internal", "Word Clock"}));
}

// The serial number row: the unit's number in range, else "Invalid or not set!"; a
// failed read keeps the text.
TEST (SettingsPage, SerialNumber)
{
    struct Case
    {
        juce::uint32 serial;
        juce::String text;
    };

    for (const auto& test : {Case{24999999, "Invalid or not set!"}, Case{25000000, "ZTQ 25000000"}, Case{35539999, "ZTQ 35539999"}, Case{35540000, "Invalid or not set!"}})
        EXPECT_EQ (SettingsComponent::formatSerialNumber (test.serial), test.text) << test.serial;

    SettingsPage settings ({"ztq:serial=35539999"});
    EXPECT_EQ (settings.page().getSerialNumberText().toString(), "ZTQ 35539999");

    velto::emu::ControlFault fault;
    fault.entity = 176;
    fault.selector = 128;
    settings.controller.emulator().injectFault (fault);
    settings.controller.emulator().setControlValue (1, 176, 128, 0, {0, 0, 0, 0});
    settings.page().refreshFromUnit();
    EXPECT_EQ (settings.page().getSerialNumberText().toString(), "ZTQ 35539999");
}

// "N/A" unless the rate is not 0 and the digital mode is 1.
TEST (SettingsPage, WordClockText)
{
    EXPECT_EQ (SettingsComponent::formatWordClockRate (0, 1), "N/A");
    EXPECT_EQ (SettingsComponent::formatWordClockRate (44100, 0), "N/A");
    EXPECT_EQ (SettingsComponent::formatWordClockRate (44100, 1), "44100 Hz");

    SettingsPage settings ({"ztq"});
    QVMXUInterfaceWindows::DeviceStatus status{};
    status.wordClockRate = 96000;
    settings.page().updateWordClockInput (&status);
    EXPECT_EQ (settings.page().getWordClockText().toString(), "N/A"); // S/PDIF mode

    settings.controller->getSession().getDigitalIOModeValue() = 1;
    settings.page().updateWordClockInput (&status);
    EXPECT_EQ (settings.page().getWordClockText().toString(), "96000 Hz");
    settings.page().updateWordClockInput (nullptr);
    EXPECT_EQ (settings.page().getWordClockText().toString(), "N/A");
}

// The panel takes half the page but at least 550 pixels; logo and link only where they
// fit right of it.
TEST (SettingsPage, Layout)
{
    SettingsPage settings ({"default:slots=aa"});
    auto& page = settings.page();

    for (const auto width : {1000, 1300, 2000})
    {
        page.setSize (width, 600);
        EXPECT_EQ (page.getPropertyPanel().getBounds(), juce::Rectangle<int> (10, 10, SettingsComponent::getPanelWidth (width), 580));
        EXPECT_EQ (page.getMakerLink().isVisible(), page.getLogoX() >= page.getPropertyPanel().getRight()) << width;
    }

    EXPECT_EQ (SettingsComponent::getPanelWidth (1000), 550);
    EXPECT_EQ (SettingsComponent::getPanelWidth (1300), 650);
    page.setSize (600, 600);
    EXPECT_FALSE (page.getMakerLink().isVisible());
    page.setSize (2000, 600);
    EXPECT_TRUE (page.getMakerLink().isVisible());
    EXPECT_EQ (page.getMakerLink().getY(), 560);
}

// The log folder: a typed folder that does not exist is refused; the chooser's folder is
// stored at once, a cancelled choice changes nothing.
TEST (SettingsPage, LogFolderRow)
{
    SettingsPage settings ({"default:slots=aa"});
    auto* row = findRow<FolderPropertyComponent> (settings.page(), "Log directory");
    ASSERT_NE (row, nullptr);
    auto tree = settings.controller->getSettingsTree();
    velto::test::TempFolder folder;
    const auto stored = tree[ids.DiagnosticLoggingDirectory].toString();

    for (const auto& refused : {juce::String (folder / "missing"), juce::String(), juce::String ("relative/path")})
    {
        row->setText (refused);
        EXPECT_EQ (tree[ids.DiagnosticLoggingDirectory].toString(), stored) << refused;
        EXPECT_EQ (velto::test::findAll<juce::Label> (*row).getFirst()->getText(), stored);
    }

    juce::File answer;
    juce::File askedAt;
    row->setFolderChooser ([&] (const juce::String& title, const juce::File& start, FolderPropertyComponent::OnChosen onChosen)
                           {
                               EXPECT_EQ (title, "Choose a folder...");
                               askedAt = start;
                               onChosen (answer); });

    row->browse(); // cancelled
    EXPECT_EQ (askedAt.getFullPathName(), stored);
    EXPECT_EQ (tree[ids.DiagnosticLoggingDirectory].toString(), stored);

    answer = juce::File (juce::String (folder.getPath()));
    row->getBrowseButton().triggerClick();
    pumpPending();
    EXPECT_EQ (tree[ids.DiagnosticLoggingDirectory].toString(), answer.getFullPathName());
    EXPECT_EQ (velto::test::findAll<juce::Label> (*row).getFirst()->getText(), answer.getFullPathName());
}

//==============================================================================
// The clock rows by firmware (lock status above 0x3808), clock source and digital mode;
// the word clock (id 5) is offered only in digital mode 1.
TEST (ClockRows, ByFirmwareSourceAndMode)
{
    struct Case
    {
        std::string profile;
        int source, mode;
        juce::StringArray rows;
    };

    const juce::StringArray full{"Source", "Clock Status", "Word Clock Input", "Sample rate"}, plain{"Source", "Sample rate"};
    const Case cases[] = {
        {"ztq:fw=3809", 5, 1, full},
        {"ztq:fw=3809", 1, 1, plain},
        {"ztq:fw=3808", 5, 1, plain},
        {"ztq:fw=3809", 5, 0, plain},
        {"default", 2, 0, plain},
        {"fw-below-3000", 1, 0, {}}, // one clock source: no rows at all
    };

    for (const auto& test : cases)
    {
        velto::test::TestController controller ({test.profile});
        auto& session = controller->getSession();
        session.getDigitalIOModeValue() = test.mode;
        session.getClockSourceValue() = test.source;
        EXPECT_EQ (texts (clockRows (*controller)), texts (test.rows)) << test.profile << " source " << test.source << " mode " << test.mode;
    }
}

// The lock poll: nothing before 250 ms since the last poll (every fifth 50 ms beat);
// the unit's own clocks (sources 0 to 2) read "Locked" without a lock read, an external
// clock (3 to 5) reads the lock, and any failed read shows "Unlocked".
TEST (ClockRows, LockPoll)
{
    velto::test::TestController controller ({"ztq"});
    controller->getHeartbeat().stop();
    auto& emulator = controller.emulator();
    LockStatusPropertyComponent row (*controller);
    EXPECT_EQ (row.getStatusText(), "Unlocked");

    emulator.clearRequestLog();
    for (int beat = 1; beat < 5; ++beat)
        EXPECT_FALSE (row.heartbeat (juce::RelativeTime::milliseconds (50 * beat)));
    EXPECT_TRUE (emulator.requestLog().empty());

    struct Case
    {
        int source, lockByte;
        int failingSelector; // 0: none
        juce::String shown;
        size_t lockReads;
    };

    const Case cases[] = {
        {0, 0, 0, "Locked", 0},
        {1, 0, 0, "Locked", 0},
        {2, 0, 0, "Locked", 0},
        {3, 0, 0, "Unlocked", 1},
        {3, 1, 0, "Locked", 1},
        {4, 0, 0, "Unlocked", 1},
        {4, 1, 0, "Locked", 1},
        {5, 1, 0, "Locked", 1},
        {5, 0, 0, "Unlocked", 1},
        {5, 1, 139, "Unlocked", 0},
        {5, 1, 141, "Unlocked", 1},
        {1, 1, 139, "Unlocked", 0},
    };

    for (const auto& test : cases)
    {
        emulator.setControlValue (1, 161, 139, 0, {(uint8_t) test.source});
        emulator.setControlValue (1, 161, 141, 0, {(uint8_t) test.lockByte});
        emulator.clearFaults();

        if (test.failingSelector != 0)
        {
            velto::emu::ControlFault fault;
            fault.entity = 161;
            fault.selector = test.failingSelector;
            emulator.injectFault (fault);
        }

        emulator.clearRequestLog();
        EXPECT_TRUE (row.heartbeat (juce::RelativeTime::milliseconds (250)));
        EXPECT_EQ (row.getStatusText(), test.shown) << test.source << " " << test.failingSelector;
        EXPECT_EQ (velto::test::requestsOf (emulator, 161, 139, false).size(), 1u);
        EXPECT_EQ (velto::test::requestsOf (emulator, 161, 141, false).size(), test.lockReads);
    }

    // Firmware 0x3808 has no lock status: the poll never reads the unit.
    velto::test::TestController old ({"ztq:fw=3808"});
    LockStatusPropertyComponent oldRow (*old);
    old.emulator().clearRequestLog();
    EXPECT_TRUE (oldRow.heartbeat (juce::RelativeTime::milliseconds (250)));
    EXPECT_TRUE (old.emulator().requestLog().empty());
}

// kHz to three significant figures without trailing zeros: the mended cases too.
TEST (ClockRows, SampleRateText)
{
    const std::pair<double, const char*> cases[] = {
        {44100, "44.1 kHz"}, {48000, "48 kHz"}, {96000, "96 kHz"}, {88200, "88.2 kHz"}, {176400, "176 kHz"}, {192000, "192 kHz"}, {22050, "22.1 kHz"}, {8000, "8 kHz"}, {10000, "10 kHz"}, {20000, "20 kHz"}, {100000, "100 kHz"}, {0, "0 kHz"}, {500, "0.5 kHz"}, {-44100, "-44.1 kHz"}, {std::numeric_limits<double>::quiet_NaN(), "0 kHz"}, {std::numeric_limits<double>::infinity(), "0 kHz"}, {1e-320, "0 kHz"}};

    for (const auto& [hertz, text] : cases)
        EXPECT_EQ (formatSampleRate (hertz), text) << hertz;

    juce::Value rate (44100);
    SampleRatePropertyComponent row (rate);
    EXPECT_EQ (row.getText(), "44.1 kHz");
    rate = "not a number";
    EXPECT_EQ (row.getText(), "0 kHz");
}

//==============================================================================
// The build date in the dialog's form; the logo at 70 % in the top right corner, the
// link 10 pixels below it.
TEST (About, DateLogoAndLink)
{
    EXPECT_EQ (AboutDialog::formatBuildDate ("Feb  5 2026"), "5 Feb 2026");
    EXPECT_EQ (AboutDialog::formatBuildDate ("Dec 31 2025"), "31 Dec 2025");
    EXPECT_EQ (AboutDialog::formatBuildDate ("sometime"), "sometime");

    AboutDialog about;
    about.setSize (380, 150);
    const auto logoSize = createLogoDrawable()->getDrawableBounds();
    const auto logo = about.getLogoBounds();
    EXPECT_FLOAT_EQ (logo.getWidth(), logoSize.getWidth() * 0.7f);
    EXPECT_FLOAT_EQ (logo.getHeight(), logoSize.getHeight() * 0.7f);
    EXPECT_FLOAT_EQ (logo.getY(), 20.0f);
    EXPECT_FLOAT_EQ (logo.getRight(), 360.0f);
    EXPECT_EQ (about.getMakerLink().getBounds(), juce::Rectangle<float> (logo.getX(), logo.getBottom() + 10.0f, logo.getWidth(), 20.0f).toNearestInt());
    EXPECT_TRUE (about.getMakerLink().isVisible());
    EXPECT_EQ (about.getMakerLink().getButtonText(), getMakerLinkText());
}
