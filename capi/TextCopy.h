#pragma once

#include <cstddef>
#include <string>

namespace velto::api
{

/** Copies UTF-8 text into a caller's buffer: at most bufferSize - 1 bytes and a
    terminating zero, cut back to a character boundary so no multi-byte character
    is split. Writes nothing when buffer is null or bufferSize is 0.
    Returns the number of text bytes copied (the terminating zero not counted).
*/
size_t copyUtf8Text (const std::string& text, char* buffer, size_t bufferSize) noexcept;

} // namespace velto::api
