/*
 * Supplies the built-in images with their versions and takes a module's version from its file
 * name. Image files are read through a bounded regular-file reader, and its failures become the
 * texts the tasks show.
 */
#include "FirmwareImage.h"

#include "platform/RegularFile.h"

#include <cstddef>

// The images' bytes, generated at build time by resources/FirmwareImages.cmake.
namespace BuiltInFirmware
{
extern const unsigned char tdmModuleImage[];
extern const std::size_t tdmModuleImageSize;
extern const unsigned char ztqInterfaceImage[];
extern const std::size_t ztqInterfaceImageSize;
extern const unsigned char qvmInterfaceImage[];
extern const std::size_t qvmInterfaceImageSize;
} // namespace BuiltInFirmware

FirmwareImage getTDMModuleImage()
{
    return {BuiltInFirmware::tdmModuleImage, BuiltInFirmware::tdmModuleImageSize, 0x0228};
}

FirmwareImage getZTQInterfaceImage()
{
    return {BuiltInFirmware::ztqInterfaceImage, BuiltInFirmware::ztqInterfaceImageSize, 0x6805};
}

FirmwareImage getQVMInterfaceImage()
{
    return {BuiltInFirmware::qvmInterfaceImage, BuiltInFirmware::qvmInterfaceImageSize, 0x4838};
}

//==============================================================================
juce::String getFirmwareFileName (const juce::String& path)
{
    // With no separator both indices are -1 and the whole path is kept; "C:\fw\mod_0x12.bin" gives
    // "mod_0x12.bin".
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (lastSeparator + 1);
}

juce::uint32 parseFirmwareFileVersion (const juce::String& path)
{
    juce::StringArray tokens;
    tokens.addTokens (getFirmwareFileName (path), "_-. ", {});

    for (const auto& token : tokens)
        if (token.startsWith ("0x"))
            return static_cast<juce::uint32> (token.substring (2).getHexValue32());

    return 0;
}

//==============================================================================
juce::String loadInterfaceImageFile (const juce::String& path, juce::MemoryBlock& image)
{
    image.reset();
    std::string content, error;
    bool tooLarge = false;

    // A failed read with the too-large flag set gives the size text; any other failure gives the
    // path text.
    if (!velto::readRegularFile (path.toStdString(), size_t (InterfaceImageLimits::maxFileBytes), content, error, &tooLarge))
        return tooLarge ? "Firmware file too large" : "Unable to load firmware file " + path;

    // The empty check comes before the size check, so an empty file reports the path text, not
    // "too small".
    if (content.empty())
        return "Unable to load firmware file " + path;

    if (juce::int64 (content.size()) < InterfaceImageLimits::minFileBytes)
        return "Firmware file too small";

    image.append (content.data(), content.size());
    return {};
}

ModuleImageFile readModuleImageFile (const juce::String& path, size_t maxBytes)
{
    ModuleImageFile file;
    std::string content, error;

    // The reader fills the too-large flag directly. Bytes are appended only on success, so any
    // failure leaves them empty.
    if (velto::readRegularFile (path.toStdString(), maxBytes, content, error, &file.tooLarge))
        file.bytes.append (content.data(), content.size());

    return file;
}
