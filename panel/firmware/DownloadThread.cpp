/*
 * Runs a unit firmware download on the task's thread. The subclass readies the image bytes.
 * startProcedure then loads them into the driver and starts the download. followDownload polls the
 * driver until the procedure ends, unloads the image and waits for the unit to return. readyData
 * and readySize carry the bytes from loadImage to the driver load, and they are cleared right
 * after the start attempt.
 */
#include "DownloadThread.h"

#include "FirmwareImage.h"

DownloadThread::DownloadThread (QVMXUInterfaces& units, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion)
    : InterfaceModuleFirmwareThread ("Downloading firmware...", units, std::move (unit), std::move (onCompletion))
{
}

void DownloadThread::setImage (const void* data, juce::uint64 size)
{
    readyData = data;
    readySize = size;
}

DriverStatus DownloadThread::loadImageIntoDriver (Thesycon& binding, const void* data, juce::uint64 size)
{
    // When called from startProcedure this lock is already held; a juce CriticalSection is
    // re-entrant, so the same thread takes it again without blocking.
    const juce::ScopedLock scopedLock (unitList.getLock());

    if (binding.TUSBAUDIO_LoadFirmwareImageFromBuffer == nullptr)
        return noFinalStatus;

    return binding.TUSBAUDIO_LoadFirmwareImageFromBuffer (static_cast<const juce::uint8*> (data), juce::uint32 (size), 0);
}

void DownloadThread::runThreadedTask()
{
    // Checked before loadImage, so no file is read when there is no unit.
    if (getUnit() == nullptr)
    {
        setResult (noUnitText);
        return;
    }

    if (!loadImage())
        return;

    // Runs inside startProcedure's lock, before the unit list is emptied; returning false stops
    // the start and leaves this text as the result.
    const auto loadIntoDriver = [this] (Thesycon& binding)
    {
        const auto status = loadImageIntoDriver (binding, readyData, readySize);

        if (status != driverStatusOk)
            setResult ("Unable to load firmware image: " + binding.statusToResult (status).getErrorMessage());

        return status == driverStatusOk;
    };

    const auto startDownload = [] (Thesycon& binding, juce::uint32 driverIndex)
    {
        return binding.TUSBAUDIO_StartDfuDownload != nullptr ? binding.TUSBAUDIO_StartDfuDownload (driverIndex, 0, 0)
                                                             : noFinalStatus;
    };

    const auto started = startProcedure (loadIntoDriver, startDownload, "Unable to start firmware download");
    // The driver keeps its own copy once it has the image.
    releaseImage();
    // Cleared whether or not the start worked, so no pointer to the released bytes is left behind.
    setImage (nullptr, 0);

    if (started)
        followDownload();
}

void DownloadThread::followDownload()
{
    DriverStatus finalStatus = noFinalStatus;
    const auto start = millisecondsNow();
    // The deadline counts from the start of following, not from the last progress, so a slow but
    // moving download still ends at procedureLimitMs.
    const auto deadline = start + timings.procedureLimitMs;
    auto phaseStart = start;

    while (!threadShouldExit())
    {
        if (millisecondsNow() > deadline)
        {
            setResult ("Firmware download timed out");
            break;
        }

        wait (timings.statusPollMs);

        if (threadShouldExit())
            break;

        const auto status = readDfuStatus();
        // Kept after every poll, so after the loop it holds the last completion status read, or
        // noFinalStatus when none was read.
        finalStatus = status.completion;

        if (!status.readable || status.bytesTotal == 0)
        {
            setResult ("Zero total firmware bytes");
            break;
        }

        const auto now = millisecondsNow();

        if (status.state == 2)
        {
            showWaitingForReboot();
            phaseStart = now;
            // Rises 0.2 per second since following began; for example, 3000 ms gives 0.6.
            setProgress ((now - start) / 1000.0 * 0.2);
        }
        else if (status.state == 3)
        {
            setStatusMessage ("Writing firmware...");
            // With bytes reported the fraction is exact, for example 32768 of 65536 gives 0.5.
            // Without them it rises 0.25 per second since the last state-2 poll or the start, so
            // 2000 ms gives 0.5.
            setProgress (status.bytesDone > 0 ? double (status.bytesDone) / double (status.bytesTotal)
                                              : (now - phaseStart) / 1000.0 * 0.25);
        }
        else if (status.state == 4)
        {
            showWaitingForReboot();
        }
        else if (status.state == driverDfuStateDone || status.state == driverDfuStateFailed)
        {
            break;
        }
    }

    endDfuProcedure (finalStatus, "download");

    if (auto* binding = getBinding(); binding != nullptr && binding->TUSBAUDIO_UnloadFirmwareImage != nullptr)
    {
        const juce::ScopedLock scopedLock (unitList.getLock());
        binding->TUSBAUDIO_UnloadFirmwareImage();
    }

    if (getResult().isEmpty())
        waitForReboot();
}

//==============================================================================
FileDownloadThread::FileDownloadThread (QVMXUInterfaces& units, QVMXUInterfaceWindows::Ptr unit, const juce::String& path, Completion onCompletion)
    : DownloadThread (units, std::move (unit), std::move (onCompletion)),
      filePath (path)
{
}

bool FileDownloadThread::loadImage()
{
    // Read on the task's thread; the bytes stay in fileImage until releaseImage resets it.
    const auto failure = loadInterfaceImageFile (filePath, fileImage);

    if (failure.isNotEmpty())
    {
        setResult (failure);
        return false;
    }

    setImage (fileImage.getData(), fileImage.getSize());
    return true;
}

//==============================================================================
MemoryDownloadThread::MemoryDownloadThread (QVMXUInterfaces& units, QVMXUInterfaceWindows::Ptr unit, const void* data, juce::uint64 size, Completion onCompletion)
    : DownloadThread (units, std::move (unit), std::move (onCompletion)),
      memoryData (data),
      memorySize (size)
{
}

bool MemoryDownloadThread::loadImage()
{
    // Keeps the 32-bit size handed to the driver exact; a size of exactly 2^32 would otherwise
    // reach it as 0.
    if (memorySize >= InterfaceImageLimits::memoryLimitBytes)
    {
        setResult ("Firmware data too large");
        return false;
    }

    setImage (memoryData, memorySize);
    return true;
}
