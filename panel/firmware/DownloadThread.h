#pragma once

#include "InterfaceModuleFirmwareThread.h"

//==============================================================================
/**
    Downloads an interface image to the task's unit through the driver, titled
    "Downloading firmware...".

    The image is checked before the unit is touched (loadImage()); then, in one hold
    of the unit list's lock, it is loaded into the driver, the list is emptied and the
    download starts on the unit's driver index. The task follows the driver's status
    every 250 ms for at most 20000 ms from the start (states 2 and 4: "Waiting for unit
    to reboot...", 3: "Writing firmware..." with the bytes written; 5 or 6 end it), ends
    the procedure, unloads the image and, when all went well, waits for the unit to
    come back. Failures end in the texts "No unit selected", the image texts,
    "Unable to load firmware image: ...", "Unable to start firmware download",
    "Firmware download timed out", "Zero total firmware bytes", "Firmware download
    canceled", "Firmware download error: ..." and "Firmware operation timed out".
*/
class DownloadThread : public InterfaceModuleFirmwareThread
{
public:
    DownloadThread (QVMXUInterfaces& unitList, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion);

protected:
    /** Makes the image ready on the task's thread before the unit is touched: sets the
        image's bytes (setImage()) and returns true, or sets the result text and returns false.
    */
    virtual bool loadImage() = 0;

    /** The bytes loadImage() made ready; they must stay valid until the driver has taken them. */
    void setImage (const void* data, juce::uint64 size);

    /** Hands the image to the driver (TUSBAUDIO_LoadFirmwareImageFromBuffer) inside the
        unit list's lock; the status of a missing entry point is the no-final-status code.
    */
    DriverStatus loadImageIntoDriver (Thesycon& binding, const void* data, juce::uint64 size);

    /** Lets go of the image's bytes once the driver holds its own copy. */
    virtual void releaseImage() {}

    void runThreadedTask() override;

private:
    void followDownload();

    const void* readyData = nullptr;
    juce::uint64 readySize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadThread)
};

//==============================================================================
/** Downloads an image file: the whole file is read (a regular file, at most one byte
    past the largest image) and checked against the size rules when the task runs.
*/
class FileDownloadThread : public DownloadThread
{
public:
    FileDownloadThread (QVMXUInterfaces& unitList, QVMXUInterfaceWindows::Ptr unit, const juce::String& filePath, Completion onCompletion);

    /** The image file's full path. */
    const juce::String& getFilePath() const noexcept { return filePath; }

protected:
    bool loadImage() override;
    void releaseImage() override { fileImage.reset(); }

private:
    const juce::String filePath;
    juce::MemoryBlock fileImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDownloadThread)
};

//==============================================================================
/** Downloads an image in memory (the built-in images). The bytes are not copied: they
    must outlive the task. Images of 2^32 bytes or more are refused ("Firmware data too large").
*/
class MemoryDownloadThread : public DownloadThread
{
public:
    MemoryDownloadThread (QVMXUInterfaces& unitList, QVMXUInterfaceWindows::Ptr unit, const void* data, juce::uint64 size, Completion onCompletion);

protected:
    bool loadImage() override;

private:
    const void* const memoryData;
    const juce::uint64 memorySize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryDownloadThread)
};
