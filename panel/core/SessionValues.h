#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/*
    Reading the values of a session tree, whose properties a session file turns into
    texts of any content: as an int, a flag or a double, the way the session file
    format defines them, without the undefined conversions juce::var has for huge or
    odd values (see TreeValues.h).
*/

/** The whole number of a value (leading decimal digits of a text), limited to the int range. */
int readSessionInt (const juce::var& value) noexcept;

/** A flag: a non-zero number, or a text reading as one or being "true" or "yes" in any case. */
bool readSessionFlag (const juce::var& value) noexcept;

/** A number: ints, bools and doubles as they are; a text only when the whole of it reads
    as a decimal number ("31.62", "-1", "1e2"). Anything else gives NaN.
*/
double readSessionDouble (const juce::var& value) noexcept;
