#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto
{

/** Bytes of TEDS memory that a unit returns for one input: the whole answer to a GET of the
    input's TEDS control (entity 161, selector 133, channel = the input, 128 bytes).
*/
constexpr size_t tedsImageSize = 128;

/**
    Builds TEDS memory images bit by bit, in the layout the device layer reads.

    The image is one little-endian bit stream: stream bit k is bit (k mod 8) of
    byte (k div 8), and a field's lowest bit is written first. The writer keeps a
    running position, like the reader; bits past the end of the image are dropped,
    so a template may be written into an image too short for it.

    Plain C++17 without JUCE: the emulating driver library serves these images, and
    the tests build theirs with the same code.
*/
class TEDSImageWriter
{
public:
    /** Starts an image of the given size with every bit set to fillByte's pattern. */
    explicit TEDSImageWriter (size_t numBytes = tedsImageSize, uint8_t fillByte = 0)
        : bytes (numBytes, fillByte)
    {
    }

    /** Writes the lowest numBits bits of value at the current position and moves on.
        Bits beyond the 64 of value are written as 0; a negative count writes nothing.
    */
    void writeBits (uint64_t value, int numBits)
    {
        for (int i = 0; i < numBits; ++i)
        {
            const bool bit = i < 64 && ((value >> i) & 1u) != 0;
            setBit (position + static_cast<int64_t> (i), bit);
        }

        position += std::max (0, numBits);
    }

    /** Moves the position on without touching the bits in between. */
    void skipBits (int numBits) { position += std::max (0, numBits); }

    /** Sets every bit from the position to the end of the image to 0 or 1. */
    void fillRest (bool bit)
    {
        for (auto k = position; k < totalBits(); ++k)
            setBit (k, bit);
    }

    /** The index of the next stream bit to write. */
    int64_t getPosition() const { return position; }

    /** The image size in bits. */
    int64_t totalBits() const { return static_cast<int64_t> (bytes.size()) * 8; }

    /** The image as written so far. */
    const std::vector<uint8_t>& getImage() const { return bytes; }

    //==============================================================================
    /** The 5-bit code of a character: space 0, A-Z 1-26, then , . / _ @ as 27-31.
        Lower-case letters take the upper-case code; any other character is a space.
    */
    static uint32_t characterCode5 (char c)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');

        if (c >= 'A' && c <= 'Z')
            return static_cast<uint32_t> (c - 'A' + 1);

        const std::string punctuation = ",./_@";
        const auto index = punctuation.find (c);
        return index == std::string::npos ? 0u : static_cast<uint32_t> (27 + index);
    }

    /** Writes numChars 5-bit characters, the first in the lowest bits; a short text is
        padded with spaces.
    */
    void writeCharacters5 (const std::string& text, int numChars)
    {
        for (int i = 0; i < numChars; ++i)
            writeBits (i < static_cast<int> (text.size()) ? characterCode5 (text[(size_t) i]) : 0u, 5);
    }

    /** Writes numChars 7-bit ASCII characters; a short text is padded with code 0. */
    void writeCharacters7 (const std::string& text, int numChars)
    {
        for (int i = 0; i < numChars; ++i)
            writeBits (i < static_cast<int> (text.size()) ? static_cast<uint32_t> (text[(size_t) i] & 0x7f) : 0u, 7);
    }

    //==============================================================================
    /** The largest raw value of a field of numBits bits (up to 32). */
    static uint32_t maxRaw (int numBits)
    {
        return numBits >= 32 ? 0xffffffffu : (numBits <= 0 ? 0u : (1u << numBits) - 1u);
    }

    /** The raw code of a linear value (start + raw x step), rounded and kept in range. */
    static uint32_t encodeLinear (double value, double start, double step, int numBits)
    {
        return clampRaw ((value - start) / step, numBits);
    }

    /** The raw code of a relative-resolution value (start x (1 + 2 x tolerance/100) ^ raw),
        rounded and kept in range. A value at or below start gives 0.
    */
    static uint32_t encodeRelativeResolution (double value, double start, double tolerancePercent, int numBits)
    {
        if (!(value > start))
            return 0;

        return clampRaw (std::log (value / start) / std::log (1.0 + 2.0 * tolerancePercent / 100.0), numBits);
    }

    /** Days from 1 January 1998 to the given calendar date (proleptic Gregorian, no time zone). */
    static int64_t daysSince1998 (int year, int month, int day)
    {
        return daysFromCivil (year, month, day) - daysFromCivil (1998, 1, 1);
    }

    /** Days from 1 January 1970 to a calendar date; valid for every representable year. */
    static int64_t daysFromCivil (int64_t year, int month, int day)
    {
        year -= month <= 2 ? 1 : 0;
        const int64_t era = (year >= 0 ? year : year - 399) / 400;
        const int64_t yearOfEra = year - era * 400;
        const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }

private:
    static uint32_t clampRaw (double raw, int numBits)
    {
        const auto rounded = std::round (raw);

        if (!(rounded > 0.0))
            return 0;

        const auto limit = static_cast<double> (maxRaw (numBits));
        return rounded >= limit ? maxRaw (numBits) : static_cast<uint32_t> (rounded);
    }

    void setBit (int64_t k, bool bit)
    {
        if (k < 0 || k >= totalBits())
            return;

        const auto mask = static_cast<uint8_t> (1u << (k % 8));
        auto& byte = bytes[static_cast<size_t> (k / 8)];
        byte = static_cast<uint8_t> (bit ? (byte | mask) : (byte & ~mask));
    }

    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

//==============================================================================
/** The Basic TEDS that opens every image (64 bits). */
struct BasicTEDSValues
{
    uint32_t manufacturerId = 43;    ///< 14 bits
    uint32_t modelNumber = 2150;     ///< 15 bits
    char versionLetter = 'B';        ///< one 5-bit character
    uint32_t versionNumber = 1;      ///< 6 bits
    uint32_t serialNumber = 2081437; ///< 24 bits
};

/** A calendar date. */
struct TEDSDate
{
    int year = 1998, month = 1, day = 1;
};

/** Two sensitivities of a microphone that offers both (select case A set). */
struct DualSensitivity
{
    uint32_t defaultSensitivity = 1;  ///< 0 none, 1 low, 2 high (2 bits)
    bool supportsMultiplexer = false; ///< "%Passive"
    double lowVoltsPerPascal = 0.0125;
    double highVoltsPerPascal = 0.05;
};

/** The transfer-function block of the microphone template (select case C set). */
struct MicrophoneTransferFunction
{
    uint32_t responseType = 0; ///< 0 actuator, 1 corrected
    double lowestHighPassHz = 2.0;
    double highPassHz = 3.0;
    double lowPassLiftHz = 500.0;
    double liftRatio = 1.5;
    double resonanceHz = 20000.0;
    double resonanceQ = 1.2;
    double secondResonanceHz = 40000.0;
    double secondResonanceQ = 0.8;
};

/** What a microphone with a built-in preamplifier (template 27) stores, in physical units.
    The defaults describe a plausible half-inch free-field measurement microphone.
*/
struct MicrophoneTEDS
{
    BasicTEDSValues basic;
    double sensitivityVoltsPerPascal = 0.0502; ///< used when dual is empty (select case A clear)
    std::optional<DualSensitivity> dual;
    double referenceFrequencyHz = 250.0;
    uint32_t polarization = 0;              ///< 0 prepolarized, 1 28 V, 2 200 V
    std::optional<double> testGainDecibels; ///< select case B
    uint32_t microphoneType = 0;            ///< 0 free field, 1 pressure, 2 random, 3 other
    uint32_t microphoneSize = 1;            ///< 0 1", 1 1/2", 2 1/4", 3 1/8"
    double equivalentVolumeCubicMetres = 1.0e-8;
    std::optional<MicrophoneTransferFunction> transferFunction = MicrophoneTransferFunction{};
    uint32_t polarity = 0; ///< 0 positive, 1 negative
    TEDSDate calibrationDate{2026, 3, 12};
    std::string calibrationInitials = "KLM"; ///< three 5-bit characters
    uint32_t calibrationPeriodDays = 365;    ///< 12 bits
    uint32_t measurementLocationId = 12;     ///< 11 bits
};

/** Template id of a microphone with built-in preamplifier. */
constexpr uint32_t microphoneTemplateId = 27;

/** Writes the 64 bits of Basic TEDS at the writer's position. */
inline void writeBasicTEDS (TEDSImageWriter& writer, const BasicTEDSValues& basic)
{
    writer.writeBits (basic.manufacturerId, 14);
    writer.writeBits (basic.modelNumber, 15);
    writer.writeCharacters5 (std::string (1, basic.versionLetter), 1);
    writer.writeBits (basic.versionNumber, 6);
    writer.writeBits (basic.serialNumber, 24);
}

/** Writes a template header: the 2-bit selector and, for selector 0, the 8-bit template id. */
inline void writeTemplateHeader (TEDSImageWriter& writer, uint32_t templateId, uint32_t selector = 0)
{
    writer.writeBits (selector, 2);

    if (selector == 0)
        writer.writeBits (templateId, 8);
}

/** Writes the fields of template 27 (without its header) at the writer's position. */
inline void writeMicrophoneTemplate (TEDSImageWriter& writer, const MicrophoneTEDS& mic)
{
    using W = TEDSImageWriter;

    writer.writeBits (mic.dual ? 1 : 0, 1);

    if (mic.dual)
    {
        writer.writeBits (mic.dual->defaultSensitivity, 2);
        writer.writeBits (mic.dual->supportsMultiplexer ? 1 : 0, 1);
        writer.writeBits (W::encodeRelativeResolution (mic.dual->lowVoltsPerPascal, 0.00001, 0.01, 16), 16);
        writer.writeBits (W::encodeRelativeResolution (mic.dual->highVoltsPerPascal, 0.00001, 0.01, 16), 16);
    }
    else
    {
        writer.writeBits (W::encodeRelativeResolution (mic.sensitivityVoltsPerPascal, 0.00001, 0.01, 16), 16);
    }

    writer.writeBits (W::encodeRelativeResolution (mic.referenceFrequencyHz, 0.35, 1.75, 8), 8);
    writer.writeBits (mic.polarization, 2);

    writer.writeBits (mic.testGainDecibels ? 1 : 0, 1);

    if (mic.testGainDecibels)
        writer.writeBits (W::encodeLinear (*mic.testGainDecibels, 0.0, 0.1, 10), 10);

    writer.writeBits (mic.microphoneType, 2);
    writer.writeBits (mic.microphoneSize, 2);
    writer.writeBits (W::encodeLinear (mic.equivalentVolumeCubicMetres, 0.0, 0.000000001, 8), 8);

    writer.writeBits (mic.transferFunction ? 1 : 0, 1);

    if (const auto& tf = mic.transferFunction)
    {
        writer.writeBits (tf->responseType, 1);
        writer.writeBits (W::encodeRelativeResolution (tf->lowestHighPassHz, 0.005, 5.0, 7), 7);
        writer.writeBits (W::encodeRelativeResolution (tf->highPassHz, 0.05, 1.0, 8), 8);
        writer.writeBits (W::encodeRelativeResolution (tf->lowPassLiftHz, 5.0, 2.0, 7), 7);
        writer.writeBits (W::encodeRelativeResolution (tf->liftRatio, 1.0, 0.15, 8), 8);
        writer.writeBits (W::encodeRelativeResolution (tf->resonanceHz, 2000.0, 1.0, 8), 8);
        writer.writeBits (W::encodeRelativeResolution (tf->resonanceQ, 0.2, 1.0, 8), 8);
        writer.writeBits (W::encodeRelativeResolution (tf->secondResonanceHz, 10000.0, 3.0, 6), 6);
        writer.writeBits (W::encodeRelativeResolution (tf->secondResonanceQ, 0.2, 3.0, 8), 8);
    }

    writer.writeBits (mic.polarity, 1);

    const auto days = W::daysSince1998 (mic.calibrationDate.year, mic.calibrationDate.month, mic.calibrationDate.day);
    writer.writeBits (static_cast<uint64_t> (std::clamp<int64_t> (days, 0, 0xffff)), 16);
    writer.writeCharacters5 (mic.calibrationInitials, 3);
    writer.writeBits (mic.calibrationPeriodDays, 12);
    writer.writeBits (mic.measurementLocationId, 11);
}

/** A whole 128-byte image of a microphone: Basic TEDS, one template-27 header and
    template, then zeros (which read as a header of template id 0 and end the list).
*/
inline std::vector<uint8_t> makeMicrophoneTEDSImage (const MicrophoneTEDS& mic = {})
{
    TEDSImageWriter writer;
    writeBasicTEDS (writer, mic.basic);
    writeTemplateHeader (writer, microphoneTemplateId);
    writeMicrophoneTemplate (writer, mic);
    return writer.getImage();
}

/** The image of an input without TEDS memory: every bit reads as 1. */
inline std::vector<uint8_t> makeAbsentTEDSImage()
{
    return std::vector<uint8_t> (tedsImageSize, 0xff);
}

} // namespace velto
