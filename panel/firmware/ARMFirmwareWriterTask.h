#pragma once

#include "FirmwareImage.h"
#include "FirmwareTask.h"

//==============================================================================
/**
    Writes an ARM-based module's firmware through the module flash controls, reads it
    back to verify it and restarts the module.

    The image goes to module flash from address 0x2000 in blocks of 32 bytes, with a
    20 ms pause after each block, once to write and once to verify, after two module
    resets 100 ms apart. When the write or the verify fails (or the task is cancelled
    on the way), the image's first eight bytes are overwritten with 0xFF so the module
    does not start a broken image. The module is then reset and given 3000 ms to start.

    The task refuses before any request: no unit ("No unit selected"), an empty image
    ("Firmware image size is zero", also for a file that cannot be read) and an image
    that does not fit the 24-bit flash addresses above 0x2000 ("Firmware file too large").
*/
class ARMFirmwareWriterTask : public FirmwareTask
{
public:
    /** The module address of the image's first byte. */
    static constexpr juce::uint32 flashStartAddress = 0x2000;
    /** The largest image: the module flash addresses are 24 bits wide. */
    static constexpr size_t maxImageBytes = 0x1000000 - flashStartAddress;
    /** The bytes written or read per request. */
    static constexpr int blockBytes = 32;

    /** Titled "Update Module": reads the whole file now (a regular file only, bounded by
        the largest image); a file that cannot be read leaves the image empty.
    */
    ARMFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const juce::String& filePath, Completion onCompletion);

    /** Titled "Update Combo Module": keeps its own copy of the image's bytes. */
    ARMFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const FirmwareImage& image, Completion onCompletion);

    /** The bytes the task will write. */
    const juce::MemoryBlock& getImage() const noexcept { return image; }

protected:
    void runThreadedTask() override;

private:
    ARMFirmwareWriterTask (const juce::String& taskTitle, QVMXUInterfaceWindows::Ptr unit, int moduleSlot, ModuleImageFile file, Completion onCompletion);

    juce::String checkImage() const;
    void writeModuleFlash (QVMXUInterfaceWindows& unit);
    void verifyModuleFlash (QVMXUInterfaceWindows& unit);
    void wipeImageStart (QVMXUInterfaceWindows& unit);
    void waitForModuleRestart();

    /** One pass over the image in blocks, each after setting the flash address; stops at
        an exit request or at the first failure, which sets the result text.
    */
    void walkImage (QVMXUInterfaceWindows& unit, const std::function<juce::String (size_t offset, int count)>& block);

    juce::MemoryBlock image;
    bool fileTooLarge = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ARMFirmwareWriterTask)
};
