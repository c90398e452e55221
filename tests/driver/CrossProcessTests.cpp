/*
 * Runs the loaded driver library alongside peer processes started from the test program, and
 * checks that control values, plug events, device notifications and the emulator's state folder
 * are shared between them. Each test first sets up a ScopedEmulatorFolder, whose emulator() it
 * inspects next to the driver's own answers. runPeer runs one peer to its end and returns its exit
 * status, 0 meaning success. startPeer and waitPeer split that in two, so that two peers can run
 * at once or one can be killed midway.
 */
#include "ConcurrentWriters.h"
#include "PeerProcess.h"

#include "driver/EmulatorControl.h"
#include "platform/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velto::emu;
using namespace velto::test;

namespace
{
// Ten seconds, long enough for a peer process to start, act and have its event reach this process.
constexpr int eventTimeoutMs = 10000;

// Reads one byte of a control through a get request. A failed status is reported with EXPECT
// rather than ASSERT, so the calling test goes on running.
uint8_t readByte (DriverHandle device, uint32_t entity, uint32_t selector, uint32_t channel)
{
    // Starts at zero, so the caller sees 0 if the request does not fill it.
    uint8_t value = 0;
    EXPECT_EQ (driver().TUSBAUDIO_AudioControlRequestGet (device, entity, 1, selector, channel, &value, 1, nullptr, 1000), 0u);
    return value;
}
} // namespace

TEST (DriverAcrossProcesses, SettingOfOneProcessIsReadByTheNext)
{
    ScopedEmulatorFolder folder;

    // The peer's arguments are channel then value: "set-gain 2 100" must show up as 100 on channel
    // 2.
    ASSERT_EQ (runPeer ({"set-gain", "2", "100"}), 0);
    EXPECT_EQ (readByte (driver().open(), 161, 130, 2), 100);

    // And the other way round: this process writes, a new process's library reads it back.
    ASSERT_EQ (runPeer ({"set-gain", "3", "10"}), 0);
    // Opens a fresh handle so the read goes through enumeration again rather than an earlier
    // handle.
    EXPECT_EQ (readByte (driver().open(), 161, 130, 3), 10);
    // Cross-checks through the emulator's own view of unit 1, not only through the driver.
    EXPECT_EQ (folder.emulator().getControlValue (1, 161, 130, 3), (std::vector<uint8_t>{10}));
}

TEST (DriverAcrossProcesses, ConcurrentWritersOfTwoProcessesKeepEveryWrite)
{
    ScopedEmulatorFolder folder ({"mic"});
    // Six writers in all, each writing 25 rounds.
    constexpr int threadsPerProcess = 3, writers = 2 * threadsPerProcess, rounds = 25;

    // Start offsets 0 and 3, with three threads each, cover writer numbers 0 to 5, the range that
    // index % writers can take below.
    const auto first = startPeer ({"write", "0", std::to_string (threadsPerProcess), std::to_string (writers), std::to_string (rounds)});
    const auto second = startPeer ({"write", "3", std::to_string (threadsPerProcess), std::to_string (writers), std::to_string (rounds)});
    ASSERT_EQ (waitPeer (first), 0);
    ASSERT_EQ (waitPeer (second), 0);

    const auto device = driver().open();

    // Each shared control belongs to writer index % writers and must hold that writer's value from
    // its last round, 24. For example, control 7 belongs to writer 1.
    for (int index = 0; index < sharedControlCount; ++index)
    {
        const auto control = sharedControl (index);
        EXPECT_EQ (readByte (device, control.entity, control.selector, control.channel), writtenValue (index % writers, rounds - 1, index))
            << "control " << index;
    }

    // One logged request per control per round, plus the one read per control made by the loop
    // above. With 10 controls this would be 10 * 25 + 10 = 260, so a lost or doubled write changes
    // the count.
    EXPECT_EQ (folder.emulator().requestLog().size(), size_t (sharedControlCount * rounds + sharedControlCount));
}

TEST (DriverAcrossProcesses, PlugAndPlayEventsReachAnotherProcess)
{
    ScopedEmulatorFolder folder;
    velto::AutoResetEvent arrival, removal;
    // Registers in this process, so the events can only be set by changes that peers make.
    ASSERT_EQ (driver().TUSBAUDIO_RegisterPnpNotification (arrival.getDescriptor(), removal.getDescriptor(), nullptr, 0, 0), 0u);

    ASSERT_EQ (runPeer ({"unplug", "1"}), 0);
    // The removal event must fire before the list is re-read. The count of 0 then shows that unit
    // 1 was the folder's only unit.
    EXPECT_TRUE (removal.wait (eventTimeoutMs));
    ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    EXPECT_EQ (driver().TUSBAUDIO_GetDeviceCount(), 0u);

    // Plugging "ztq" brings the count back to 1.
    ASSERT_EQ (runPeer ({"plug", "ztq"}), 0);
    EXPECT_TRUE (arrival.wait (eventTimeoutMs));
    ASSERT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    EXPECT_EQ (driver().TUSBAUDIO_GetDeviceCount(), 1u);

    EXPECT_EQ (driver().TUSBAUDIO_UnregisterPnpNotification(), 0u);
}

TEST (DriverAcrossProcesses, SampleRateAndAsioChangesOfAnotherProcessSetTheDeviceEvent)
{
    ScopedEmulatorFolder folder;
    auto& d = driver();
    const auto device = d.open();
    velto::AutoResetEvent notified;
    ASSERT_EQ (d.TUSBAUDIO_RegisterDeviceNotification (device, driverNotificationCategories, notified.getDescriptor(), 0), 0u);

    uint32_t type = 0;
    uint8_t data[driverNotificationDataSize] = {};
    // The queue starts empty, so the notification read later can only come from the peer's change.
    EXPECT_EQ (d.TUSBAUDIO_ReadDeviceNotification (device, &type, data, sizeof (data), nullptr), uint32_t (statusNoNotification));

    ASSERT_EQ (runPeer ({"set-rate", "96000"}), 0);
    ASSERT_TRUE (notified.wait (eventTimeoutMs));
    ASSERT_EQ (d.TUSBAUDIO_ReadDeviceNotification (device, &type, data, sizeof (data), nullptr), 0u);
    EXPECT_EQ (type, uint32_t (driverNotifySampleRateChanged));
    // A second read comes back empty, so a single rate change queues exactly one notification.
    EXPECT_EQ (d.TUSBAUDIO_ReadDeviceNotification (device, &type, data, sizeof (data), nullptr), uint32_t (statusNoNotification));

    uint32_t rate = 0;
    ASSERT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (device, &rate), 0u);
    EXPECT_EQ (rate, 96000u);

    // The same event handle carries the ASIO buffer change, read from the same queue.
    ASSERT_EQ (runPeer ({"set-asio", "256"}), 0);
    ASSERT_TRUE (notified.wait (eventTimeoutMs));
    ASSERT_EQ (d.TUSBAUDIO_ReadDeviceNotification (device, &type, data, sizeof (data), nullptr), 0u);
    EXPECT_EQ (type, uint32_t (driverNotifyAsioBufferChanged));
}

TEST (DriverStateFolder, AWriterKilledMidwayLeavesAReadableState)
{
    ScopedEmulatorFolder folder ({"mic"});

    // Sleeps of 20, 35, 50, 65 and 80 ms let the kill land at different points of the writing.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // 100000 rounds, so the writer is still busy when it is killed.
        const auto writer = startPeer ({"write", "0", "2", "2", "100000"});
        ASSERT_GT (writer, 0);
        ::usleep (useconds_t (20000 + attempt * 15000));
        ::kill (writer, SIGKILL);
        // Reaps the killed child. Its status is ignored because a SIGKILL exit is expected.
        waitPeer (writer);

        EXPECT_NO_THROW (folder.emulator().listUnits());
        EXPECT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
        EXPECT_EQ (driver().TUSBAUDIO_GetDeviceCount(), 1u);
    }
}

TEST (DriverStateFolder, CorruptStateFileGivesAClearErrorUntilReset)
{
    ScopedEmulatorFolder folder;
    auto& d = driver();
    // The untouched folder enumerates cleanly before any corruption is written.
    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);

    // Every corruption must fail in both views. The driver returns statusStateCorrupt with a
    // non-empty message, and the emulator throws an EmulatorError whose text contains "corrupt".
    auto expectCorrupt = [&] (const std::string& what)
    {
        const auto status = d.TUSBAUDIO_EnumerateDevices();
        EXPECT_EQ (status, uint32_t (statusStateCorrupt)) << what;
        EXPECT_NE (std::u16string (d.TUSBAUDIO_StatusCodeStringW (status)), u"");

        try
        {
            folder.emulator().listUnits();
            // Reached only if listUnits returned instead of throwing.
            ADD_FAILURE() << "no error for " << what;
        }
        catch (const EmulatorError& e)
        {
            EXPECT_NE (std::string (e.what()).find ("corrupt"), std::string::npos) << e.what();
        }
    };

    // Numbers too big for their fields must not wrap: a download start of 2^63 ms would
    // overflow the elapsed time, a product id of 65712 would read as 176.
    const std::vector<std::string> corruptions{"garbage\n", "velto-emu-state 1\ngeneration 3\n", "velto-emu-state 1\nunit 1 2 x\nend\n", "", "velto-emu-state 1\ndfu 0 1 9223372036854775808 100 0 0 0 0 0 0\nend\n", "velto-emu-state 1\nunit 1 65712 20512 20512 0 1 2 1 2 5 1 1 48000 0 default\nend\n", "velto-emu-state 1\ngeneration 18446744073709551616\nend\n"};

    // The last entry is a generation one past the largest 64-bit value.
    for (const auto& text : corruptions)
    {
        // The temporary stream writes and closes at the end of this statement, before
        // expectCorrupt reads the file.
        std::ofstream (folder.getPath() + "/state.txt", std::ios::trunc) << text;
        expectCorrupt (text);
    }

    // Files no writer makes, which must be refused without blocking or reading them whole.
    const auto statePath = folder.getPath() + "/state.txt";
    // Each maker returns whether it managed to create its file, so a failed setup is reported
    // apart from a failed check.
    const std::vector<std::pair<std::string, std::function<bool()>>> hostileFiles{
        {"link to an endless device", [&]
         { return ::symlink ("/dev/zero", statePath.c_str()) == 0; }},
        {"named pipe", [&]
         { return ::mkfifo (statePath.c_str(), 0600) == 0; }},
        {"sparse file of 1 GiB", [&]
         {
             std::ofstream (statePath) << "velto-emu-state 1\n";
             // Extends the short header file to 1 << 30 bytes, leaving the rest as a hole.
             return ::truncate (statePath.c_str(), off_t (1) << 30) == 0;
         }},
    };

    for (const auto& [what, make] : hostileFiles)
    {
        ::unlink (statePath.c_str());
        ASSERT_TRUE (make()) << what;
        expectCorrupt (what);
    }

    // A reset to the "default" profile is what brings back a working state: one device enumerates
    // again.
    folder.emulator().reset ({"default"});
    EXPECT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    EXPECT_EQ (d.TUSBAUDIO_GetDeviceCount(), 1u);

    // A flash file that is a named pipe must not block the request (and every process behind the lock).
    ASSERT_EQ (::mkfifo ((folder.getPath() + "/flash-1-3.bin").c_str(), 0600), 0);
    const auto device = d.open();
    const uint8_t sectorBase[4] = {0, 0, 1, 0};
    // Both this set on selector 19 and the read that follows must complete with the named pipe
    // sitting in the flash file's place.
    EXPECT_EQ (d.TUSBAUDIO_AudioControlRequestSet (device, 161, 1, 19, 0, sectorBase, 4, nullptr, 1000), 0u);
    EXPECT_EQ (readByte (device, 161, 138, 0), 0x71);
}
