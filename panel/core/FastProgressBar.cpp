#include "FastProgressBar.h"

#include "ThreadedTask.h"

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
    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), value, getProgressText());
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
