/*
 * Translates the TDM module's control and FSYNC register words to settings structs and back. The
 * four code functions map the two-bit word-length and frame-length codes to bit counts, and return
 * nothing for codes without a meaning. decodeControl and decodeFsync never fail: they fall back to
 * 256-bit frames and clamp fields that are out of range. encodeControl and encodeFsync clamp the
 * settings before writing them. The FSYNC functions take a frame length, which the control word
 * holds, so the FSYNC limits follow the control register's frame setting.
 */
#include "TDMRegisterMap.h"

namespace TDMRegisterMap
{
std::optional<int> bitsPerWordForCode (int code) noexcept
{
    switch (code)
    {
        case 2:
            return 24;
        case 3:
            return 32;
        default:
            return std::nullopt;
    }
}

std::optional<int> codeForBitsPerWord (int bitsPerWord) noexcept
{
    switch (bitsPerWord)
    {
        case 24:
            return 2;
        case 32:
            return 3;
        default:
            return std::nullopt;
    }
}

std::optional<int> bitsPerFrameForCode (int code) noexcept
{
    switch (code)
    {
        case 1:
            return 64;
        case 2:
            return 128;
        case 3:
            return 256;
        default:
            return std::nullopt;
    }
}

std::optional<int> codeForBitsPerFrame (int bitsPerFrame) noexcept
{
    switch (bitsPerFrame)
    {
        case 64:
            return 1;
        case 128:
            return 2;
        case 256:
            return 3;
        default:
            return std::nullopt;
    }
}

//==============================================================================
bool ControlSettings::operator== (const ControlSettings& other) const noexcept
{
    // shiftBits is compared even when shiftEnabled is false. Encoding writes no amount when the
    // shift is off, so two settings that encode to the same word can still compare unequal.
    return bitsPerWord == other.bitsPerWord
           && bitsPerFrame == other.bitsPerFrame
           && clockSink == other.clockSink
           && shiftEnabled == other.shiftEnabled
           && shiftBits == other.shiftBits
           && phaseDelay == other.phaseDelay
           && sclkInverted == other.sclkInverted
           && debugOutput == other.debugOutput
           && logicLevelHigh == other.logicLevelHigh;
}

ControlSettings decodeControl (juce::uint16 word) noexcept
{
    ControlSettings settings;
    // A frame-length code of 0 has no length, so it falls back to 256.
    settings.bitsPerFrame = bitsPerFrameForCode (frameLengthField.get (word)).value_or (256);
    // Word code 2 gives 24 bits only with 256-bit frames. 0x000E (frame code 3, word code 2) gives
    // 24 bits, but 0x000A (frame code 2, word code 2) gives 32. Word codes 0, 1 and 3 always give
    // 32.
    settings.bitsPerWord = (settings.bitsPerFrame == 256 && wordLengthField.get (word) == 2) ? 24 : 32;
    settings.clockSink = clockSinkField.isSet (word);
    settings.shiftEnabled = shiftEnableField.isSet (word);
    // The amount is decoded even when the shift is off, and a stored 0 reads as 1.
    settings.shiftBits = shiftBits (word);
    settings.phaseDelay = phaseDelayField.isSet (word);
    settings.sclkInverted = sclkPolarityField.isSet (word);
    settings.debugOutput = debugOutputField.isSet (word);
    settings.logicLevelHigh = logicLevelField.isSet (word);
    return settings;
}

juce::uint16 encodeControl (const ControlSettings& settings) noexcept
{
    // Starting from 0 leaves bits 6, 8 and 11 clear. Default settings encode to 0x020F: word code
    // 3, frame code 3 and the clock-sink bit 9.
    juce::uint16 word = 0;
    word = wordLengthField.with (word, settings.bitsPerWord == 24 ? 2 : 3);
    word = frameLengthField.with (word, codeForBitsPerFrame (settings.bitsPerFrame).value_or (3));
    word = clockSinkField.with (word, settings.clockSink ? 1 : 0);

    // With the shift off, both the enable bit and the amount stay 0, so any amount held in the
    // settings is not written.
    if (settings.shiftEnabled)
    {
        word = shiftEnableField.with (word, 1);
        word = shiftAmountField.with (word, juce::jlimit (1, maxShiftBits, settings.shiftBits));
    }

    word = phaseDelayField.with (word, settings.phaseDelay ? 1 : 0);
    word = sclkPolarityField.with (word, settings.sclkInverted ? 1 : 0);
    word = debugOutputField.with (word, settings.debugOutput ? 1 : 0);
    return logicLevelField.with (word, settings.logicLevelHigh ? 1 : 0);
}

//==============================================================================
namespace
{
    // A frame length of 0, or of any value not in the list, is read as 256, the largest frame.
    int frameLengthOrDefault (int bitsPerFrame) noexcept
    {
        return isValidFrameLength (bitsPerFrame) ? bitsPerFrame : 256;
    }
} // namespace

FsyncSettings decodeFsync (juce::uint16 word, int bitsPerFrame) noexcept
{
    const auto frame = frameLengthOrDefault (bitsPerFrame);
    const auto storedWidth = fsyncWidthField.get (word);

    FsyncSettings settings;
    // Clamping keeps both values inside the frame. With 64-bit frames, a stored position of 200
    // reads as 63 and a stored width of 40 reads as 32.
    settings.position = juce::jmin (frame - 1, fsyncPositionField.get (word));
    settings.width = storedWidth == 0 ? 1 : juce::jmin (frame / 2, storedWidth);
    return settings;
}

juce::uint16 encodeFsync (const FsyncSettings& settings, int bitsPerFrame) noexcept
{
    const auto frame = frameLengthOrDefault (bitsPerFrame);

    juce::uint16 word = 0;
    // The 8-bit fields hold up to 255, so the limits of a 256-bit frame (255 and 128) always fit.
    // Negative positions become 0 and widths below 1 become 1.
    word = fsyncPositionField.with (word, juce::jlimit (0, frame - 1, settings.position));
    return fsyncWidthField.with (word, juce::jlimit (1, frame / 2, settings.width));
}

} // namespace TDMRegisterMap
