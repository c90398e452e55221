/*
 * Checks copyUtf8Text, which copies a UTF-8 string into a caller buffer, stops only at character
 * boundaries, always writes a terminator when there is room, and returns the number of text bytes
 * copied.
 */
#include "capi/TextCopy.h"

#include <gtest/gtest.h>

#include <cstring>

using velto::api::copyUtf8Text;

TEST (TextCopy, CutsOnlyAtCharacterBoundariesAndAlwaysTerminates)
{
    // 1-, 2-, 3- and 4-byte characters: 10 bytes in all.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

    // A buffer of n bytes leaves n - 1 for text. For example, n = 10 gives 9 bytes, but the 4-byte
    // character would need bytes 7 to 10, so the copy stops after 6.
    const struct
    {
        size_t bufferSize;
        size_t copied;
    } cases[] = {
        {1, 0},
        {2, 1},
        {3, 1},
        {4, 3},
        {5, 3},
        {6, 3},
        {7, 6},
        {8, 6},
        {9, 6},
        {10, 6},
        {11, 10},
        {40, 10},
    };

    for (const auto& c : cases)
    {
        char buffer[48];
        std::memset (buffer, 'x', sizeof (buffer));

        EXPECT_EQ (copyUtf8Text (text, buffer, c.bufferSize), c.copied) << c.bufferSize;
        EXPECT_EQ (std::string (buffer), text.substr (0, c.copied)) << c.bufferSize;
        // The 'x' fill at buffer[bufferSize] shows whether anything was written past the stated
        // size.
        EXPECT_EQ (buffer[c.bufferSize], 'x') << "wrote past the buffer of " << c.bufferSize;
    }
}

// A size of zero or a null buffer copies nothing and returns 0.
TEST (TextCopy, NothingIsWrittenWithoutABuffer)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ (copyUtf8Text ("abc", buffer, 0), 0u);
    EXPECT_EQ (buffer[0], 'x');
    EXPECT_EQ (copyUtf8Text ("abc", nullptr, 4), 0u);
}
