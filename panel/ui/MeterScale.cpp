/*
 * Lays out a meter's scale labels: computeTicks turns the bar width into a wanted tick density,
 * niceNumber rounds that density so its inverse is a nice step, and each multiple of the step
 * becomes a MeterTick labelled by formatTickValue and measured in the given font.
 */
#include "MeterScale.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
constexpr int pixelsPerTick = 65;
}

double niceNumber (double x)
{
    if (!std::isfinite (x) || x == 0.0)
        return 0.0;

    static constexpr double niceMantissas[] = {1, 1, 2, 4, 4, 5, 10, 10, 10, 10, 10};

    const auto exponent = std::floor (std::log10 (std::abs (x)));
    // Example: 0.0645 has exponent -2, so 6.45 floors to 6, which the table maps to 10, giving
    // 0.1; the limit keeps the index inside the table's eleven entries.
    const auto mantissa = juce::jlimit (0.0, 10.0, std::floor (x * std::pow (10.0, -exponent)));
    return std::pow (10.0, exponent) * niceMantissas[(int) mantissa];
}

juce::String formatTickValue (double value)
{
    std::ostringstream text;
    // The classic locale keeps a dot as the decimal separator whatever the user's locale is.
    text.imbue (std::locale::classic());
    text.precision (6);
    text << value + 0.0; // adding zero turns -0 into 0
    return text.str();
}

juce::Array<MeterTick> computeTicks (float minimum, float maximum, int barWidth, const juce::Font& font)
{
    juce::Array<MeterTick> ticks;

    const auto count = barWidth / pixelsPerTick;
    const auto range = (double) maximum - (double) minimum;
    if (count < 1 || !(range > 0.0))
        return ticks;

    const auto density = count / range;
    const auto nice = niceNumber (density);
    if (!(density > 0.0) || !(nice > 0.0))
        return ticks;

    // Example: a 390-pixel bar over -90 to 0 wants 6 ticks, a density of 0.0667, which rounds to
    // 0.1, so the step is 10.
    const auto step = 1.0 / nice;
    const auto first = std::nearbyint (minimum / step); // halves to even
    const auto positionOf = [&] (double value)
    { return (float) ((value - minimum) / range * barWidth); };
    const auto addTick = [&] (double value, float position)
    {
        const auto text = formatTickValue (value);
        ticks.add ({text, (float) value, position, font.getStringWidthFloat (text)});
    };

    // Each value is a whole multiple of the step, so no rounding error piles up.
    auto index = first;
    for (; index * step < maximum; index += 1.0)
        addTick (index * step, positionOf (index * step));

    addTick (maximum, positionOf (index * step));
    return ticks;
}
