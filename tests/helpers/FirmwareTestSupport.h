/*
 * Loads the emulating driver library from the executable's folder and watches its six firmware
 * entry points. DfuCallWatch swaps the binding's function pointers for static wrappers. Each
 * wrapper logs the call into one process-wide Record under one mutex, then forwards to the saved
 * originals. The destructor puts the originals back. overrideStatus makes status reads report
 * chosen values until end() runs. All state is static, so the constructor resets it and only one
 * watch may exist at a time.
 */
#pragma once

// Emulated units and a watch on the driver's firmware entry points, for the tests of
// the control panel's firmware update.

#include "device/QVMXUInterfaces.h"
#include "driver/EmulatorControl.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace velto::test
{

/** The emulating driver library beside the test executable, without the program-files search. */
inline Thesycon::Ptr loadEmulatedDriver()
{
    // The folder beside the executable becomes the only root: the program-files root is emptied.
    auto roots = Thesycon::SearchRoots::getDefault();
    roots.ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    roots.programFiles = juce::File();
    return new Thesycon (roots);
}

/**
    Counts and records the calls of the driver's firmware entry points by wrapping them
    in the binding while it exists. One at a time: the counts are process-wide.
*/
class DfuCallWatch
{
public:
    explicit DfuCallWatch (Thesycon& bindingToWatch) : binding (bindingToWatch)
    {
        std::lock_guard<std::mutex> guard (mutex());
        // Counts and any override left over from an earlier watch are cleared, so each watch
        // starts from zero.
        record() = {};
        forcedStatus() = {};
        // Saved before the swap; the destructor restores the binding from this copy, and the
        // wrappers forward to it.
        originals() = {binding.TUSBAUDIO_LoadFirmwareImageFromBuffer, binding.TUSBAUDIO_UnloadFirmwareImage, binding.TUSBAUDIO_StartDfuDownload, binding.TUSBAUDIO_StartDfuRevertToFactoryImage, binding.TUSBAUDIO_GetDfuStatus, binding.TUSBAUDIO_EndDfuProc};
        // From here on, every caller that goes through this binding reaches the wrappers below.
        binding.TUSBAUDIO_LoadFirmwareImageFromBuffer = &load;
        binding.TUSBAUDIO_UnloadFirmwareImage = &unload;
        binding.TUSBAUDIO_StartDfuDownload = &startDownload;
        binding.TUSBAUDIO_StartDfuRevertToFactoryImage = &startRevert;
        binding.TUSBAUDIO_GetDfuStatus = &status;
        binding.TUSBAUDIO_EndDfuProc = &end;
    }

    ~DfuCallWatch()
    {
        std::lock_guard<std::mutex> guard (mutex());
        const auto& o = originals();
        binding.TUSBAUDIO_LoadFirmwareImageFromBuffer = o.load;
        binding.TUSBAUDIO_UnloadFirmwareImage = o.unload;
        binding.TUSBAUDIO_StartDfuDownload = o.startDownload;
        binding.TUSBAUDIO_StartDfuRevertToFactoryImage = o.startRevert;
        binding.TUSBAUDIO_GetDfuStatus = o.status;
        binding.TUSBAUDIO_EndDfuProc = o.end;
    }

    /** What the entry points saw. */
    struct Record
    {
        int loads = 0, unloads = 0, downloadStarts = 0, revertStarts = 0, statusReads = 0, ends = 0;
        std::vector<juce::uint32> startIndexes; ///< the device index of each start
        // For example, reads of 1, 1, 2, 2, 1 are stored as 1, 2, 1.
        std::vector<juce::uint32> states;       ///< each state read, repeats folded
        juce::StringArray calls;                ///< "load", "start", "end" and "unload", in order
        // Size of the most recent load only.
        juce::uint32 loadedSize = 0;

        int total() const { return loads + unloads + downloadStarts + revertStarts + statusReads + ends; }
    };

    // A copy taken under the lock, so the caller gets a consistent snapshot while calls continue
    // on other threads.
    Record get() const
    {
        std::lock_guard<std::mutex> guard (mutex());
        return record();
    }

    /** Makes the next status reads report this (state, bytes done, total, completion) instead of the driver's. */
    static void overrideStatus (juce::uint32 state, juce::uint32 done, juce::uint32 total, DriverStatus completion)
    {
        std::lock_guard<std::mutex> guard (mutex());
        forcedStatus() = {true, state, done, total, completion};
    }

private:
    struct Originals
    {
        TUSBAUDIO_LoadFirmwareImageFromBuffer_Fn load;
        TUSBAUDIO_UnloadFirmwareImage_Fn unload;
        TUSBAUDIO_StartDfuDownload_Fn startDownload;
        TUSBAUDIO_StartDfuRevertToFactoryImage_Fn startRevert;
        TUSBAUDIO_GetDfuStatus_Fn status;
        TUSBAUDIO_EndDfuProc_Fn end;
    };

    struct ForcedStatus
    {
        bool active = false;
        juce::uint32 state = 0, done = 0, total = 0;
        DriverStatus completion = 0;
    };

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    static Record& record()
    {
        static Record r;
        return r;
    }

    static Originals& originals()
    {
        static Originals o{};
        return o;
    }

    static ForcedStatus& forcedStatus()
    {
        static ForcedStatus f;
        return f;
    }

    // Every wrapper follows this order. It records and copies the originals under the lock, then
    // calls the driver without holding the lock. If no original was bound, it returns 0xEE000034.
    static DriverStatus load (const uint8_t* image, uint32_t size, uint32_t flags)
    {
        Originals o;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().loads;
            record().calls.add ("load");
            record().loadedSize = size;
            o = originals();
        }
        return o.load != nullptr ? o.load (image, size, flags) : 0xEE000034;
    }

    static DriverStatus unload()
    {
        Originals o;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().unloads;
            record().calls.add ("unload");
            o = originals();
        }
        return o.unload != nullptr ? o.unload() : 0xEE000034;
    }

    static DriverStatus startDownload (uint32_t index, uint32_t flags, uint32_t reserved)
    {
        Originals o;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().downloadStarts;
            record().calls.add ("start");
            record().startIndexes.push_back (index);
            o = originals();
        }
        return o.startDownload != nullptr ? o.startDownload (index, flags, reserved) : 0xEE000034;
    }

    // A revert is logged as "start" like a download and counted separately in revertStarts.
    static DriverStatus startRevert (uint32_t index, uint32_t flags)
    {
        Originals o;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().revertStarts;
            record().calls.add ("start");
            record().startIndexes.push_back (index);
            o = originals();
        }
        return o.startRevert != nullptr ? o.startRevert (index, flags) : 0xEE000034;
    }

    static DriverStatus status (uint32_t* state, uint32_t* done, uint32_t* total, DriverStatus* completion)
    {
        Originals o;
        ForcedStatus forced;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().statusReads;
            o = originals();
            forced = forcedStatus();
        }

        // The driver is always called first, so any real effect of the read still happens before
        // the override replaces its outputs.
        auto result = o.status != nullptr ? o.status (state, done, total, completion) : 0xEE000034;

        if (forced.active)
        {
            *state = forced.state;
            *done = forced.done;
            *total = forced.total;
            *completion = forced.completion;
            // A forced status reports success even when the driver's read failed.
            result = 0;
        }

        std::lock_guard<std::mutex> guard (mutex());
        auto& states = record().states;

        // The value folded here is the one the caller sees, so a forced state is what gets
        // recorded.
        if (states.empty() || states.back() != *state)
            states.push_back (*state);

        return result;
    }

    static DriverStatus end()
    {
        Originals o;
        {
            std::lock_guard<std::mutex> guard (mutex());
            ++record().ends;
            record().calls.add ("end");
            o = originals();
            // Ending the procedure drops any override, so the next procedure reads the driver's
            // real status again.
            forcedStatus() = {};
        }
        return o.end != nullptr ? o.end() : 0xEE000034;
    }

    // Must outlive the watch, since the destructor writes the originals back into it.
    Thesycon& binding;
};

} // namespace velto::test
