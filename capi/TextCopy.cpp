#include "TextCopy.h"

#include <cstring>

namespace velto::api
{

namespace
{
    bool isContinuationByte (char c) noexcept
    {
        return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
    }
} // namespace

size_t copyUtf8Text (const std::string& text, char* buffer, size_t bufferSize) noexcept
{
    if (buffer == nullptr || bufferSize == 0)
        return 0;

    size_t count = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;

    // A cut inside a multi-byte sequence would leave the caller invalid UTF-8.
    if (count < text.size())
        while (count > 0 && isContinuationByte (text[count]))
            --count;

    std::memcpy (buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

} // namespace velto::api
