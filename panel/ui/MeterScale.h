#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** One label of a meter's scale: its text, its value in display units, where it sits
    (pixels from the bar's left edge, the label centred there) and its text's width.
*/
struct MeterTick
{
    juce::String text;
    float value = 0.0f;
    float position = 0.0f;
    float width = 0.0f;
};

/** Rounds a positive number to a "nice" one of its decade: the leading digit 0 or 1
    gives 1, 2 gives 2, 3 and 4 give 4, 5 gives 5 and 6 to 9 give 10 (so 0.0645 gives
    0.1 and 3.5 gives 4). Zero, a negative or a non-finite number gives 0 or a power
    of ten that callers treat as no scale.
*/
double niceNumber (double x);

/** A tick value as its label: the shortest general form with up to six significant
    digits and no trailing zeros ("-90", "2.5"), never "-0", whatever the locale.
*/
juce::String formatTickValue (double value);

/** The labels of a scale from minimum to maximum over a bar of the given width: about
    one label per 65 pixels on nice steps, then one for the maximum placed where the
    next step would fall (so it may lie past the bar's end, where it is not drawn).
    Widths are measured in the given font. A bar under 65 pixels or an empty range has
    no labels.
*/
juce::Array<MeterTick> computeTicks (float minimum, float maximum, int barWidth, const juce::Font& font);
