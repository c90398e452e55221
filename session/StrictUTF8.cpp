/*
 * Decodes each multi-byte sequence to its code point, so the range, overlong and surrogate checks
 * test the value itself rather than byte patterns.
 */
#include "StrictUTF8.h"

namespace velto::session
{

bool isStrictUTF8 (const juce::uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const size_t length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 0));

        if (length == 0 || lead > 0xF4 || i + length > size)
            return false;

        juce::uint32 codePoint = lead & (0xFFu >> (length + 1));

        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3Fu);
        }

        // Indexed by length, the least code point that needs that many bytes: C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        const juce::uint32 smallest[] = {0, 0, 0x80, 0x800, 0x10000};

        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;

        i += length;
    }

    return true;
}

} // namespace velto::session
