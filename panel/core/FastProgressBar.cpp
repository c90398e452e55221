#include "FastProgressBar.h"

#include "ThreadedTask.h"

namespace
{
/** Black on a light part of the bar, white on a dark one. */
juce::Colour textColourOn (juce::Colour part)
{
    return part.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
}
} // namespace

FastProgressBar::FastProgressBar (juce::ValueTree tree)
    : juce::ProgressBar (value),
      stateTree (std::move (tree))
{
    followRunning (stateTree);
    stateTree.addListener (this);
}

FastProgressBar::~FastProgressBar()
{
    stateTree.removeListener (this);
}

void FastProgressBar::setProgress (double newValue)
{
    value = juce::jmin (newValue, 1.0);
    repaint();
}

juce::String FastProgressBar::getProgressText() const
{
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

void FastProgressBar::paint (juce::Graphics& g)
{
    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), value, {});
    paintProgressText (g);
}

void FastProgressBar::paintProgressText (juce::Graphics& g) const
{
    // The framework's bar draws its text in one colour across the filled part and the
    // track, which reads poorly on both; here each part gets a colour of its own.
    const auto bounds = getLocalBounds();
    const auto filledWidth = juce::roundToInt (bounds.getWidth() * juce::jlimit (0.0, 1.0, value));
    const std::pair<juce::Rectangle<int>, juce::Colour> parts[] = {
        {bounds.withWidth (filledWidth), findColour (foregroundColourId)},
        {bounds.withTrimmedLeft (filledWidth), findColour (backgroundColourId)},
    };

    g.setFont ((float) getHeight() * 0.6f);

    for (const auto& [area, colour] : parts)
    {
        if (area.isEmpty())
            continue;

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setColour (textColourOn (colour));
        g.drawText (getProgressText(), bounds, juce::Justification::centred, false);
    }
}

void FastProgressBar::visibilityChanged()
{
    // Replaces the framework bar's reaction, which starts its polling timer.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}

void FastProgressBar::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == ThreadedTask::progressProperty)
        setProgress (tree[property]);
    else if (property == ThreadedTask::runningProperty)
        followRunning (tree);
}

void FastProgressBar::followRunning (const juce::ValueTree& tree)
{
    setVisible (tree[ThreadedTask::runningProperty]);
}
