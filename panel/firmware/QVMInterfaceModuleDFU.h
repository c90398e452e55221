#pragma once

#include "DFUBase.h"
#include "device/QVMXUInterfaces.h"

//==============================================================================
/**
    The strategy for a unit's own (interface) firmware: downloads through the driver
    from a file (FileDownloadThread) or from an image in memory (MemoryDownloadThread),
    and reverts to the factory image (RevertThread). The module index is not used.

    A file is checked first (checkImageFile()): a refused file never becomes a task.
    An image in memory is downloaded without that check.
*/
class QVMInterfaceModuleDFU : public DFUBase
{
public:
    QVMInterfaceModuleDFU (TaskQueue& queue, QVMXUInterfaces& unitList);

    /** Whether an interface image file may be downloaded: an empty text, or the reason.
        The version comes from the file's name: the hexadecimal digits after the last '_'
        of its stem (the name after the last '/' or '\', up to its last '.'), any other
        character skipped; a stem without '_' gives "Cannot determine DFU image version".
        Bit 0x800 of that version must equal bit 0x800 of every listed unit's firmware
        version: "Locked units can only be upgraded with encrypted firmware." or
        "Unlocked units can only be upgraded with unencrypted firmware." otherwise. Reads
        no file.
    */
    juce::String checkImageFile (const juce::String& filePath) const;

    /** The version a file's name gives, as checkImageFile() reads it; false without a '_' in the stem. */
    static bool parseImageFileVersion (const juce::String& filePath, juce::uint32& version);

    /** A FileDownloadThread for the file, or none (the completion gets the refusal at once). */
    FirmwareTask::Ptr createTaskFromFile (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const juce::String& filePath, Completion onCompletion) override;

    /** A MemoryDownloadThread for the image's bytes (not copied: they must outlive the task). */
    FirmwareTask::Ptr createTaskFromImage (QVMXUInterfaceWindows::Ptr unit, int moduleIndex, const FirmwareImage& image, Completion onCompletion) override;

    /** Queues a RevertThread for the unit selected now. */
    void revertToFactory (Completion onCompletion);

private:
    QVMXUInterfaces& unitList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMInterfaceModuleDFU)
};
