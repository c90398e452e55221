// The firmware prompts on a whole Controller over emulated units; the boxes are
// answered in code, as a user's click would.
#include "helpers/ChangeCount.h"
#include "helpers/ControllerTestSupport.h"
#include "helpers/FirmwareTestSupport.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/LogCapture.h"
#include "helpers/PanelIds.h"
#include "helpers/TaskTestSupport.h"
#include "panel/core/TDMSessionConfiguration.h"

#include <gtest/gtest.h>

#include <set>

using velto::test::pumpPending;
using velto::test::pumpUntil;

namespace
{
using velto::test::currentBox;

/** A box's message (its description is the title, ". " and the message). */
juce::String messageOf (juce::AlertWindow& box)
{
    return box.getDescription().fromFirstOccurrenceOf (". ", false, false);
}

/** Runs the message loop until a box is up, or a while has passed; the box's message or "". */
juce::String waitForBox (int limitMilliseconds = 20000)
{
    pumpUntil ([]
               { return currentBox() != nullptr; },
               limitMilliseconds);
    return currentBox() != nullptr ? messageOf (*currentBox()) : juce::String();
}

/** The message of the box up once the work under way has settled (a box waits behind a
    module read, say), or "" when none came.
*/
juce::String boxOnceSettled (velto::test::TestController& controller)
{
    EXPECT_TRUE (controller.waitUntilSettled());
    return currentBox() != nullptr ? messageOf (*currentBox()) : juce::String();
}

/** A window on the desktop with the given name (a task's dialog is named after its title). */
juce::Component* findWindowNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == name && window->isVisible())
            return window;

    return nullptr;
}

/** Clicks a button of the box shown now and waits until that box has gone. */
void answer (const juce::String& button)
{
    ASSERT_TRUE (velto::test::answerShownBox (button)) << "no box to answer with " << button;
}

/** A Controller over emulated units of the given profiles, wired as the program wires
    it, with AutoFirmwareUpdate set. Like the program's, showing the main window runs
    the firmware check when a unit is selected. prepare sets up the emulator before
    the Session's first build.
*/
struct PromptFixture
{
    PromptFixture (const std::vector<std::string>& profiles, bool autoUpdate, const std::function<void (velto::emu::Emulator&)>& prepare = {})
        : controller (profiles, [this, autoUpdate, prepare] (Controller& built)
                      {
                          built.getSettingsTree().setProperty (ids.AutoFirmwareUpdate, autoUpdate, nullptr);
                          built.getSettingsTree().setProperty (ids.ShowMainWindowOnDeviceArrival, true, nullptr);
                          controller.shell.onShowMainWindow = [&built]
                          {
                              if (built.hasUnitWithModules())
                                  built.getFirmware().checkFirmwareVersions();
                          };

                          controller.emulator().setDfuTiming ({100, 300, 100});

                          if (prepare)
                              prepare (controller.emulator()); })
    {
    }

    ~PromptFixture()
    {
        controller->getTaskQueue().cancelAll();
        pumpPending();
        controller.shell.onShowMainWindow = nullptr;
    }

    QVMFirmware& firmware() { return controller->getFirmware(); }
    velto::emu::Emulator& emulator() { return controller.emulator(); }

    velto::test::TestController controller;
};

const juce::String disconnectQuestion ("Please disconnect all outputs from this unit.");
const juce::String tdmQuestion ("The firmware for your QVM-T module is out of date. Update to version 228?");

juce::String unitQuestion (const char* version)
{
    return juce::String ("The firmware for this unit is out of date. Update to version ") + version + "?";
}
} // namespace

//==============================================================================
// Only a locked unit older than the built-in image for its kind is asked.
TEST (FirmwarePrompts, UnitVersionTable)
{
    struct Case
    {
        const char* profile;
        bool autoUpdate;
        juce::String question;
    };

    const Case cases[] = {
        {"default:fw=4837", true, unitQuestion ("4838")},
        {"default:fw=4838", true, {}},
        {"default:fw=2837", true, {}}, // below 0x3000
        {"default:fw=4037", true, {}}, // not locked
        {"default:fw=4837", false, {}},
        {"ztq:fw=6804", true, unitQuestion ("6805")},
        {"ztq:fw=6805", true, {}},
        {"ztq:fw=6004", true, {}},
        {"ztq:fw=2804", true, unitQuestion ("6805")}, // no lower bound for ZTQ units
    };

    for (const auto& c : cases)
    {
        PromptFixture fixture ({c.profile}, c.autoUpdate);
        fixture.firmware().checkFirmwareVersions();

        EXPECT_EQ (boxOnceSettled (fixture.controller), c.question) << c.profile;

        if (currentBox() != nullptr)
        {
            EXPECT_EQ (currentBox()->getNumButtons(), 2);
            answer ("Don't update");
        }
    }
}

// "Update" then "Stop" starts nothing; "Update" then "Continue" downloads the built-in
// image to the unit that was asked about, even when another one is selected by then,
// and the end is reported, the session refreshed, the heartbeat started and the check
// run again (now without a question).
TEST (FirmwarePrompts, UnitUpdateGoesToTheUnitAskedAbout)
{
    PromptFixture fixture ({"default:fw=4837", "default"}, true);
    velto::test::DfuCallWatch watch (*fixture.controller->getUnitList().getThesycon());
    auto& firmware = fixture.firmware();

    firmware.checkFirmwareVersions();
    ASSERT_EQ (waitForBox(), unitQuestion ("4838"));
    velto::test::pumpMessages (100);
    EXPECT_TRUE (velto::test::writeSnapshot (*currentBox(), "firmware/unit-question.png").existsAsFile());
    answer ("Update");
    ASSERT_EQ (waitForBox(), disconnectQuestion);
    answer ("Stop");
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");
    EXPECT_FALSE (fixture.controller->getTaskQueue().hasCurrentTask());
    EXPECT_EQ (watch.get().total(), 0);

    firmware.checkFirmwareVersions();
    ASSERT_EQ (waitForBox(), unitQuestion ("4838"));
    answer ("Update");
    ASSERT_EQ (waitForBox(), disconnectQuestion);

    fixture.controller->getUnitList().selectUnit (1);
    pumpPending();
    fixture.controller->getHeartbeat().stop();
    velto::test::LogCapture log;
    answer ("Continue");

    EXPECT_EQ (waitForBox (30000), "Firmware update complete.");
    ASSERT_NE (currentBox(), nullptr);
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (log.contains ("QVMFirmware::firmwareDone Firmware update complete. result:''"));
    EXPECT_TRUE (fixture.controller->getHeartbeat().isRunning());
    EXPECT_EQ (watch.get().startIndexes, std::vector<juce::uint32>{0});
    EXPECT_EQ (fixture.emulator().getUnit (1).profile.firmwareVersion, 0x4838u);
    EXPECT_EQ (fixture.emulator().getUnit (2).profile.firmwareVersion, 0x5038u);
    answer ("Close");

    // The re-check found the unit up to date.
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");
}

// The end of an operation: its log line, the box with its icon, a refresh of the
// Session, the heartbeat started and the check run again.
TEST (FirmwarePrompts, FirmwareDoneReportsRefreshesAndChecksAgain)
{
    PromptFixture fixture ({"default:fw=4837"}, true);
    velto::test::ChangeCount refreshes (fixture.controller->getSession().getChangeBroadcaster());
    fixture.controller->getHeartbeat().stop();
    velto::test::LogCapture log;

    fixture.firmware().firmwareDone ({}, "TDM firmware update complete.");

    EXPECT_EQ (refreshes.count, 1);
    EXPECT_TRUE (fixture.controller->getHeartbeat().isRunning());
    EXPECT_TRUE (log.getLines().contains ("QVMFirmware::firmwareDone TDM firmware update complete. result:''"));
    ASSERT_EQ (waitForBox(), "TDM firmware update complete.");
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    answer ("Close");
    EXPECT_EQ (waitForBox(), unitQuestion ("4838"));
    answer ("Don't update");
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");

    fixture.firmware().firmwareDone ("Firmware file too small", "Firmware update complete.");
    ASSERT_EQ (waitForBox(), "Firmware file too small");
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    answer ("Close");

    // One question, though both the refresh (which shows the main window) and the end
    // of the operation run the check.
    EXPECT_EQ (waitForBox(), unitQuestion ("4838"));
    answer ("Don't update");
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");
}

// Revert with AutoFirmwareUpdate on: the unit comes back older while the revert still
// runs, and the main window's check then must not put its offer ahead of the revert's
// report; the offer follows once the report is closed.
TEST (FirmwarePrompts, RevertIsReportedBeforeTheUpdateIsOffered)
{
    PromptFixture fixture ({"default:fw=4837:slots=a-"}, true);
    auto& commander = fixture.controller->getCommander();
    commander.setFirmwareJobs (FirmwareJobs::createFor (fixture.firmware()));

    commander.perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::revertFirmware));
    ASSERT_EQ (waitForBox(), "Revert this unit to the factory firmware?");
    answer ("Revert");
    ASSERT_EQ (waitForBox(), disconnectQuestion);
    answer ("Continue");

    EXPECT_EQ (waitForBox (30000), "Firmware reversion complete.");
    EXPECT_GE (fixture.controller.shell.count ("show"), 1); // the unit's return was checked
    answer ("Close");
    EXPECT_EQ (waitForBox(), unitQuestion ("4838"));
    answer ("Don't update");
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");
}

// A question answered after its unit was unplugged and plugged in again goes to that
// unit, found again by the device instance path it had when asked, and not to the other
// unit. With the unit still away the answer starts nothing: it says that the unit has
// gone while another unit is selected (still there, or plugged in under another path),
// and "No unit selected" when there is none. The TDM module's question, which the
// replug's rebuild asks once more, is declined once; after the report nothing is asked
// again but the offer for an out-of-date unit still selected.
TEST (FirmwarePrompts, AnswerAfterAReplugReachesTheUnitWithTheSamePath)
{
    /** What happens after the unit asked about was unplugged. */
    enum class Meanwhile
    {
        unitReturns,
        anotherArrives,
        nothing
    };

    struct Case
    {
        const char* name;
        std::vector<std::string> profiles;
        bool autoUpdate;
        std::function<void (PromptFixture&)> ask; ///< none: the question comes by itself
        juce::String question;
        Meanwhile meanwhile;
        juce::StringArray answers;
        bool askedAgain; ///< the replug's rebuild asks once more before the report
        juce::String report;
        juce::String askedAfterReport;
        std::function<void (velto::emu::Emulator&)> check;
    };

    // Without the combination module, whose register read holds the queue after every rebuild.
    const std::vector<std::string> twoAnalogUnits{"default:fw=4837:slots=a-", "default:fw=4837:slots=a-"};
    const auto downloadedToUnitOne = [] (velto::emu::Emulator& emu)
    {
        EXPECT_EQ (emu.getUnit (1).profile.firmwareVersion, 0x4838u);
        EXPECT_EQ (emu.getUnit (2).profile.firmwareVersion, 0x4837u);
    };

    const auto nothingWritten = [] (velto::emu::Emulator& emu)
    {
        for (const auto& r : emu.requestLog())
            EXPECT_FALSE (r.isSet) << "unit " << r.unitId << " entity " << (int) r.entity;
    };

    const juce::String unitGone ("The unit this question was about is no longer connected.");
    const auto checkVersions = [] (PromptFixture& f)
    { f.firmware().checkFirmwareVersions(); };

    const Case cases[] = {
        {"update", twoAnalogUnits, true, checkVersions, unitQuestion ("4838"), Meanwhile::unitReturns, {"Update", "Continue"}, false, "Firmware update complete.", {}, downloadedToUnitOne},
        {"disconnect", twoAnalogUnits, false, [] (PromptFixture& f)
         { f.firmware().askToDisconnectOutputs (f.controller->getSelectedUnit(), getQVMInterfaceImage()); },
         disconnectQuestion,
         Meanwhile::unitReturns,
         {"Continue"},
         false,
         "Firmware update complete.",
         {},
         downloadedToUnitOne},
        // The unit selected now is offered its own update after the report.
        {"unit away, the other selected", twoAnalogUnits, true, checkVersions, unitQuestion ("4838"), Meanwhile::nothing, {"Update", "Continue"}, false, unitGone, unitQuestion ("4838"), nothingWritten},
        {"unit away, another plugged in", {"default:fw=4837:slots=a-"}, true, checkVersions, unitQuestion ("4838"), Meanwhile::anotherArrives, {"Update", "Continue"}, false, unitGone, unitQuestion ("4838"), nothingWritten},
        {"unit away, none left", {"default:fw=4837:slots=a-"}, true, checkVersions, unitQuestion ("4838"), Meanwhile::nothing, {"Update", "Continue"}, false, "No unit selected", {}, nothingWritten},
        {"TDM module, unit away", {"tdm", "tdm"}, true, {}, tdmQuestion, Meanwhile::nothing, {"Update"}, false, unitGone, tdmQuestion, nothingWritten},
        {"TDM module", {"tdm", "tdm"}, true, {}, tdmQuestion, Meanwhile::unitReturns, {"Update"}, true, "TDM firmware update complete.", {}, [] (velto::emu::Emulator& emu)
         {
             // The module's flash is written through the unit's extension unit: every such
             // request since the replug went to unit 1.
             std::set<uint32_t> units;
             for (const auto& r : emu.requestLog())
                 if (r.isSet)
                     units.insert (r.unitId);
             EXPECT_EQ (units, std::set<uint32_t>{1});
             EXPECT_EQ (emu.getModuleRegister (1, 0, 0), 0x0228);
             EXPECT_EQ (emu.getModuleRegister (2, 0, 0), 0x0227);
         }},
    };

    for (const auto& c : cases)
    {
        PromptFixture fixture (c.profiles, c.autoUpdate, [] (velto::emu::Emulator& emu)
                               {
                                   for (const auto& unit : emu.listUnits())
                                       emu.setModuleRegister (unit.instanceId, 0, 0, 0x0227); });
        auto& units = fixture.controller->getUnitList();

        if (c.ask)
            c.ask (fixture);

        ASSERT_EQ (waitForBox(), c.question) << c.name;

        const auto listed = (int) c.profiles.size();
        fixture.emulator().unplug (1);
        ASSERT_TRUE (pumpUntil ([&]
                                { return units.getNumUnits() == listed - 1; }))
            << c.name;

        if (c.meanwhile != Meanwhile::nothing)
        {
            if (c.meanwhile == Meanwhile::unitReturns)
                fixture.emulator().replug (1);
            else
                fixture.emulator().plug (velto::emu::profile (c.profiles[0]));

            ASSERT_TRUE (pumpUntil ([&]
                                    { return units.getNumUnits() == listed; }))
                << c.name;
        }

        pumpPending();
        fixture.emulator().clearRequestLog();

        for (const auto& button : c.answers)
        {
            ASSERT_EQ (waitForBox(), button == c.answers[0] ? c.question : disconnectQuestion) << c.name;
            answer (button);
        }

        if (c.askedAgain)
        {
            ASSERT_EQ (waitForBox (30000), c.question) << c.name;
            answer ("Don't update");
        }

        ASSERT_EQ (waitForBox (30000), c.report) << c.name;
        answer ("Close");
        EXPECT_EQ (boxOnceSettled (fixture.controller), c.askedAfterReport) << c.name;

        if (c.askedAfterReport.isNotEmpty() && currentBox() != nullptr)
        {
            answer ("Don't update");
            EXPECT_EQ (boxOnceSettled (fixture.controller), "") << c.name;
        }

        c.check (fixture.emulator());
    }
}

// After a failed download the check runs again; once the unit is listed again (the
// main window's check) the question comes back while the unit is still out of date.
TEST (FirmwarePrompts, FailedUpdateIsReportedAndAskedAgain)
{
    PromptFixture fixture ({"default:fw=4837"}, true, [] (velto::emu::Emulator& emu)
                           { emu.setDfuFault (velto::emu::DfuFault::fail); });

    fixture.firmware().checkFirmwareVersions();
    ASSERT_EQ (waitForBox(), unitQuestion ("4838"));
    answer ("Update");
    ASSERT_EQ (waitForBox(), disconnectQuestion);
    answer ("Continue");

    EXPECT_EQ (waitForBox (30000), "Firmware download error: Firmware download failed\n\nPlease power cycle the QVM.");
    ASSERT_NE (currentBox(), nullptr);
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    answer ("Close");
    EXPECT_EQ (waitForBox(), unitQuestion ("4838"));
}

//==============================================================================
// The TDM question comes at the end of the build's read, for a version below 0x0228 or
// unknown; without AutoFirmwareUpdate it never comes.
TEST (FirmwarePrompts, TDMVersionTable)
{
    const std::pair<juce::uint16, bool> cases[] = {{0x0227, true}, {0, true}, {0xFFFF, true}, {0x0228, false}, {0x0300, false}};

    for (const auto& [version, asks] : cases)
    {
        PromptFixture fixture ({"tdm"}, true, [v = version] (velto::emu::Emulator& emu)
                               { emu.setModuleRegister (1, 0, 0, v); });
        EXPECT_EQ (boxOnceSettled (fixture.controller), asks ? tdmQuestion : juce::String()) << version;

        if (currentBox() != nullptr)
            answer ("Don't update");
    }

    PromptFixture off ({"tdm"}, false, [] (velto::emu::Emulator& emu)
                       { emu.setModuleRegister (1, 0, 0, 0x0227); });
    EXPECT_EQ (boxOnceSettled (off.controller), "");
}

// "Update" writes the built-in image to the unit the question was about, even when another
// is selected by then; the module then reports the image's version.
TEST (FirmwarePrompts, TDMUpdateGoesToTheUnitAskedAbout)
{
    PromptFixture fixture ({"tdm", "default"}, true, [] (velto::emu::Emulator& emu)
                           { emu.setModuleRegister (1, 0, 0, 0x0227); });
    ASSERT_EQ (waitForBox(), tdmQuestion);

    fixture.controller->getUnitList().selectUnit (1);
    pumpPending();
    answer ("Update");

    EXPECT_EQ (waitForBox (30000), "TDM firmware update complete.");
    velto::test::pumpMessages (100);
    EXPECT_TRUE (velto::test::writeSnapshot (*currentBox(), "firmware/tdm-done.png").existsAsFile());
    EXPECT_EQ (fixture.emulator().getModuleRegister (1, 0, 0), 0x0228);
    EXPECT_EQ (fixture.emulator().readUnitFlash (2, 0x30000, 8), std::vector<uint8_t> (8, 0xFF));
    answer ("Close");
}

// A notification before the build's read has ended (a session applied meanwhile) asks
// nothing: the version is not known yet. Here the module is up to date, so no question
// may ever come.
TEST (FirmwarePrompts, TDMQuestionWaitsForTheEndOfTheRead)
{
    PromptFixture fixture ({"tdm"}, true, [] (velto::emu::Emulator& emu)
                           { emu.setModuleRegister (1, 0, 0, 0x0300); });
    pumpUntil ([&]
               { return !fixture.controller->getTaskQueue().hasCurrentTask(); });

    // A box holds the queue, so the rebuild's read waits behind it.
    fixture.controller->getTaskQueue().showMessageBox ("hold", juce::MessageBoxIconType::InfoIcon);
    ASSERT_EQ (waitForBox(), "hold");
    fixture.controller->getSession().refresh();

    auto tdm = dynamic_cast<TDMSessionConfiguration*> (fixture.controller->getSession().getModuleConfiguration (0).get());
    ASSERT_NE (tdm, nullptr);
    ASSERT_TRUE (tdm->isReadingRegisters());
    tdm->applyTree (tdm->getDefaultTree());

    answer ("Close");
    pumpUntil ([&]
               { return !tdm->isReadingRegisters(); });
    EXPECT_EQ (tdm->getFirmwareVersion(), 0x0300);
    EXPECT_EQ (boxOnceSettled (fixture.controller), "");
}

//==============================================================================
// A quit during a slow download waits for it: the program ends right after the
// download's completion, with the unit at the new version.
TEST (FirmwarePrompts, QuitWaitsForTheDownload)
{
    PromptFixture fixture ({"default:fw=4837"}, false, [] (velto::emu::Emulator& emu)
                           { emu.setDfuTiming ({500, 2500, 500}); });
    velto::test::DfuCallWatch watch (*fixture.controller->getUnitList().getThesycon());
    juce::StringArray order;

    fixture.firmware().getInterfaceDFU().updateFromImage (fixture.controller->getSelectedUnit(), -1, getQVMInterfaceImage(), [&] (const juce::String& result)
                                                          { order.add ("done '" + result + "'"); });
    ASSERT_TRUE (pumpUntil ([&]
                            { return watch.get().states.size() >= 2; }));

    ASSERT_TRUE (pumpUntil ([&]
                            { return watch.get().states.size() >= 2 && findWindowNamed ("Downloading firmware...") != nullptr; }));
    velto::test::pumpMessages (300);
    EXPECT_TRUE (velto::test::writeSnapshot (*findWindowNamed ("Downloading firmware..."), "firmware/download-progress.png").existsAsFile());

    fixture.controller->quit();
    pumpPending();
    EXPECT_FALSE (fixture.controller.shell.count ("quit") > 0);
    EXPECT_TRUE (fixture.controller->getTaskQueue().hasCurrentTask());

    ASSERT_TRUE (pumpUntil ([&]
                            { return fixture.controller.shell.count ("quit") > 0; },
                            40000));
    EXPECT_EQ (order, juce::StringArray ("done ''"));
    EXPECT_EQ (fixture.emulator().getUnit (1).profile.firmwareVersion, 0x4838u);
}
