/*
 * Holds a module firmware image in memory and, on the task's thread, checks it, resets the module,
 * writes, verifies and restarts it, in that order. walkImage() drives both flash passes block by
 * block, with a flash address request before each block. The first failure sets the result text,
 * and later steps read it to decide whether to verify and whether to wipe the image start.
 * Progress runs from 0 toward 1 in each pass and again while the module reboots.
 */
#include "ARMFirmwareWriterTask.h"

#include <cstring>

ARMFirmwareWriterTask::ARMFirmwareWriterTask (const juce::String& taskTitle, QVMXUInterfaceWindows::Ptr unit, int moduleSlot, ModuleImageFile file, Completion onCompletion)
    : FirmwareTask (taskTitle, std::move (unit), moduleSlot, std::move (onCompletion)),
      image (std::move (file.bytes)),
      fileTooLarge (file.tooLarge)
{
}

ARMFirmwareWriterTask::ARMFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const juce::String& filePath, Completion onCompletion)
    : ARMFirmwareWriterTask ("Update Module", std::move (unit), moduleSlot, readModuleImageFile (filePath, maxImageBytes), std::move (onCompletion))
{
}

// Delegates with no file, then copies the bytes. An image over the limit is flagged and not
// copied, so checkImage() refuses it.
ARMFirmwareWriterTask::ARMFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const FirmwareImage& firmware, Completion onCompletion)
    : ARMFirmwareWriterTask ("Update Combo Module", std::move (unit), moduleSlot, {}, std::move (onCompletion))
{
    if (firmware.data != nullptr && firmware.size > 0)
    {
        if (firmware.size > maxImageBytes)
            fileTooLarge = true;
        else
            image.append (firmware.data, size_t (firmware.size));
    }
}

juce::String ARMFirmwareWriterTask::checkImage() const
{
    // The size check comes first, so an oversized combo image, left uncopied, reports too large
    // rather than empty.
    if (fileTooLarge || image.getSize() > maxImageBytes)
        return "Firmware file too large";

    if (image.isEmpty())
        return "Firmware image size is zero";

    return {};
}

//==============================================================================
void ARMFirmwareWriterTask::runThreadedTask()
{
    const auto unit = getUnit();

    if (unit == nullptr)
    {
        setResult (noUnitText);
        return;
    }

    if (const auto refusal = checkImage(); refusal.isNotEmpty())
    {
        setResult (refusal);
        return;
    }

    setStatusMessage ("Preparing module...");

    // The module is reset twice, with a pause after each reset, before any flash request.
    for (int resets = 0; resets < 2; ++resets)
    {
        if (const auto reset = unit->resetModule (getModuleIndex()); reset.failed())
        {
            setResult (reset.getErrorMessage());
            return;
        }

        pause (timings.moduleResetPauseMs);
    }

    setStatusMessage ("Writing module flash...");
    writeModuleFlash (*unit);

    setStatusMessage ("Verifying module flash...");

    // Verification runs only if the write left no failure.
    if (getResult().isEmpty())
        verifyModuleFlash (*unit);

    // A cancelled walk stops without setting a result, so the cancellation is recorded here.
    if (getResult().isEmpty() && threadShouldExit())
        setResult ("Module firmware update canceled");

    if (getResult().isNotEmpty())
        wipeImageStart (*unit);

    // The reset's result is ignored: the reboot wait follows whether the update succeeded or not.
    unit->resetModule (getModuleIndex());
    setStatusMessage ("Rebooting module...");
    waitForModuleRestart();
}

void ARMFirmwareWriterTask::walkImage (QVMXUInterfaceWindows& unit, const std::function<juce::String (size_t, int)>& block)
{
    const auto size = image.getSize();

    for (size_t offset = 0; offset < size && !threadShouldExit();)
    {
        if (unit.setModuleFlashAddress (flashStartAddress + juce::uint32 (offset)).failed())
        {
            setResult ("Unable to set module flash address");
            return;
        }

        // The last block may be short: a 70-byte image goes as 32, 32 and 6 bytes.
        const auto count = int (juce::jmin (size_t (blockBytes), size - offset));

        if (const auto failure = block (offset, count); failure.isNotEmpty())
        {
            setResult (failure);
            return;
        }

        pause (timings.flashBlockPauseMs);
        // Reported before the offset advances, so a 64-byte image reports 0.0 and 0.5, and this
        // pass never reports 1.0.
        setProgress (double (offset) / double (size));
        offset += size_t (count);
    }
}

void ARMFirmwareWriterTask::writeModuleFlash (QVMXUInterfaceWindows& unit)
{
    walkImage (unit, [&] (size_t offset, int count) -> juce::String
               {
                   if (unit.writeModuleFlash (getModuleIndex(), image.begin() + offset, count).failed())
                       return "Unable to write module flash memory";

                   return {}; });
}

void ARMFirmwareWriterTask::verifyModuleFlash (QVMXUInterfaceWindows& unit)
{
    walkImage (unit, [&] (size_t offset, int count) -> juce::String
               {
                   // count never exceeds blockBytes, so one block always fits.
                   char readBack[blockBytes];

                   if (unit.readModuleFlash (getModuleIndex(), readBack, count).failed())
                       return "Unable to read module flash memory";

                   if (std::memcmp (readBack, image.begin() + offset, size_t (count)) != 0)
                       return "Write verification error";

                   return {}; });
}

void ARMFirmwareWriterTask::wipeImageStart (QVMXUInterfaceWindows& unit)
{
    // The module must not start an image that is only partly there. The outcome of
    // these requests does not change the task's result.
    const juce::uint8 erased[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

    // The address must be set before the write; if it cannot be set, the wipe is skipped.
    if (unit.setModuleFlashAddress (flashStartAddress).wasOk())
        unit.writeModuleFlash (getModuleIndex(), erased, int (sizeof (erased)));

    pause (timings.flashWipePauseMs);
}

void ARMFirmwareWriterTask::waitForModuleRestart()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Floored at 1 ms so the division below never divides by zero.
    const auto length = juce::jmax (1, timings.moduleRebootMs);

    for (;;)
    {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        // With moduleRebootMs 3000, progress after a pause ending near 1500 ms reads about 0.5.
        // The loop returns once 3000 ms have passed, and at once when the value is zero or less.
        if (elapsed >= timings.moduleRebootMs)
            return;

        pause (juce::jmax (1, timings.moduleRebootStepMs));
        setProgress ((juce::Time::getMillisecondCounterHiRes() - start) / length);
    }
}
