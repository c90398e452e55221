/*
 * Fills an input gain combo box with one of two item sets, and assigns getGain, setGain and
 * getGainDecibels to match how that set encodes gains in item ids. Decade items use the linear
 * gain as their id. Decibel items use decibels plus one, since a combo box cannot use id 0 for an
 * item.
 */
#include "GainCombo.h"

#include <cmath>

namespace
{
constexpr float lowestDecibels = -100.0f;

float toDecibels (float gain)
{
    // Zero, negative or tiny gains are clamped to -100 dB; for example, 0.00001 gives exactly -100
    // dB, while 0 would otherwise be minus infinity.
    return gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), lowestDecibels) : lowestDecibels;
}
} // namespace

GainCombo::GainCombo (int inputKind)
{
    if (inputKind == 0)
        makeDecadeGains();
    else if (inputKind == 8 || inputKind == 9)
        makeDecibelGains();
}

juce::String GainCombo::makeItemText (float decibels)
{
    const auto whole = juce::roundToInt (decibels);
    return (whole > 0 ? "+" : "") + juce::String (whole) + " dB";
}

void GainCombo::makeDecadeGains()
{
    for (auto gain = 1; gain <= 100; gain *= 10)
        addItem (makeItemText (20.0f * std::log10 ((float) gain)), gain);

    getGain = [this]
    { return (float) getSelectedId(); };
    setGain = [this] (float gain)
    { setSelectedId (juce::roundToInt (gain), juce::dontSendNotification); };
    getGainDecibels = [this]
    { return toDecibels (getGain()); };
}

void GainCombo::makeDecibelGains()
{
    for (auto decibels = 0; decibels <= 40; decibels += 10)
        addItem (makeItemText ((float) decibels), decibels + 1);

    getGainDecibels = [this]
    { return (float) (getSelectedId() - 1); };
    getGain = [this]
    {
        const auto decibels = getGainDecibels();
        // -100 dB and below map back to a gain of zero, mirroring the floor in toDecibels.
        return decibels <= lowestDecibels ? 0.0f : std::pow (10.0f, decibels / 20.0f);
    };
    setGain = [this] (float gain)
    { setSelectedId (juce::roundToInt (toDecibels (gain)) + 1, juce::dontSendNotification); };
}
