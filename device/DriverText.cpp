#include "DriverText.h"

#include <vector>

namespace DriverText
{
juce::String toString (const char16_t* text, size_t maxChars)
{
    if (text == nullptr)
        return {};

    size_t length = 0;

    while (length < maxChars && text[length] != 0)
        ++length;

    // A copy with its own terminator, so the reader never runs past the driver's buffer.
    std::vector<juce::CharPointer_UTF16::CharType> copy (length + 1, 0);

    for (size_t i = 0; i < length; ++i)
        copy[i] = static_cast<juce::CharPointer_UTF16::CharType> (text[i]);

    return juce::String (juce::CharPointer_UTF16 (copy.data()));
}

void copyTo (const juce::String& text, char16_t* buffer, size_t maxChars)
{
    if (buffer == nullptr || maxChars == 0)
        return;

    std::fill (buffer, buffer + maxChars, char16_t (0));
    auto utf16 = text.toUTF16();
    const auto* units = utf16.getAddress();
    size_t count = 0;

    while (count + 1 < maxChars && units[count] != 0)
        ++count;

    // Never leave half of a surrogate pair at the cut.
    if (count > 0 && count + 1 == maxChars && (static_cast<char16_t> (units[count - 1]) & 0xfc00) == 0xd800)
        --count;

    for (size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<char16_t> (units[i]);
}
} // namespace DriverText
