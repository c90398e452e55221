#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/*
    Reading the values of a session file, the same way in the control panel and in
    VeltoCLI, so that a file either program wrote means the same to both and a value
    one program refuses the other refuses too.

    A parsed file holds every value as a text; a session tree built from a unit holds
    ints, bools and doubles. Each reader takes either and gives nothing for a value that
    is not wholly of its kind: no reader guesses at "12abc" or skips what follows a
    number. Blanks around a text are ignored.
*/
namespace velto::session
{

/** Whether a whole number may carry a sign: only where a negative value means something. */
enum class Sign
{
    none,
    allowed
};

/** A flag: a whole number (any non-zero one is on) or true/false, yes/no, on/off in any case. */
std::optional<bool> readFlag (const juce::var& value);

/** A whole number of the int range: decimal digits, a sign in front only where allowed,
    and at most a fraction of zeros ("20.0" is 20, as a double is written).
*/
std::optional<int> readWholeNumber (const juce::var& value, Sign sign = Sign::none);

/** A finite decimal number: an optional sign, digits with an optional fraction (or a
    fraction alone, ".5") and an optional exponent ("1e-05").
*/
std::optional<double> readDecimal (const juce::var& value);

/** A stored input gain code: a decimal of 0 to below 256, cut to its whole part (a gain
    the control panel has set is kept as a double, "31.62277660168379" for code 31).
*/
std::optional<int> readGainCode (const juce::var& value);

} // namespace velto::session
