/*
 * Tests the unit list QVMXUInterfaces, built over the emulated driver, over a FakeDriver binding,
 * or with no driver found at all. The tests cover which units it lists and the driver indexes it
 * records, selection and its change messages, and rebuilding the list on plug and unplug. They
 * also cover teardown while the notification thread is inside a callback, and how missing or
 * failing entry points are logged. The emulator folder is set up with its profiles before the list
 * is built, because the assertions right after construction already expect the units to be listed.
 * LogCapture and ChangeCounter watch the list from outside.
 */
#include "DeviceTestHelpers.h"
#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velto::test;
using velto::emu::ScopedEmulatorFolder;

TEST (UnitList, ListsServedUnitsOnlyAndSelectsTheFirst)
{
    // Three emulated units in this order; the "usb-mode" one is dropped, so the two listed units
    // sit at driver indexes 1 and 2.
    ScopedEmulatorFolder emulator ({"usb-mode", "default", "mic"});
    LogCapture log;
    QVMXUInterfaces units (loadEmulator());

    ASSERT_EQ (units.getNumUnits(), 2); // the unit in USB mode 1 is opened, closed and left out
    EXPECT_EQ (units.getSelectedIndex(), 0);
    EXPECT_EQ (units.getSelectedUnit(), units.getUnit (0));
    EXPECT_EQ (units.getUnit (0)->getModelName(), "QVM-AC");
    EXPECT_EQ (units.getUnit (1)->getModelName(), "QVM-M1");
    EXPECT_TRUE (units.isWatching());

    // The driver still counts the device it left out: its firmware procedures take these indexes.
    EXPECT_EQ (units.getUnit (0)->getDriverIndex(), 1);
    EXPECT_EQ (units.getUnit (1)->getDriverIndex(), 2);

    // Exactly one "Selected QVM" line is logged, and it names the first unit's display name.
    EXPECT_EQ (log.linesStartingWith ("Selected QVM "), juce::StringArray ("Selected QVM " + units.getUnit (0)->getDisplayName()));
    EXPECT_TRUE (log.contains ("QVM firmware version 5038"));
    EXPECT_TRUE (log.contains ("TUSBAudio driver version " + units.getDriverVersion()));
    // The driver version has three dot-separated parts.
    EXPECT_TRUE (units.getDriverVersion().matchesWildcard ("*.*.*", false));
}

// A rescan records the driver's new numbering in the new unit objects.
TEST (UnitList, RescanRecordsTheDriversNewIndexes)
{
    ScopedEmulatorFolder emulator ({"usb-mode", "default"});
    QVMXUInterfaces units (loadEmulator());
    ASSERT_EQ (units.getNumUnits(), 1);
    const auto before = units.getUnit (0);
    EXPECT_EQ (before->getDriverIndex(), 1);

    units.close();
    // Removing the first device leaves the served unit as the driver's device 0, which the rescan
    // must pick up.
    emulator.emulator().unplug (1);
    units.rescan();

    ASSERT_EQ (units.getNumUnits(), 1);
    EXPECT_EQ (units.getUnit (0)->getDriverIndex(), 0);
    // The old object keeps the index it was built with, because a rescan makes new unit objects
    // instead of renumbering the old ones.
    EXPECT_EQ (before->getDriverIndex(), 1);
}

TEST (UnitList, SelectionEdgeCases)
{
    ScopedEmulatorFolder emulator ({"default", "mic"});
    QVMXUInterfaces units (loadEmulator());
    ChangeCounter changes (units);

    // Indexes below zero or at the count give nullptr rather than asserting.
    EXPECT_EQ (units.getUnit (-1), nullptr);
    EXPECT_EQ (units.getUnit (units.getNumUnits()), nullptr);

    LogCapture log;
    // None of these three calls changes the selection, so none may post a change message or log a
    // line.
    units.selectUnit (0); // already selected
    units.selectUnit (2); // past the end
    units.selectUnit (-1);
    // Pumping for 100 ms gives any wrongly posted message time to arrive before the count is
    // checked.
    ChangeCounter::pump (100);
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (log.getLines().isEmpty());

    units.selectUnit (1);
    EXPECT_TRUE (changes.waitFor (1));
    EXPECT_EQ (units.getSelectedIndex(), 1);
    EXPECT_EQ (log.linesStartingWith ("Selected QVM ").size(), 1);

    // clear() empties the list and also resets the selection to -1.
    units.clear();
    EXPECT_EQ (units.getSelectedIndex(), -1);
    EXPECT_EQ (units.getSelectedUnit(), nullptr);
    EXPECT_EQ (units.getNumUnits(), 0);
}

TEST (UnitList, PlugAndUnplugRebuildTheListWithOneChangeMessageEach)
{
    ScopedEmulatorFolder emulator ({"default"});
    QVMXUInterfaces units (loadEmulator());
    ASSERT_TRUE (units.isWatching());
    ChangeCounter changes (units);

    // Arrival: the rescan waits 1000 ms for the unit to settle.
    const auto pluggedAt = juce::Time::getMillisecondCounterHiRes();
    // The returned id is used below to unplug the same unit.
    const auto id = emulator.emulator().plug (velto::emu::profile ("mic"));
    ASSERT_TRUE (changes.waitFor (1));
    // The change message must come no sooner than 1000 ms after the plug.
    EXPECT_GE (changes.lastTime - pluggedAt, 1000.0);
    EXPECT_EQ (units.getNumUnits(), 2);
    EXPECT_EQ (units.getSelectedIndex(), 0);
    // Another 300 ms of pumping proves that the arrival produced a single message and not a second
    // one.
    ChangeCounter::pump (300);
    EXPECT_EQ (changes.count, 1);

    // Removal: rescanned at once.
    changes.count = 0;
    emulator.emulator().unplug (id);
    ASSERT_TRUE (changes.waitFor (1));
    EXPECT_EQ (units.getNumUnits(), 1);

    changes.count = 0;
    // Unit id 1 is the one listed at the start; once it is gone the list is empty and the
    // selection is cleared.
    emulator.emulator().unplug (1);
    ASSERT_TRUE (changes.waitFor (1));
    EXPECT_EQ (units.getNumUnits(), 0);
    EXPECT_EQ (units.getSelectedIndex(), -1);
    EXPECT_EQ (units.getSelectedUnit(), nullptr);
}

TEST (UnitList, StopDuringTheWaitAfterAnArrivalEndsWithoutRescan)
{
    ScopedEmulatorFolder emulator ({"default"});
    // Held on the heap so that it can be destroyed while the arrival wait is still running.
    auto units = std::make_unique<QVMXUInterfaces> (loadEmulator());
    auto held = units->getUnit (0);
    const auto newId = emulator.emulator().plug (velto::emu::profile ("mic"));
    units.reset(); // during the 1000 ms wait

    // No request in the emulator's log may come from the new unit.
    for (const auto& record : emulator.emulator().requestLog())
        EXPECT_NE (record.unitId, newId) << "the new unit was opened by a rescan";

    // A unit held past the list's life keeps its lock and binding and still answers.
    juce::uint8 gain = 0;
    EXPECT_TRUE (held->getInputGain (0, gain).wasOk());
}

TEST (UnitList, WithoutDriverTheListIsEmptyAndNotWatching)
{
    // Empty search roots, so no driver library is found.
    Thesycon::SearchRoots nowhere;
    QVMXUInterfaces units (Thesycon::Ptr (new Thesycon (nowhere)));

    EXPECT_EQ (units.getNumUnits(), 0);
    EXPECT_EQ (units.getSelectedIndex(), -1);
    EXPECT_FALSE (units.isWatching());
    EXPECT_TRUE (units.getDriverVersion().isEmpty());
}

TEST (UnitList, VariantsOfTheLibraryListWhatTheirEntryPointsAllow)
{
    struct Case
    {
        const char* missing;
        int units;
        const char* logLine;
    };

    // Without the status-text entry point the log shows the raw code instead of text; without
    // device-change registration the unit is still listed and selected.
    const Case cases[] = {
        {"TUSBAUDIO_StatusCodeStringW", 0, "Failed to enumerate devices: Code ee000001"},
        {"TUSBAUDIO_EnumerateDevices", 0, "Failed to enumerate devices: "},
        {"TUSBAUDIO_RegisterDeviceNotification", 1, "Selected QVM "},
    };

    ScopedEmulatorFolder emulator ({"default"});

    for (const auto& c : cases)
    {
        // Each variant folder is named after the one entry point that its library lacks.
        const auto folder = getBinFolder().getChildFile ("variants").getChildFile (c.missing);
        ASSERT_TRUE (folder.isDirectory()) << c.missing;

        LogCapture log;
        QVMXUInterfaces units (Thesycon::Ptr (new Thesycon (rootsForOwnFolder (folder))));
        EXPECT_EQ (units.getNumUnits(), c.units) << c.missing;
        EXPECT_EQ (log.linesStartingWith (c.logLine).size(), 1) << c.missing;
    }
}

//==============================================================================
namespace
{
/** Blocks inside its first callback until told to go on (or a generous time-out). */
struct BlockingListener : QVMXUInterface::Listener
{
    // Runs on the notification thread. Nothing here ever signals release, so the callback ends
    // through the 500 ms time-out.
    void sampleRateChanged() override
    {
        entered.signal();
        release.wait (500);
        finished = true;
    }

    void asioBufferSizeChanged() override {}

    juce::WaitableEvent entered, release;
    // Atomic because it is written on the notification thread and read on the test thread.
    std::atomic<bool> finished{false};
};
} // namespace

TEST (UnitList, TeardownDuringNotificationDeliveryNeitherDeadlocksNorCrashes)
{
    auto units = std::make_unique<QVMXUInterfaces> (FakeDriver::makeBinding());
    ASSERT_EQ (units->getNumUnits(), 1);

    BlockingListener listener;
    units->getUnit (0)->addListener (&listener);

    // Notification type 1 reaches listeners as sampleRateChanged.
    FakeDriver::get().postNotifications ({1});
    // Waits until the callback is running before tearing down.
    ASSERT_TRUE (listener.entered.wait (20000));

    units.reset(); // waits for the callback to return, then closes the device
    // Proves that reset() returned only after the blocked callback had finished.
    EXPECT_TRUE (listener.finished);
    EXPECT_EQ (FakeDriver::get().closeCount, 1);
}

TEST (UnitList, DroppingAUnitWhileHoldingTheLockDoesNotDeadlock)
{
    QVMXUInterfaces units (FakeDriver::makeBinding());
    BlockingListener listener;
    units.getUnit (0)->addListener (&listener);

    {
        const juce::ScopedLock scopedLock (units.getLock());
        // The notification thread now wants the lock this thread holds...
        FakeDriver::get().postNotifications ({1});
        // Gives the notification thread time to block on the lock that this thread holds.
        juce::Thread::sleep (50);
        // ...and the unit is destroyed under it: the thread must give way.
        units.clear();
    }

    // The callback never ran: the notification thread gave up its wait instead of delivering.
    EXPECT_FALSE (listener.finished);
    EXPECT_EQ (FakeDriver::get().closeCount, 1);
}

TEST (UnitList, DriverFailuresAreLoggedAndLeaveTheOtherUnitsListed)
{
    struct Case
    {
        const char* entryPoint;
        int units;
        juce::String logLine;
    };

    const auto text = emulatorStatusText (velto::emu::statusInjectedFailure);
    // failCall (name, 1) fails the first call of that entry point. A failed open or USB-mode query
    // drops one of the two units, and a failed registration drops neither.
    const Case cases[] = {
        {"TUSBAUDIO_EnumerateDevices", 0, "Failed to enumerate devices: " + text},
        {"TUSBAUDIO_OpenDeviceByIndex", 1, "Failed to open device 0:" + text},
        {"TUSBAUDIO_GetDeviceUsbMode", 1, "Failed GetDeviceUsbMode for device 0:" + text},
        {"TUSBAUDIO_RegisterDeviceNotification", 2, "Failed to register for device change notification - error:" + text},
        {"TUSBAUDIO_RegisterPnpNotification", 2, "Failed to register for PNP notification - error:" + text},
    };

    for (const auto& c : cases)
    {
        ScopedEmulatorFolder emulator ({"default", "mic"});
        emulator.emulator().failCall (c.entryPoint, 1);

        LogCapture log;
        QVMXUInterfaces units (loadEmulator());
        EXPECT_EQ (units.getNumUnits(), c.units) << c.entryPoint;
        EXPECT_TRUE (log.contains (c.logLine)) << c.entryPoint;
        EXPECT_EQ (units.isWatching(), true) << c.entryPoint; // a failed registration is only logged
    }
}
