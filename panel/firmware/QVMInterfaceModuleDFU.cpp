/*
 * Turns interface-firmware requests into driver tasks. Files are vetted by their name against
 * every listed unit before a FileDownloadThread is made, images in memory go straight to a
 * MemoryDownloadThread, and a revert takes whichever unit is selected when it is called. Every
 * task passes through withTimings() before it is returned or queued, and all tasks share the unit
 * list held by reference.
 */
#include "QVMInterfaceModuleDFU.h"

#include "DownloadThread.h"
#include "RevertThread.h"

QVMInterfaceModuleDFU::QVMInterfaceModuleDFU (TaskQueue& queue, QVMXUInterfaces& units)
    : DFUBase (queue),
      unitList (units)
{
}

bool QVMInterfaceModuleDFU::parseImageFileVersion (const juce::String& filePath, juce::uint32& version)
{
    const auto name = getFirmwareFileName (filePath);
    const auto dot = name.lastIndexOfChar ('.');
    // For example, "qvm_1a2b.bin" gives the stem "qvm_1a2b"; a name whose only dot is its first
    // character, like ".bin", keeps the whole name as its stem.
    const auto stem = dot > 0 ? name.substring (0, dot) : name;
    const auto underscore = stem.lastIndexOfChar ('_');

    if (underscore < 0)
        return false;

    // getHexValue32 skips characters that are not hex digits, so "v1a2b" still yields 0x1a2b; an
    // empty tail gives 0.
    version = static_cast<juce::uint32> (stem.substring (underscore + 1).getHexValue32());
    return true;
}

juce::String QVMInterfaceModuleDFU::checkImageFile (const juce::String& filePath) const
{
    juce::uint32 imageVersion = 0;

    if (!parseImageFileVersion (filePath, imageVersion))
        return "Cannot determine DFU image version";

    const auto imageEncrypted = (imageVersion & firmwareLockBit) != 0;

    // Every listed unit must match the image's lock state; the first mismatch decides the message,
    // and an empty list accepts any file.
    for (int i = 0; i < unitList.getNumUnits(); ++i)
    {
        const auto unit = unitList.getUnit (i);

        if (unit == nullptr)
            continue;

        const auto unitLocked = (unit->getFirmwareVersion() & firmwareLockBit) != 0;

        if (unitLocked != imageEncrypted)
            return unitLocked ? "Locked units can only be upgraded with encrypted firmware."
                              : "Unlocked units can only be upgraded with unencrypted firmware.";
    }

    return {};
}

FirmwareTask::Ptr QVMInterfaceModuleDFU::createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int, const juce::String& filePath, Completion onCompletion)
{
    // A refusal reaches the completion at once and no task is made, so the caller gets a null
    // task.
    if (const auto refusal = checkImageFile (filePath); refusal.isNotEmpty())
    {
        if (onCompletion)
            onCompletion (refusal);

        return nullptr;
    }

    return withTimings (new FileDownloadThread (unitList, std::move (unit), filePath, std::move (onCompletion)));
}

FirmwareTask::Ptr QVMInterfaceModuleDFU::createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int, const FirmwareImage& image, Completion onCompletion)
{
    return withTimings (new MemoryDownloadThread (unitList, std::move (unit), image.data, image.size, std::move (onCompletion)));
}

void QVMInterfaceModuleDFU::revertToFactory (Completion onCompletion)
{
    QVMXUInterfaceWindows::Ptr unit;
    {
        // As every firmware path: only the counted reference is taken under the list's lock.
        const juce::ScopedLock scopedLock (unitList.getLock());
        unit = unitList.getSelectedUnit();
    }

    // The task is queued even when no unit is selected.
    queue (withTimings (new RevertThread (unitList, std::move (unit), std::move (onCompletion))));
}
