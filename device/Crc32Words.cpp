/*
 * Computes the units' word-wise CRC and applies it to a calibration block's seven data words.
 */
#include "Crc32Words.h"

#include "LittleEndian.h"

juce::uint32 crc32Words (const juce::uint32* words, size_t count) noexcept
{
    juce::uint32 crc = 0xffffffff;

    for (size_t i = 0; i < count; ++i)
    {
        for (int bit = 0; bit < 32; ++bit)
        {
            const bool carry = (crc & 1) != 0;
            // Each data bit enters at bit 31 while the bit leaving bit 0 decides the XOR.
            crc = (crc >> 1) | (((words[i] >> bit) & 1u) << 31);

            if (carry)
                crc ^= 0xedb88320;
        }
    }

    return crc;
}

juce::uint32 computeCalibrationCRC (const juce::uint8* block) noexcept
{
    juce::uint32 words[7];

    for (int i = 0; i < 7; ++i)
        words[i] = LittleEndian::read (block + 4 * i, 4);

    return crc32Words (words, 7);
}
