/*
    Wall time of each firmware path on the emulated units, beside the time the
    emulator itself gives the procedure, and the requests of the module writers
    beside the least each needs.

    The unit paths (download from a file, download of the built-in image, revert) run
    the driver's procedure and then wait for the unit to be listed again; the unit list
    rescans 1000 ms after a unit arrives, and the wait looks every 250 ms, so about
    1.1 s over the emulator's phases is the expected overhead. The TDM write of the
    built-in image needs 6 sectors of 64 pages and a base address each, and a reset:
    391 requests. The ARM write paces itself (20 ms per 32-byte block, twice, plus the
    module's resets and 3 s restart).

    The dialogs are windows: run it with a display, or as
    xvfb-run -a build/release/bin/firmware_bench
*/
#include "driver/EmulatorControl.h"
#include "panel/firmware/ARMFirmwareWriterTask.h"
#include "panel/firmware/DownloadThread.h"
#include "panel/firmware/RevertThread.h"
#include "panel/firmware/TFirmwareWriterTask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace velto::test
{
void installTolerantXErrorHandler();
}

namespace
{
using velto::emu::Emulator;

/** The emulating driver library beside this program. */
Thesycon::Ptr loadDriver()
{
    auto roots = Thesycon::SearchRoots::getDefault();
    roots.ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    roots.programFiles = juce::File();
    return new Thesycon (roots);
}

/** Starts a task, runs the message loop until its completion has run; the wall time in ms. */
double runTask (const std::function<FirmwareTask::Ptr (FirmwareTask::Completion)>& make, juce::String& result)
{
    bool done = false;
    const auto task = make ([&] (const juce::String& text)
                            {
                                result = text;
                                done = true; });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    task->start();

    while (!done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    return juce::Time::getMillisecondCounterHiRes() - start;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void printRow (const char* path, double wallMs, double emulatorMs, const juce::String& result)
{
    std::printf ("%-34s %9.0f ms %12.0f ms %9.0f ms  %s\n", path, wallMs, emulatorMs, wallMs - emulatorMs, result.isEmpty() ? "ok" : result.toRawUTF8());
}

void benchUnitPaths (int runs)
{
    velto::emu::ScopedEmulatorFolder folder ({"default"});
    const velto::emu::DfuTiming timing{100, 400, 100};
    folder.emulator().setDfuTiming (timing);
    const double phaseMs = timing.prepareMs + timing.writeMs + timing.rebootMs;

    QVMXUInterfaces units (loadDriver());
    const auto imagePath = folder.getPath() + "/qvm_5039.bin";
    {
        const auto image = Emulator::buildFirmwareImage (0x5039, 65536);
        std::ofstream (imagePath, std::ios::binary).write (reinterpret_cast<const char*> (image.data()), std::streamsize (image.size()));
    }

    std::printf ("%-34s %12s %15s %12s\n", "unit path (median of runs)", "wall", "emulator DFU", "overhead");

    struct Path
    {
        const char* name;
        std::function<FirmwareTask*(QVMXUInterfaceWindows::Ptr, FirmwareTask::Completion)> make;
    };

    const Path paths[] = {
        {"download from a 64 KiB file", [&] (auto unit, auto done)
         { return new FileDownloadThread (units, unit, imagePath, done); }},
        {"download of the built-in image", [&] (auto unit, auto done)
         { return new MemoryDownloadThread (units, unit, getQVMInterfaceImage().data, getQVMInterfaceImage().size, done); }},
        {"revert to the factory image", [&] (auto unit, auto done)
         { return new RevertThread (units, unit, done); }},
    };

    for (const auto& path : paths)
    {
        std::vector<double> times;
        juce::String result;

        for (int run = 0; run < runs; ++run)
        {
            // Each run starts with the unit listed.
            while (units.getNumUnits() == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            const auto unit = units.getSelectedUnit();
            times.push_back (runTask ([&] (auto done)
                                      { return FirmwareTask::Ptr (path.make (unit, done)); },
                                      result));
        }

        printRow (path.name, median (times), phaseMs, result);
    }
}

/** The requests the emulator logged for a unit since the log was cleared. */
size_t requestsOf (Emulator& emulator, uint32_t unitId)
{
    const auto log = emulator.requestLog();
    return size_t (std::count_if (log.begin(), log.end(), [unitId] (const auto& r)
                                  { return r.unitId == unitId; }));
}

void benchModuleWriters()
{
    velto::emu::ScopedEmulatorFolder folder ({"tdm", "default"});
    auto& emulator = folder.emulator();
    QVMXUInterfaces units (loadDriver());
    juce::String result;

    std::printf ("\n%-34s %12s %12s %12s\n", "module path", "wall", "requests", "minimum");

    emulator.clearRequestLog();
    const auto tdmMs = runTask ([&] (auto done)
                                { return FirmwareTask::Ptr (new TFirmwareWriterTask (units.getUnit (0), 0, getTDMModuleImage(), done)); },
                                result);
    const auto tdmSectors = (size_t (getTDMModuleImage().size) + 8 + 4095) / 4096;
    std::printf ("%-34s %9.0f ms %12zu %12zu  %s\n", "TDM write of the built-in image", tdmMs, requestsOf (emulator, 1), tdmSectors * 65 + 1, result.isEmpty() ? "ok" : result.toRawUTF8());

    const std::vector<juce::uint8> image (4096, 0x5a);
    const FirmwareTimings timings;
    const auto blocks = (image.size() + 31) / 32;
    const double pacedMs = 2.0 * timings.moduleResetPauseMs + 2.0 * double (blocks) * timings.flashBlockPauseMs + timings.moduleRebootMs;

    emulator.clearRequestLog();
    const auto armMs = runTask ([&] (auto done)
                                { return FirmwareTask::Ptr (new ARMFirmwareWriterTask (units.getUnit (1), 1, FirmwareImage{image.data(), image.size(), 0}, done)); },
                                result);
    std::printf ("%-34s %9.0f ms %12zu %12zu  %s (its own pauses: %.0f ms)\n", "ARM write of 4 KiB", armMs, requestsOf (emulator, 2), 3 + 4 * blocks, result.isEmpty() ? "ok" : result.toRawUTF8(), pacedMs);
}
} // namespace

int main (int argc, char** argv)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fputs ("firmware_bench shows the task dialogs and needs a display: run it as\n"
                    "  xvfb-run -a build/release/bin/firmware_bench\n",
                    stderr);
        return 1;
    }

    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;
    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;

    // The unit list's own log lines would drown the figures.
    struct Silent : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;

    juce::Logger::setCurrentLogger (&silent);
    benchUnitPaths (runs);
    benchModuleWriters();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
