/*
 * Writes a TDM module image to flash through the unit, then resets the module. Every constructor
 * funnels into the pointer-and-length one, which builds the whole flash image up front: CRC and
 * header, payload, and 0xff padding to whole sectors. runThreadedTask() checks the unit, the size
 * limit and an empty image, in that order, then writes sector by sector and turns the reset's
 * error into the result.
 */
#include "TFirmwareWriterTask.h"

#include "device/Crc32Words.h"

#include <cstring>
#include <vector>

namespace
{
constexpr size_t headerBytes = 8;

// Writes the low byteCount bytes of value, lowest first, and drops the higher bytes; for example,
// 0x12345 with 2 bytes gives 45 23.
void putLittleEndian (juce::uint8* destination, juce::uint32 value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        destination[i] = juce::uint8 (value >> (8 * i));
}
} // namespace

TFirmwareWriterTask::TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const void* data, size_t length, bool tooLarge, juce::uint32 version, Completion onCompletion)
    : FirmwareTask ("Update QVM-T Module", std::move (unit), moduleSlot, std::move (onCompletion)),
      moduleImageLength (length),
      imageTooLarge (tooLarge || length > maxImageBytes)
{
    // flashImage stays empty when the image is too large or empty; runThreadedTask() stops on both
    // before writing.
    if (!imageTooLarge && length > 0)
        flashImage = buildFlashImage (data, length, version);

    setStatusMessage ("Writing to flash...");
}

TFirmwareWriterTask::TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const juce::String& filePath, Completion onCompletion)
    : TFirmwareWriterTask (std::move (unit), moduleSlot, readModuleImageFile (filePath, maxImageBytes), parseFirmwareFileVersion (filePath), std::move (onCompletion))
{
}

// file is held by value only for the delegation: buildFlashImage() copies its bytes, so the task
// keeps no pointer into it.
TFirmwareWriterTask::TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, ModuleImageFile file, juce::uint32 version, Completion onCompletion)
    : TFirmwareWriterTask (std::move (unit), moduleSlot, file.bytes.getData(), file.bytes.getSize(), file.tooLarge, version, std::move (onCompletion))
{
}

TFirmwareWriterTask::TFirmwareWriterTask (QVMXUInterfaceWindows::Ptr unit, int moduleSlot, const FirmwareImage& image, Completion onCompletion)
    : TFirmwareWriterTask (std::move (unit), moduleSlot, image.data, size_t (image.size), false, image.version, std::move (onCompletion))
{
}

//==============================================================================
juce::MemoryBlock TFirmwareWriterTask::buildFlashImage (const void* data, size_t length, juce::uint32 version)
{
    const auto sector = size_t (QVMXUInterfaceWindows::flashSectorSize);
    // If a sector were 4096 bytes, a 5000-byte image plus the 8-byte header (5008) would round up
    // to 8192; an empty image still gets one sector.
    const auto size = juce::jmax (sector, (length + headerBytes + sector - 1) / sector * sector);
    juce::MemoryBlock block (size);
    block.fillWith (0xff);

    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // Length and version are each stored in 16 bits after the 4-byte CRC slot, and larger values
    // keep only their low 16 bits.
    putLittleEndian (bytes + 4, juce::uint32 (length), 2);
    putLittleEndian (bytes + 6, version, 2);

    if (length > 0)
        std::memcpy (bytes + headerBytes, data, length);

    // The words after the CRC field; a length that is no multiple of 4 leaves its last bytes out.
    std::vector<juce::uint32> words ((length + headerBytes) / 4 - 1);

    // For example, length 10 gives (10 + 8) / 4 - 1 = 3 words, covering bytes 4 to 15.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = juce::ByteOrder::littleEndianInt (bytes + 4 + i * 4);

    // The CRC covers bytes from offset 4 on, so it is computed after length, version and payload
    // are in place, and written last.
    putLittleEndian (bytes, crc32Words (words.data(), words.size()), 4);
    return block;
}

juce::String TFirmwareWriterTask::writeFlashImage (QVMXUInterfaceWindows& unit)
{
    const auto pageSize = QVMXUInterfaceWindows::flashPageSize;
    const auto sectorSize = QVMXUInterfaceWindows::flashSectorSize;
    const auto size = flashImage.getSize();
    const auto* position = static_cast<const juce::uint8*> (flashImage.getData());
    auto sectorAddress = sectorBaseAddress;

    // flashImage's size is a whole number of sectors, so remaining reaches 0 exactly.
    for (size_t remaining = size; remaining > 0; remaining -= size_t (sectorSize))
    {
        // Each sector's pages are written first, then setFlashSectorBase() gets that sector's
        // address; the first failure stops the write and returns its message.
        for (int pageOffset = 0; pageOffset < sectorSize; pageOffset += pageSize)
        {
            if (const auto written = unit.writeFlashPage (pageOffset, position); written.failed())
                return written.getErrorMessage();

            position += pageSize;
        }

        if (const auto based = unit.setFlashSectorBase (sectorAddress); based.failed())
            return based.getErrorMessage();

        sectorAddress += juce::uint32 (sectorSize);
        // For example, three sectors show 1/3, 2/3 and 1.
        setProgress (1.0 - double (remaining - size_t (sectorSize)) / double (size));
    }

    return {};
}

void TFirmwareWriterTask::runThreadedTask()
{
    const auto unit = getUnit();

    if (unit == nullptr)
    {
        setResult (noUnitText);
        return;
    }

    if (imageTooLarge)
    {
        setResult ("Firmware file too large");
        return;
    }

    if (moduleImageLength == 0)
    {
        setResult ("Firmware image size is zero");
        return;
    }

    if (const auto failure = writeFlashImage (*unit); failure.isNotEmpty())
    {
        setResult (failure);
        return;
    }

    // The reset's error message becomes the result, so a reset that reports no error leaves the
    // result empty.
    setResult (unit->resetModule (getModuleIndex()).getErrorMessage());
}
