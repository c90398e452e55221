#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/*
    Reading the values of the session tree, which hold what the unit gave, what a view
    set or what a session file held: as an int, a flag or a double, without the
    undefined conversions juce::var has for huge or odd values (see TreeValues.h).

    Loading a file checks its values with the stricter readers both programs share
    (session/ValueReaders.h); these give every value some reading, and the same one
    for any value that the shared readers take.
*/

/** The whole number of a value (leading decimal digits of a text), limited to the int range. */
int readSessionInt (const juce::var& value) noexcept;

/** A flag: a non-zero number, true/yes/on in any case, or a text reading as a non-zero number. */
bool readSessionFlag (const juce::var& value) noexcept;

/** A number: ints, bools and doubles as they are; a text only when the whole of it reads
    as a decimal number ("31.62", "-1", "1e2"). Anything else gives NaN.
*/
double readSessionDouble (const juce::var& value) noexcept;

/** Whether two values say the same: numbers (ints, bools, doubles, texts that read as
    one) as numbers, anything else as text.
*/
bool isSameSessionValue (const juce::var& first, const juce::var& second);
