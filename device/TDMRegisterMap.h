#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

//==============================================================================
/**
    The module registers of the TDM module ("QVM-T", type codes 6 and 11) and how
    their words encode its framing: register 0 is the firmware version, register 1
    the control register, register 2 the FSYNC register.

    Pure encode and decode functions, shared by the control panel's configuration
    (which decodes whole words into its tree and encodes them back) and VeltoAPI's
    module parameters (which change one field of a cached word at a time).
*/
namespace TDMRegisterMap
{
//==============================================================================
/** Register indices. */
enum Register
{
    versionRegister = 0, /**< read: module firmware version; 0xFFFF: none, and then 1 and 2 are not read */
    controlRegister = 1, /**< read and write: framing, clock mode, shift, logic level */
    fsyncRegister = 2    /**< read and write: FSYNC position and width */
};

/** The version word of a module without valid firmware, or of a failed read. */
constexpr juce::uint16 noVersion = 0xFFFF;

//==============================================================================
/** A field of a register word: its lowest bit and its width in bits. */
struct Field
{
    int shift;
    int width;

    /** The field's bits in place. */
    constexpr juce::uint16 mask() const noexcept { return (juce::uint16) (((1u << width) - 1u) << shift); }
    /** The field's value. */
    constexpr int get (juce::uint16 word) const noexcept { return (word & mask()) >> shift; }
    /** Whether a one-bit field is set. */
    constexpr bool isSet (juce::uint16 word) const noexcept { return get (word) != 0; }
    /** The word with the field replaced by the low bits of the value, every other bit kept. */
    constexpr juce::uint16 with (juce::uint16 word, int value) const noexcept
    {
        return (juce::uint16) ((word & ~mask()) | (((unsigned) value << shift) & mask()));
    }
};

/** Fields of the control register. Bits 6, 8 and 11 have no meaning. */
constexpr Field wordLengthField{0, 2};   /**< 2: 24-bit words, 3: 32-bit words */
constexpr Field frameLengthField{2, 2};  /**< 1: 64, 2: 128, 3: 256 bits per frame */
constexpr Field phaseDelayField{4, 1};   /**< delay by half a bit (FSYNC and input in sink mode, FSYNC in source mode) */
constexpr Field sclkPolarityField{5, 1}; /**< 1: SCLK inverted */
constexpr Field shiftEnableField{7, 1};  /**< output advanced in sink mode, input sampled later in source mode */
constexpr Field clockSinkField{9, 1};    /**< 1: clock sink, 0: clock source */
constexpr Field debugOutputField{10, 1};
constexpr Field shiftAmountField{12, 3}; /**< 1 to 7 bits; a stored 0 counts as 1 */
constexpr Field logicLevelField{15, 1};  /**< 0: 1.8 V, 1: 3.3 V */

/** Fields of the FSYNC register. */
constexpr Field fsyncPositionField{0, 8}; /**< start of FSYNC within the frame, in bits */
constexpr Field fsyncWidthField{8, 8};    /**< width of FSYNC's high section, in bits */

//==============================================================================
/** The word length of a word-length code (2: 24, 3: 32), or nothing for another code. */
std::optional<int> bitsPerWordForCode (int code) noexcept;
/** The word-length code of a word length (24: 2, 32: 3), or nothing for another length. */
std::optional<int> codeForBitsPerWord (int bitsPerWord) noexcept;
/** The frame length of a frame-length code (1: 64, 2: 128, 3: 256), or nothing for code 0. */
std::optional<int> bitsPerFrameForCode (int code) noexcept;
/** The frame-length code of a frame length (64: 1, 128: 2, 256: 3), or nothing for another length. */
std::optional<int> codeForBitsPerFrame (int bitsPerFrame) noexcept;

/** Whether a frame length exists (64, 128 or 256). */
constexpr bool isValidFrameLength (int bitsPerFrame) noexcept
{
    return bitsPerFrame == 64 || bitsPerFrame == 128 || bitsPerFrame == 256;
}

/** The shift amount of a control word, a stored 0 counting as 1. */
constexpr int shiftBits (juce::uint16 controlWord) noexcept
{
    return std::max (1, shiftAmountField.get (controlWord));
}

/** The longest shift in bits. */
constexpr int maxShiftBits = 7;

//==============================================================================
/** The settings of a whole control register, as the control panel holds them. */
struct ControlSettings
{
    int bitsPerWord = 32;
    int bitsPerFrame = 256;
    bool clockSink = true;
    bool shiftEnabled = false; /**< the output shift in sink mode, the input shift in source mode */
    int shiftBits = 1;
    bool phaseDelay = false; /**< the input phase delay in sink mode, the output phase delay in source mode */
    bool sclkInverted = false;
    bool debugOutput = false;
    bool logicLevelHigh = false; /**< 3.3 V rather than 1.8 V */

    bool operator== (const ControlSettings& other) const noexcept;
    bool operator!= (const ControlSettings& other) const noexcept { return !operator== (other); }
};

/** Decodes a control word the way the control panel reads it: frame-length code 0 is taken as 256 bits,
    and 24-bit words exist only with 256-bit frames (any other frame gives 32-bit words).
*/
ControlSettings decodeControl (juce::uint16 controlWord) noexcept;

/** Encodes the settings into a control word: a frame length other than 64 or 128 is written as 256, a
    word length other than 24 as 32; the shift amount is limited to 1..7 when the shift is on and 0 when
    it is off; the bits without meaning are 0.
*/
juce::uint16 encodeControl (const ControlSettings& settings) noexcept;

//==============================================================================
/** The FSYNC settings. */
struct FsyncSettings
{
    int position = 0;
    int width = 1;

    bool operator== (const FsyncSettings& other) const noexcept { return position == other.position && width == other.width; }
    bool operator!= (const FsyncSettings& other) const noexcept { return !operator== (other); }
};

/** Decodes an FSYNC word the way the control panel reads it, for a frame length: the position limited to
    frame length - 1, the width to half the frame length, and a stored width of 0 read as 1.
*/
FsyncSettings decodeFsync (juce::uint16 fsyncWord, int bitsPerFrame) noexcept;

/** Encodes FSYNC settings for a frame length, the width limited to 1..frame length / 2 and the position
    to 0..frame length - 1.
*/
juce::uint16 encodeFsync (const FsyncSettings& settings, int bitsPerFrame) noexcept;

} // namespace TDMRegisterMap
