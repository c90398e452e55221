/*
 * Maps a module type code to the input and output channels and the top sample rate it adds to a
 * unit, and sums the channels over a unit's two slots.
 */
#pragma once

#include <array>
#include <cstdint>

namespace velto::emu
{

/** What a module kind adds to a unit, by type code. */
struct ModuleKindInfo
{
    int inputs = 0, outputs = 0;
    uint32_t maxSampleRate = 192000;
    char letter = '-';
};

// Codes 5, 6 and 11 share one TDM row, the same set isTdmType tests. Any unlisted code, including
// 0, returns the default entry with no channels and the letter '-', which isEmptyType treats as an
// empty slot.
inline ModuleKindInfo moduleKindInfo (uint8_t type) noexcept
{
    switch (type)
    {
        case 1:
            return {4, 2, 192000, 'a'};
        case 2:
            return {4, 2, 192000, 's'};
        case 3:
            return {10, 10, 48000, 'm'};
        case 4:
            return {4, 2, 192000, 'l'};
        case 5:
        case 6:
        case 11:
            return {10, 10, 48000, 't'};
        case 7:
            return {4, 2, 192000, 'c'};
        case 9:
            return {4, 2, 192000, 'h'};
        case 10:
            return {2, 2, 48000, 'b'};
        case 14:
            return {8, 4, 192000, 'z'};
        case 15:
            return {2, 2, 192000, 'd'};
        default:
            return {};
    }
}

inline bool isTdmType (uint8_t type) noexcept { return type == 5 || type == 6 || type == 11; }
inline bool isEmptyType (uint8_t type) noexcept { return moduleKindInfo (type).letter == '-'; }

/** Channel totals of a unit's two slots. */
inline int countInputs (const std::array<uint8_t, 2>& types) noexcept
{
    // Example: slots {1, 3} give 4 + 10 = 14 inputs and 2 + 10 = 12 outputs.
    return moduleKindInfo (types[0]).inputs + moduleKindInfo (types[1]).inputs;
}

inline int countOutputs (const std::array<uint8_t, 2>& types) noexcept
{
    return moduleKindInfo (types[0]).outputs + moduleKindInfo (types[1]).outputs;
}

} // namespace velto::emu
