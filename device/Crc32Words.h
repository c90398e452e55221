#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/**
    The CRC the units use over 32-bit words: the register starts at 0xFFFFFFFF and
    each word's bits, least significant first, are shifted into its top while the
    bit shifted out selects an exclusive-or with 0xEDB88320. No table, no final
    inversion; unlike the common CRC-32 of byte streams no word is XORed in.

    An empty input gives 0xFFFFFFFF; the word 0 gives 0xDEBB20E3.
*/
juce::uint32 crc32Words (const juce::uint32* words, size_t count) noexcept;

/** The CRC of a 32-byte calibration block: crc32Words over its first 7 little-endian
    words (bytes 0 to 27); the block stores it in bytes 28 to 31.
*/
juce::uint32 computeCalibrationCRC (const juce::uint8* block) noexcept;
