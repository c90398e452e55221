#pragma once

#include <juce_core/juce_core.h>

namespace velto::session
{

/** Well-formed UTF-8 without NUL, overlong forms, surrogates or code points beyond
    U+10FFFF.

    Text that fails this is never turned into a juce::String by the program: the
    conversion would quietly make other text of it (another file name, or for the XML
    parser, which steps over malformed sequences by their lead byte alone, a read past
    the end of the text).
*/
bool isStrictUTF8 (const juce::uint8* bytes, size_t size);

} // namespace velto::session
