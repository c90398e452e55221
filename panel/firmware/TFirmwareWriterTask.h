#pragma once

#include "FirmwareImage.h"
#include "FirmwareTask.h"

//==============================================================================
/**
    Writes the QVM-T (TDM) module's firmware, titled "Update QVM-T Module": the module
    image is wrapped in a flash image (buildFlashImage()) that goes to the unit's flash
    from address 0x30000, one 4096-byte sector at a time through the extended flash
    sector buffer (64 pages of 64 bytes, then the sector's base address), after which
    the module is reset and loads it.

    The task refuses before any request: no unit ("No unit selected"), an empty module
    image ("Firmware image size is zero") and one whose length does not fit the flash
    image's 16-bit length field ("Firmware file too large"). Any failed request ends the
    task with that request's own text.
*/
class TFirmwareWriterTask : public FirmwareTask
{
public:
    /** The unit flash address of the flash image's first sector. */
    static constexpr juce::uint32 sectorBaseAddress = 0x30000;
    /** The longest module image: its length is stored in 16 bits. */
    static constexpr size_t maxImageBytes = 0xffff;

    /** Reads the whole file now (a regular file only, bounded by the longest image) and
        builds the flash image with the version from the file's name.
    */
    TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const juce::String& filePath, Completion onCompletion);

    /** Builds the flash image from an image in memory and its version. */
    TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const FirmwareImage& image, Completion onCompletion);

    /** The flash image for a module image, little-endian: at 0 the CRC (crc32Words over
        the ((length + 8) / 4) - 1 words from offset 4), at 4 the length and at 6 the
        version (low 16 bits each), the module image from 8, 0xFF to the end. Its size is
        the smallest multiple of 4096 that holds length + 8 bytes.
    */
    static juce::MemoryBlock buildFlashImage (const void* data, size_t length, juce::uint32 version);

    /** The flash image the task will write (empty when the module image was refused). */
    const juce::MemoryBlock& getFlashImage() const noexcept { return flashImage; }

    /** Writes the flash image sector by sector; returns the failing request's text, or
        an empty text. On the task's thread.
    */
    juce::String writeFlashImage (QVMXUInterfaceWindows& unit);

protected:
    void runThreadedTask() override;

private:
    TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, ModuleImageFile file, juce::uint32 version, Completion onCompletion);
    TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const void* data, size_t length, bool tooLarge, juce::uint32 version, Completion onCompletion);

    juce::MemoryBlock flashImage;
    const size_t moduleImageLength;
    const bool imageTooLarge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TFirmwareWriterTask)
};
