#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    One firmware image held in memory, passed by value. The bytes are not owned: the
    built-in images point into the program's constant data, which lives as long as the
    program; any other image must outlive the task that is given it.

    The version has the layout of a unit's firmware version: bits 12-15 the firmware
    family and, in an interface image, bit 11 (0x800) set for an encrypted image. A
    locked unit (bit 0x800 in its own version) takes encrypted images only.
*/
struct FirmwareImage
{
    const juce::uint8* data = nullptr;
    juce::uint64 size = 0;
    juce::uint16 version = 0;
};

/** Bit 0x800 of a firmware version: a locked unit, or an encrypted interface image. */
constexpr juce::uint32 firmwareLockBit = 0x800;

//==============================================================================
// The images built into the program (made at build time, see resources/README.md).

/** The QVM-T (TDM) module's firmware: 20740 bytes, version 0x0228. */
FirmwareImage getTDMModuleImage();

/** The interface firmware of ZTQ units (product id 176): 102400 bytes, version 0x6805. */
FirmwareImage getZTQInterfaceImage();

/** The interface firmware of every other unit: 65536 bytes, version 0x4838. */
FirmwareImage getQVMInterfaceImage();

//==============================================================================
/** The part of a path after its last '/' or '\': the file's own name. */
juce::String getFirmwareFileName (const juce::String& path);

/** The version of a module image file from its name: the hexadecimal value of the first
    token (split at '_', '-', '.' and ' ') that begins with a lower-case "0x", read
    the framework's way (every character that is no hexadecimal digit is skipped). 0 when
    no token begins with "0x". The TDM module keeps the low 16 bits.
*/
juce::uint32 parseFirmwareFileVersion (const juce::String& path);

//==============================================================================
/** The sizes an interface image may have. */
struct InterfaceImageLimits
{
    /** A file is accepted from this size up to maxFileBytes, both included. */
    static constexpr juce::int64 minFileBytes = 16384;
    static constexpr juce::int64 maxFileBytes = 131072;
    /** The driver takes a 32-bit size: an image in memory must be smaller than this. */
    static constexpr juce::uint64 memoryLimitBytes = juce::uint64 (1) << 32;
};

/** Reads an interface image file for a download, applying the file rules in order:
    not a regular file, unreadable or empty gives "Unable to load firmware file " and the
    path; more than 131072 bytes "Firmware file too large"; fewer than 16384 bytes
    "Firmware file too small". Never reads more than the limit plus one byte, and never
    blocks on a device or pipe. Returns an empty text with the bytes in image on success.
*/
juce::String loadInterfaceImageFile (const juce::String& path, juce::MemoryBlock& image);

/** What reading a module image file gave. */
struct ModuleImageFile
{
    juce::MemoryBlock bytes; ///< empty when the file could not be read or was too large
    bool tooLarge = false;   ///< the file holds more than the module can take
};

/** Reads a module image file of at most maxBytes the same bounded way. A path that is no
    regular file, or cannot be read, gives an empty image (which the writers refuse as
    "Firmware image size is zero"); a larger file gives an empty image marked too large.
*/
ModuleImageFile readModuleImageFile (const juce::String& path, size_t maxBytes);
