// The firmware tasks run on emulated units, started directly (without a queue); the
// DFU entry points are watched by wrapping them in the binding.
#include "helpers/FirmwareTestSupport.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"
#include "panel/firmware/ARMFirmwareWriterTask.h"
#include "panel/firmware/DownloadThread.h"
#include "panel/firmware/RevertThread.h"
#include "panel/firmware/TFirmwareWriterTask.h"

#include <gtest/gtest.h>

#include <fstream>

using velto::emu::DfuFault;
using velto::emu::ScopedEmulatorFolder;
using velto::test::DfuCallWatch;

namespace
{
/** What a task's completion received. */
struct Outcome
{
    // Set to true by the completion made in recordInto; run() keeps pumping the message loop until
    // it sees this flag.
    bool done = false;
    // The string the task handed to its completion: the tests treat "" as success and any other
    // text as the reported failure.
    juce::String result;
};

using OutcomePtr = std::shared_ptr<Outcome>;

// Builds a completion that records into the shared Outcome; the lambda holds its own copy of the
// shared_ptr, so the Outcome stays alive for as long as the task keeps the completion, even if the
// test's local pointer goes first.
FirmwareTask::Completion recordInto (const OutcomePtr& outcome)
{
    return [outcome] (const juce::String& result)
    {
        outcome->done = true;
        outcome->result = result;
    };
}

// Writes the bytes unchanged in binary mode; an empty vector gives an empty file, which the
// refused-image test relies on. Open and write errors are not checked.
void writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), std::streamsize (bytes.size()));
}

// Zeroes the four module-writer pauses so the writer tests don't sleep; every other timing keeps
// its default, and ARMFailuresWipeTheImageStart sets moduleRebootMs back to 600 to measure that
// wait.
FirmwareTimings quickTimings()
{
    FirmwareTimings timings;
    timings.moduleResetPauseMs = 0;
    timings.flashBlockPauseMs = 0;
    timings.flashWipePauseMs = 0;
    timings.moduleRebootMs = 0;
    return timings;
}

/** Emulated units, their list and a watch on the DFU entry points. */
struct FirmwareTaskTest : ::testing::Test
{
    // Members are built in declaration order (emulator, units, watch, folder), so the emulator
    // with these profiles exists before the driver list is loaded, and watch wraps the binding of
    // an already built list; keep that order if members are added.
    explicit FirmwareTaskTest (std::vector<std::string> profiles = {"default"})
        : emulator (profiles),
          units (velto::test::loadEmulatedDriver()),
          watch (*units.getThesycon())
    {
        // Each phase spans several status reads, so every state is seen.
        emu().setDfuTiming ({700, 900, 700});
    }

    // The emulator inside the scoped folder, used to set timings and faults and to read back
    // versions, flash and the request log.
    velto::emu::Emulator& emu() { return emulator.emulator(); }

    /** Starts the task and runs the message loop until its completion has run. */
    juce::String run (FirmwareTask& task, const OutcomePtr& outcome, const std::function<void()>& whileRunning = {})
    {
        // whileRunning is called on every poll before done is checked, so a caller can catch a
        // passing state, such as the unit list being empty mid-download.
        task.start();
        velto::test::pumpUntil ([&]
                                {
                                    if (whileRunning)
                                        whileRunning();
                                    return outcome->done; },
                                60000);
        // If the 60 s limit ran out, this records the failure; the result is still returned, and
        // it is "" when the completion never ran.
        EXPECT_TRUE (outcome->done);
        return outcome->result;
    }

    /** A file with a good image for the emulated units. */
    std::string imageFile (juce::uint32 version, size_t size = 65536)
    {
        // The file name carries the version in decimal, so different versions get different files
        // in the same temporary folder.
        const auto path = folder / ("qvm_" + std::to_string (version) + ".bin");
        // 65536 bytes by default; FileReachesTheUnitWhichComesBack checks that the driver was
        // loaded with exactly this size.
        writeFile (path, velto::emu::Emulator::buildFirmwareImage (version, size));
        return path;
    }

    ScopedEmulatorFolder emulator;
    QVMXUInterfaces units;
    DfuCallWatch watch;
    velto::test::TempFolder folder;
};

// One emulated unit of the "default" profile, from the base constructor's default argument.
struct UnitDownload : FirmwareTaskTest
{
};

struct DownloadBinding : FirmwareTaskTest
{
    // Two devices for the driver, of which only the "locked" one is listed, so list index 0 and
    // driver index 1 name the same unit.
    DownloadBinding() : FirmwareTaskTest ({"usb-mode", "locked"}) {}
};

struct ModuleWriters : FirmwareTaskTest
{
    // Emulator unit 1 ("default") is list index 0, and emulator unit 2 ("tdm") is list index 1,
    // which is why the tests pair units.getUnit (1) with requestsOf (2).
    ModuleWriters() : FirmwareTaskTest ({"default", "tdm"}) {}

    // Formats each logged request for one emulator unit as "SET|GET entity/selector/channel" in
    // log order, so whole request sequences can be compared as string vectors.
    std::vector<std::string> requestsOf (uint32_t unitId)
    {
        std::vector<std::string> described;

        for (const auto& r : emu().requestLog())
            if (r.unitId == unitId)
                described.push_back (std::string (r.isSet ? "SET " : "GET ") + std::to_string (r.entity) + "/" + std::to_string (r.selector) + "/" + std::to_string (r.channel));

        return described;
    }
};
} // namespace

//==============================================================================
// A good download goes through the driver's states, the unit leaves the list and comes
// back, and the task ends holding the unit's new object at the new version.
TEST_F (UnitDownload, FileReachesTheUnitWhichComesBack)
{
    const auto before = units.getSelectedUnit();
    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new FileDownloadThread (units, before, imageFile (0x5039), recordInto (outcome));
    bool listWasEmptied = false;

    // The lambda ORs in each poll, so a list that was empty for only one poll still counts.
    EXPECT_EQ (run (*task, outcome, [&]
                    { listWasEmptied |= units.getNumUnits() == 0; }),
               "");

    const auto calls = watch.get();
    // Each DFU status the watch recorded, in the order the driver reported them.
    EXPECT_EQ (calls.states, (std::vector<juce::uint32>{2, 3, 4, 5}));
    EXPECT_EQ (calls.calls, juce::StringArray ({"load", "start", "end", "unload"}));
    // The download was started at driver index 0, the only device there.
    EXPECT_EQ (calls.startIndexes, std::vector<juce::uint32>{0});
    EXPECT_EQ (calls.loadedSize, 65536u);
    EXPECT_TRUE (listWasEmptied);

    // After the download the task holds the object from the rescan, a new pointer, and the list's
    // first entry is that same object.
    const auto after = task->getUnit();
    ASSERT_NE (after, nullptr);
    EXPECT_NE (after, before);
    EXPECT_EQ (after->getFirmwareVersion(), 0x5039u);
    EXPECT_EQ (units.getUnit (0), after);
    EXPECT_EQ (emu().getUnit (1).profile.firmwareVersion, 0x5039u);
}

// A file refused by its size never touches the unit: no DFU call, the unit stays listed.
TEST_F (UnitDownload, SmallFileMakesNoDriverCall)
{
    const auto unit = units.getSelectedUnit();
    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new FileDownloadThread (units, unit, imageFile (0x5039, 16380), recordInto (outcome));

    // A 16380-byte image is refused before any driver call, so the watch stays at zero and the
    // original object is still listed.
    EXPECT_EQ (run (*task, outcome), "Firmware file too small");
    EXPECT_EQ (watch.get().total(), 0);
    EXPECT_EQ (units.getUnit (0), unit);

    auto second = std::make_shared<Outcome>();
    // /dev/zero is not a loadable image file, so the load fails and the path appears in the
    // message.
    FirmwareTask::Ptr notAFile = new FileDownloadThread (units, unit, "/dev/zero", recordInto (second));
    EXPECT_EQ (run (*notAFile, second), "Unable to load firmware file /dev/zero");
    EXPECT_EQ (watch.get().total(), 0);
    EXPECT_EQ (units.getUnit (0), unit);
}

// Failures after the start end the procedure and unload the image, and skip the reboot wait.
TEST_F (UnitDownload, FailureStallAndCancelEndTheProcedure)
{
    {
        emu().setDfuFault (DfuFault::fail);
        auto outcome = std::make_shared<Outcome>();
        FirmwareTask::Ptr task = new FileDownloadThread (units, units.getSelectedUnit(), imageFile (0x5039), recordInto (outcome));
        EXPECT_EQ (run (*task, outcome), "Firmware download error: Firmware download failed\n\nPlease power cycle the QVM.");
        EXPECT_EQ (watch.get().calls, juce::StringArray ({"load", "start", "end", "unload"}));
        // After the failure the unit keeps the version it had before.
        EXPECT_EQ (emu().getUnit (1).profile.firmwareVersion, 0x5038u);
    }

    // The failed procedure takes the unit off the list; the next case waits until it is listed
    // again so getSelectedUnit returns a live unit.
    ASSERT_TRUE (velto::test::pumpUntil ([&]
                                         { return units.getNumUnits() == 1; }));

    {
        emu().setDfuFault (DfuFault::stall);
        auto outcome = std::make_shared<Outcome>();
        FirmwareTask::Ptr task = new FileDownloadThread (units, units.getSelectedUnit(), imageFile (0x5039), recordInto (outcome));
        auto timings = task->getTimings();
        // A stall never finishes, so this limit alone ends the procedure; the elapsed time below
        // must be at least these 2500 ms.
        timings.procedureLimitMs = 2500;
        task->setTimings (timings);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (run (*task, outcome), "Firmware download timed out");
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 2500.0);
        // The watch is never reset between blocks, so its counts accumulate: here two sequences of
        // load, start, end and unload.
        EXPECT_EQ (watch.get().calls, juce::StringArray ({"load", "start", "end", "unload", "load", "start", "end", "unload"}));
    }

    ASSERT_TRUE (velto::test::pumpUntil ([&]
                                         { return units.getNumUnits() == 1; }));

    {
        emu().setDfuFault (DfuFault::stall);
        auto outcome = std::make_shared<Outcome>();
        FirmwareTask::Ptr task = new FileDownloadThread (units, units.getSelectedUnit(), imageFile (0x5039), recordInto (outcome));
        task->start();
        // The threshold of 7 statuses includes the ones recorded by the two earlier blocks.
        ASSERT_TRUE (velto::test::pumpUntil ([&]
                                             { return watch.get().states.size() >= 7; }));
        task->cancel();
        // cancel() returns only once the thread has stopped; the completion still arrives later
        // through the message loop.
        EXPECT_FALSE (task->isThreadRunning());
        velto::test::pumpUntil ([&]
                                { return outcome->done; });
        EXPECT_EQ (outcome->result, "Firmware download canceled");
        // Three blocks of four calls each; the check below confirms the cancelled run still ended
        // and unloaded after its start.
        EXPECT_EQ (watch.get().calls.size(), 12);
        EXPECT_EQ (watch.get().calls.joinIntoString (" ").fromLastOccurrenceOf ("start ", false, false), "end unload");
    }
}

// The reverted unit comes back at its factory version.
TEST_F (UnitDownload, RevertRestoresTheFactoryVersion)
{
    emu().setFirmwareVersion (1, 0x5120);
    // The rescan makes the list's object report the newly set version before the revert starts.
    units.rescan();
    ASSERT_EQ (units.getSelectedUnit()->getFirmwareVersion(), 0x5120u);

    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new RevertThread (units, units.getSelectedUnit(), recordInto (outcome));
    EXPECT_EQ (run (*task, outcome), "");
    EXPECT_EQ (watch.get().revertStarts, 1);
    // A revert loads no image; the unit comes back at the emulator's factory version 0x5038.
    EXPECT_EQ (watch.get().loads, 0);
    ASSERT_NE (task->getUnit(), nullptr);
    EXPECT_EQ (task->getUnit()->getFirmwareVersion(), 0x5038u);
}

// A failed start puts the unit back in the list at once.
TEST_F (UnitDownload, FailedStartRescansAtOnce)
{
    emu().failCall ("TUSBAUDIO_StartDfuDownload", 1);
    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new MemoryDownloadThread (units, units.getSelectedUnit(), getQVMInterfaceImage().data, getQVMInterfaceImage().size, recordInto (outcome));

    EXPECT_EQ (run (*task, outcome), "Unable to start firmware download");
    // Checked right after the completion, without pumping, so the unit must already be listed
    // again when the start fails.
    EXPECT_EQ (units.getNumUnits(), 1);
    EXPECT_EQ (watch.get().calls, juce::StringArray ({"load", "start"}));

    emu().failCall ("TUSBAUDIO_StartDfuRevertToFactoryImage", 1);
    auto second = std::make_shared<Outcome>();
    FirmwareTask::Ptr revert = new RevertThread (units, units.getSelectedUnit(), recordInto (second));
    EXPECT_EQ (run (*revert, second), "Unable to start firmware reversion");
    EXPECT_EQ (units.getNumUnits(), 1);
}

// A task stays bound to its own unit: a rescan that made new objects still finds it by
// its path, and a unit that has gone leaves nothing touched.
TEST_F (UnitDownload, UnitGoneOrRelisted)
{
    const auto asked = units.getSelectedUnit();
    // The rescan replaces the unit objects, so asked is now a stale object for a unit that is
    // still connected.
    units.rescan();
    ASSERT_NE (units.getSelectedUnit(), asked);

    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new FileDownloadThread (units, asked, imageFile (0x5041), recordInto (outcome));
    EXPECT_EQ (run (*task, outcome), "");
    EXPECT_EQ (emu().getUnit (1).profile.firmwareVersion, 0x5041u);

    // After close, the unplug and plugging in a "mic" unit, the list holds one unit under a new
    // path, and gone refers to a unit no longer present.
    units.close();
    const auto gone = units.getSelectedUnit();
    emu().unplug (1);
    emu().plug (velto::emu::profile ("mic"));
    units.rescan();
    ASSERT_EQ (units.getNumUnits(), 1);

    const auto callsBefore = watch.get().total();
    const std::function<FirmwareTask*(QVMXUInterfaceWindows::Ptr, FirmwareTask::Completion)> makers[] = {
        [&] (auto unit, auto done)
        { return new FileDownloadThread (units, unit, imageFile (0x5042), done); },
        [&] (auto unit, auto done)
        { return new RevertThread (units, unit, done); },
    };

    for (const auto& make : makers)
    {
        // Each maker is tried with the gone unit and with a null pointer; all four tasks must end
        // with "No unit selected".
        for (const auto& unit : {gone, QVMXUInterfaceWindows::Ptr()})
        {
            auto result = std::make_shared<Outcome>();
            FirmwareTask::Ptr refused = make (unit, recordInto (result));
            EXPECT_EQ (run (*refused, result), "No unit selected") << refused->getTitle();
        }
    }

    // None of the four refused tasks reached the driver, and the newly plugged unit (emulator unit
    // 2) kept its version.
    EXPECT_EQ (watch.get().total(), callsBefore);
    EXPECT_EQ (units.getNumUnits(), 1);
    EXPECT_EQ (emu().getUnit (2).profile.firmwareVersion, 0x5038u);
}

//==============================================================================
// The driver counts the device in USB mode 1 that the list leaves out: the download must
// reach the listed (locked) unit at driver index 1, not index 0.
TEST_F (DownloadBinding, DownloadReachesTheTasksOwnUnitOnly)
{
    ASSERT_EQ (units.getNumUnits(), 1);
    ASSERT_EQ (units.getSelectedIndex(), 0);

    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new MemoryDownloadThread (units, units.getSelectedUnit(), getQVMInterfaceImage().data, getQVMInterfaceImage().size, recordInto (outcome));

    EXPECT_EQ (run (*task, outcome), "");
    // The start went to driver index 1 although the listed unit is at index 0; the device left off
    // the list is unchanged below.
    EXPECT_EQ (watch.get().startIndexes, std::vector<juce::uint32>{1});
    EXPECT_EQ (emu().getUnit (1).profile.firmwareVersion, 0x5038u);
    EXPECT_EQ (emu().getUnit (2).profile.firmwareVersion, 0x4838u);
    EXPECT_EQ (task->getUnit()->getFirmwareVersion(), 0x4838u);
}

//==============================================================================
// The built-in TDM image: six sectors of 64 pages and their base addresses, then a reset
// after which the module loads it and reports its version.
TEST_F (ModuleWriters, TDMImageIsWrittenAndLoaded)
{
    const auto unit = units.getUnit (1);
    ASSERT_EQ (unit->getModelName().substring (0, 5), "QVM-T");
    emu().clearRequestLog();

    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new TFirmwareWriterTask (unit, 0, getTDMModuleImage(), recordInto (outcome));
    EXPECT_EQ (run (*task, outcome), "");

    const auto requests = requestsOf (2);
    // 391 is 6 × 64 page writes, plus one base address for each of the six sectors, plus the final
    // reset.
    ASSERT_EQ (requests.size(), 391u);
    EXPECT_EQ (requests[0], "SET 161/18/0");
    EXPECT_EQ (requests[63], "SET 161/18/63");
    EXPECT_EQ (requests[64], "SET 161/19/0");
    EXPECT_EQ (requests.back(), "SET 164/1/0");

    // 24576 bytes is 384 pages of 64 bytes, read back at 0x30000 and compared with the image the
    // task built.
    const auto flash = emu().readUnitFlash (2, 0x30000, 24576);
    const auto& expected = static_cast<TFirmwareWriterTask&> (*task).getFlashImage();
    EXPECT_EQ (juce::MemoryBlock (flash.data(), flash.size()), expected);
    EXPECT_EQ (emu().getModuleRegister (2, 0, 0), 0x0228);
}

// Empty and oversized TDM images, and a writer without a unit, make no request.
TEST_F (ModuleWriters, RefusedTDMImagesMakeNoRequest)
{
    const auto emptyFile = folder / "tdm_0x229.bin";
    writeFile (emptyFile, {});
    const auto largeFile = folder / "tdm_0x22a.bin";
    writeFile (largeFile, std::vector<uint8_t> (65536, 1));
    const std::vector<uint8_t> largest (65535, 1);
    emu().clearRequestLog();

    // The task's completion is empty in every case, so the result is read back from the task
    // afterwards.
    const std::pair<FirmwareTask::Ptr, const char*> cases[] = {
        {new TFirmwareWriterTask (units.getUnit (1), 0, emptyFile, {}), "Firmware image size is zero"},
        {new TFirmwareWriterTask (units.getUnit (1), 0, largeFile, {}), "Firmware file too large"},
        {new TFirmwareWriterTask (units.getUnit (1), 0, FirmwareImage{largest.data(), 65536, 1}, {}), "Firmware file too large"},
        {new TFirmwareWriterTask (nullptr, 0, getTDMModuleImage(), {}), "No unit selected"},
        {new ARMFirmwareWriterTask (units.getUnit (0), 1, emptyFile, {}), "Firmware image size is zero"},
        {new ARMFirmwareWriterTask (units.getUnit (0), 1, folder / "missing.bin", {}), "Firmware image size is zero"},
        {new ARMFirmwareWriterTask (nullptr, 1, largeFile, {}), "No unit selected"},
        // Past the 24-bit flash addresses above 0x2000 (the bytes are never read).
        {new ARMFirmwareWriterTask (units.getUnit (0), 1, FirmwareImage{largest.data(), ARMFirmwareWriterTask::maxImageBytes + 1, 0}, {}), "Firmware file too large"},
    };

    for (const auto& [task, expected] : cases)
    {
        auto outcome = std::make_shared<Outcome>();
        // The completion is fixed at construction: read the result from the task.
        task->start();
        // First waits for the thread to end, then runs the messages it posted, before the result
        // is read.
        velto::test::pumpUntil ([&]
                                { return !task->isThreadRunning(); });
        velto::test::pumpPending();
        EXPECT_EQ (task->getResult(), expected) << task->getTitle();
    }

    // Not one of the eight cases sent any request to either unit.
    EXPECT_TRUE (emu().requestLog().empty());
}

// 40 bytes go as 32 + 8 at 0x2000 and 0x2020, are read back the same way, and the
// module is reset before and after.
TEST_F (ModuleWriters, ARMImageIsWrittenAndVerified)
{
    std::vector<uint8_t> bytes (40);
    // A distinct value in each byte, so a chunk written at the wrong address or out of order shows
    // up in the flash comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t (i * 7 + 1);

    const auto path = folder / "combo.bin";
    writeFile (path, bytes);
    emu().clearRequestLog();

    auto outcome = std::make_shared<Outcome>();
    FirmwareTask::Ptr task = new ARMFirmwareWriterTask (units.getUnit (0), 1, path, recordInto (outcome));
    task->setTimings (quickTimings());
    // Constructed from a file path, the title is "Update Module"; constructed from an in-memory
    // image in the next test, it is "Update Combo Module".
    EXPECT_EQ (task->getTitle(), "Update Module");
    EXPECT_EQ (run (*task, outcome), "");

    // Two resets first, then an address and a chunk for 32 and then 8 bytes, the same two reads
    // back, and a final reset.
    EXPECT_EQ (requestsOf (1), (std::vector<std::string>{"SET 164/129/0", "SET 164/129/0", "SET 164/4/0", "SET 164/133/32", "SET 164/4/0", "SET 164/133/8", "SET 164/4/0", "GET 164/133/32", "SET 164/4/0", "GET 164/133/8", "SET 164/129/0"}));
    const auto log = emu().requestLog();
    // The second address is 0x2000 + 32 = 0x2020, sent as three bytes with the low byte first:
    // 0x20, 0x20, 0x00.
    EXPECT_EQ (log[4].bytes, (std::vector<uint8_t>{0x20, 0x20, 0x00}));
    EXPECT_EQ (emu().readModuleFlash (1, 1, 0x2000, 40), bytes);
}

// A failed write or a read-back that differs: the failure's text, eight 0xFF bytes over
// the image's start, a reset, and the wait for the module.
TEST_F (ModuleWriters, ARMFailuresWipeTheImageStart)
{
    const std::vector<uint8_t> bytes (40, 0x5A);
    const FirmwareImage image{bytes.data(), bytes.size(), 0};
    const std::vector<std::string> wipeAndReset{"SET 164/4/0", "SET 164/133/8", "SET 164/129/0"};

    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&]
         { emu().injectFault ({0, 164, 133, 32, 2, 1}); },
         "Unable to write module flash memory"},
        {[&]
         { emu().corruptModuleFlashWrites (1); },
         "Write verification error"},
        {[&]
         { emu().injectFault ({0, 164, 133, -1, 1, 1}); },
         "Unable to read module flash memory"},
        {[&]
         { emu().injectFault ({0, 164, 4, -1, 2, 1}); },
         "Unable to set module flash address"},
    };

    for (const auto& [fault, expected] : cases)
    {
        // Faults and the log are cleared for each case, so one case's fault does not carry into
        // the next and requestsOf sees only this run.
        emu().clearFaults();
        emu().clearRequestLog();
        fault();

        auto outcome = std::make_shared<Outcome>();
        FirmwareTask::Ptr task = new ARMFirmwareWriterTask (units.getUnit (0), 1, image, recordInto (outcome));
        auto timings = quickTimings();
        // A nonzero reboot wait, so the elapsed-time check below shows the failure path still
        // waits for the module.
        timings.moduleRebootMs = 600;
        task->setTimings (timings);
        EXPECT_EQ (task->getTitle(), "Update Combo Module");

        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (run (*task, outcome), expected);
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 600.0) << expected;

        const auto requests = requestsOf (1);
        // Ensures there are at least three requests before taking the last three through end() -
        // 3.
        ASSERT_GE (requests.size(), 3u);
        EXPECT_EQ (std::vector<std::string> (requests.end() - 3, requests.end()), wipeAndReset) << expected;
        // The eight bytes written in the failure path are 0xFF at the image start, 0x2000.
        EXPECT_EQ (emu().readModuleFlash (1, 1, 0x2000, 8), std::vector<uint8_t> (8, 0xFF)) << expected;
    }
}
