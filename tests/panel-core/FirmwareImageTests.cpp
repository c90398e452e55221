#include "device/Crc32Words.h"
#include "driver/Dfu.h"
#include "driver/EmulatorControl.h"
#include "helpers/FirmwareTestSupport.h"
#include "helpers/TempFolder.h"
#include "panel/core/TaskQueue.h"
#include "panel/firmware/FirmwareImage.h"
#include "panel/firmware/InterfaceModuleFirmwareThread.h"
#include "panel/firmware/QVMInterfaceModuleDFU.h"
#include "panel/firmware/TFirmwareWriterTask.h"

#include <gtest/gtest.h>

#include <fstream>

using velto::emu::ScopedEmulatorFolder;

namespace
{
const juce::String lockedText ("Locked units can only be upgraded with encrypted firmware.");
const juce::String unlockedText ("Unlocked units can only be upgraded with unencrypted firmware.");
const juce::String noVersionText ("Cannot determine DFU image version");

/** The interface strategy over emulated units of the given profiles. */
struct InterfaceStrategy
{
    explicit InterfaceStrategy (const std::vector<std::string>& profiles)
        : emulator (profiles),
          units (velto::test::loadEmulatedDriver()),
          strategy (queue, units)
    {
    }

    ScopedEmulatorFolder emulator;
    QVMXUInterfaces units;
    TaskQueue queue{TaskQueue::createStateTree()};
    QVMInterfaceModuleDFU strategy;
};

void writeBytes (const std::string& path, size_t count)
{
    std::ofstream out (path, std::ios::binary);
    const std::string bytes (count, 'x');
    out.write (bytes.data(), std::streamsize (bytes.size()));
}

juce::uint32 wordAt (const juce::MemoryBlock& block, size_t offset, int bytes = 4)
{
    juce::uint32 value = 0;

    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | juce::uint8 (block[offset + size_t (i)]);

    return value;
}
} // namespace

//==============================================================================
// The interface image's version comes from the name after the last '/' or '\' only.
TEST (FirmwareImageFiles, InterfaceFileNamesGiveTheirVersion)
{
    struct Case
    {
        const char* path;
        bool hasVersion;
        juce::uint32 version;
    };

    const Case cases[] = {
        {"/home/lab/fw/qvm_4838.bin", true, 0x4838},
        {"C:\\fw\\qvm_4838.bin", true, 0x4838},
        {"/home/lab/fw_dir/qvm.bin", false, 0}, // a '_' in a folder name does not count
        {"C:\\fw_dir\\qvm.bin", false, 0},
        {"/fw/qvm_48.38.bin", true, 0x4838},   // the stem ends at the last '.'; the '.' is skipped
        {"/fw/qvm_4838", true, 0x4838},        // no extension: the whole name
        {"/fw/.qvm_4838", true, 0x4838},       // only '.' the first character: the whole name
        {"/fw.d/qvm_4038", true, 0x4038},      // a '.' in a folder name is no extension
        {"/fw/qvm_v2_4838.bin", true, 0x4838}, // the last '_' counts
        {"/fw/qvm_.bin", true, 0},
    };

    for (const auto& c : cases)
    {
        juce::uint32 version = 0xdead;
        EXPECT_EQ (QVMInterfaceModuleDFU::parseImageFileVersion (c.path, version), c.hasVersion) << c.path;

        if (c.hasVersion)
        {
            EXPECT_EQ (version, c.version) << c.path;
        }
    }
}

// Only bit 0x800 is compared, with every listed unit, not only the selected one.
TEST (FirmwareImageFiles, LockCheckTakesEveryListedUnit)
{
    {
        InterfaceStrategy allLocked ({"locked", "locked"});
        EXPECT_EQ (allLocked.strategy.checkImageFile ("/home/lab/fw/qvm_4838.bin"), "");
        EXPECT_EQ (allLocked.strategy.checkImageFile ("/home/lab/fw/qvm_4038.bin"), lockedText);
        EXPECT_EQ (allLocked.strategy.checkImageFile ("/home/lab/fw_dir/qvm.bin"), noVersionText);
    }
    {
        // The unlocked unit is the second one, not the selected one.
        InterfaceStrategy mixed ({"locked", "default"});
        ASSERT_EQ (mixed.units.getSelectedIndex(), 0);
        EXPECT_EQ (mixed.strategy.checkImageFile ("/fw/qvm_4838.bin"), unlockedText);
        EXPECT_EQ (mixed.strategy.checkImageFile ("/fw/qvm_4038.bin"), lockedText);
    }
    {
        InterfaceStrategy none (std::vector<std::string>{});
        ASSERT_EQ (none.units.getNumUnits(), 0);
        EXPECT_EQ (none.strategy.checkImageFile ("/fw/anything_zz.bin"), "");
        EXPECT_EQ (none.strategy.checkImageFile ("/fw/anything.bin"), noVersionText);
    }
}

// A refused file reaches the callback once, at once, and never becomes a task.
TEST (FirmwareImageFiles, RefusedFileQueuesNothing)
{
    InterfaceStrategy setup ({"default"});
    juce::StringArray results;

    setup.strategy.updateFromFile (setup.units.getSelectedUnit(), -1, "/fw/qvm.bin", [&] (const juce::String& r)
                                   { results.add (r); });

    EXPECT_EQ (results, juce::StringArray (noVersionText));
    EXPECT_FALSE (setup.queue.hasCurrentTask());
}

TEST (FirmwareImageFiles, ModuleFileNamesGiveTheirVersion)
{
    const std::pair<const char*, juce::uint32> cases[] = {
        {"/fw/tdm_0x229.bin", 0x229},
        {"C:\\fw\\tdm_0x229.bin", 0x229},
        {"/fw/tdm-0X229.bin", 0}, // the "0x" is case-sensitive
        {"/fw/tdm_229.bin", 0},
        {"/fw/tdm_0x2g9.bin", 0x29},      // the 'g' is skipped
        {"/fw/tdm 0x228-rc1.bin", 0x228}, // ' ' and '-' split too
        {"/fw/tdm.0x1.0x2.bin", 0x1},     // the first such token
        {"/fw_0x11/tdm.bin", 0},          // folders do not count
        {"C:\\0x11\\tdm.bin", 0},
    };

    for (const auto& [path, version] : cases)
        EXPECT_EQ (parseFirmwareFileVersion (path), version) << path;
}

// Interface image files: read only when regular, at most one byte past the limit.
TEST (FirmwareImageFiles, InterfaceFileSizeRules)
{
    velto::test::TempFolder folder;
    const std::pair<size_t, const char*> sizes[] = {
        {16383, "Firmware file too small"},
        {16384, ""},
        {131072, ""},
        {131073, "Firmware file too large"},
        {4u << 20, "Firmware file too large"},
    };

    for (const auto& [size, expected] : sizes)
    {
        const auto path = folder / ("image_" + std::to_string (size));
        writeBytes (path, size);
        juce::MemoryBlock image;
        EXPECT_EQ (loadInterfaceImageFile (path, image), expected) << size;
        EXPECT_EQ (image.getSize(), juce::String (expected).isEmpty() ? size : 0u) << size;
    }

    const auto empty = folder / "empty.bin";
    writeBytes (empty, 0);

    for (const auto& path : {empty, folder.getPath(), std::string ("/dev/zero"), folder / "missing.bin"})
    {
        juce::MemoryBlock image;
        EXPECT_EQ (loadInterfaceImageFile (path, image), "Unable to load firmware file " + juce::String (path)) << path;
    }
}

//==============================================================================
// The built-in images are the emulator's images of the stated sizes and versions.
TEST (BuiltInFirmware, SizesVersionsAndProducts)
{
    struct Case
    {
        FirmwareImage image;
        juce::uint64 size;
        juce::uint16 version;
        juce::uint16 productId;
    };

    const Case cases[] = {
        {getTDMModuleImage(), 20740, 0x0228, 0},
        {getZTQInterfaceImage(), 102400, 0x6805, 176},
        {getQVMInterfaceImage(), 65536, 0x4838, 0x00A0},
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (c.image.size, c.size);
        EXPECT_EQ (c.image.version, c.version);
        const std::vector<uint8_t> bytes (c.image.data, c.image.data + c.image.size);
        EXPECT_EQ (bytes, velto::emu::Emulator::buildFirmwareImage (c.version, c.size, c.productId)) << c.version;
    }

    EXPECT_NE (getQVMInterfaceImage().version & firmwareLockBit, 0u);
    EXPECT_NE (getZTQInterfaceImage().version & firmwareLockBit, 0u);
    EXPECT_EQ (getTDMModuleImage().version & firmwareLockBit, 0u);

    // Each interface image fits its own product only.
    const auto accepts = [] (const FirmwareImage& image, uint16_t productId)
    {
        juce::uint32 version = 0;
        return velto::emu::checkFirmwareImage ({image.data, image.data + image.size}, productId, version) == 0;
    };

    EXPECT_TRUE (accepts (getQVMInterfaceImage(), velto::emu::qvmProductId));
    EXPECT_FALSE (accepts (getQVMInterfaceImage(), velto::emu::ztqProductId));
    EXPECT_TRUE (accepts (getZTQInterfaceImage(), velto::emu::ztqProductId));
    EXPECT_FALSE (accepts (getZTQInterfaceImage(), velto::emu::qvmProductId));
}

//==============================================================================
TEST (TModuleFlashImage, BuiltInImageLayout)
{
    const auto module = getTDMModuleImage();
    const auto flash = TFirmwareWriterTask::buildFlashImage (module.data, size_t (module.size), module.version);

    ASSERT_EQ (flash.getSize(), 24576u);
    EXPECT_EQ (wordAt (flash, 4, 2), 20740u);
    EXPECT_EQ (wordAt (flash, 6, 2), 0x0228u);
    EXPECT_EQ (std::memcmp (flash.begin() + 8, module.data, size_t (module.size)), 0);

    for (size_t i = 20748; i < 24576; ++i)
        ASSERT_EQ (juce::uint8 (flash[i]), 0xff) << i;

    // The CRC covers the 5186 words of bytes 4 to 20747.
    std::vector<juce::uint32> words (5186);
    std::memcpy (words.data(), flash.begin() + 4, words.size() * 4);
    EXPECT_EQ (wordAt (flash, 0), crc32Words (words.data(), words.size()));
}

TEST (TModuleFlashImage, LengthsAndTheirCrcWords)
{
    // A length that is no multiple of 4 leaves its last bytes outside the CRC.
    const juce::uint8 five[] = {1, 2, 3, 4, 5};
    const auto a = TFirmwareWriterTask::buildFlashImage (five, 5, 0x12345);
    auto alteredTail = juce::MemoryBlock (five, 5);
    alteredTail[4] = 9;
    const auto b = TFirmwareWriterTask::buildFlashImage (alteredTail.getData(), 5, 0x12345);

    EXPECT_EQ (a.getSize(), 4096u);
    EXPECT_EQ (wordAt (a, 6, 2), 0x2345u); // the low 16 bits of the version
    EXPECT_EQ (wordAt (a, 0), wordAt (b, 0));
    EXPECT_NE (a[12], b[12]);

    // Exactly one sector when length + 8 is 4096; one byte more needs a second.
    const std::vector<juce::uint8> fits (4088, 7), over (4089, 7);
    EXPECT_EQ (TFirmwareWriterTask::buildFlashImage (fits.data(), fits.size(), 1).getSize(), 4096u);
    EXPECT_EQ (TFirmwareWriterTask::buildFlashImage (over.data(), over.size(), 1).getSize(), 8192u);
}

//==============================================================================
// After its reboot a unit is found by its device instance path.
TEST (RebootMatch, PathsTable)
{
    const auto stored = InterfaceModuleFirmwareThread::splitDevicePath ("USB\\VID_1234&PID_ABCE\\SERIAL");

    const std::pair<const char*, bool> cases[] = {
        {"USB\\VID_1234&PID_ABCE\\SERIAL", true},
        {"USB\\VID_1234&PID_ABCD\\SERIAL", true},     // the "VID_" token's last character is left out
        {"USB\\VID_1234&PID_ABCD\\OTHER", false},     // another serial: another unit
        {"USB\\VID_1234&PID_ABCE", false},            // a shorter path
        {"USB\\VID_1234&PID_ABCE\\SERIAL\\X", false}, // a longer one
        {"", false},                                  // the path could not be read
        {"usb\\VID_1234&PID_ABCE\\SERIAL", false},
    };

    for (const auto& [path, matches] : cases)
        EXPECT_EQ (InterfaceModuleFirmwareThread::devicePathMatches (stored, path), matches) << path;

    // A unit that had no path matches nothing either.
    EXPECT_FALSE (InterfaceModuleFirmwareThread::devicePathMatches ({}, "USB"));
}
