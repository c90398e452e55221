#pragma once

#include <juce_core/juce_core.h>

namespace velto::session
{

/** Replaces a file's content with a text, line feeds written as CR LF.

    The text goes to a hidden temporary file beside the target, which is moved over
    the target only once written whole: a failure leaves no partial file and never
    costs the old one. Returns false when anything on the way failed.
*/
bool replaceFileWithText (const juce::File& target, const juce::String& text);

} // namespace velto::session
