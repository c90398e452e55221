#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace detail
{
/** Holds the bar's value in a base class, so it exists before the framework's progress
    bar, which reads it while being constructed.
*/
struct FastProgressBarValue
{
    double value = 0.0;
};
} // namespace detail

//==============================================================================
/**
    A progress bar bound to a task's state tree.

    It shows the tree's "Progress" (at most 1.0; no lower bound) as a bar with the
    rounded percentage, e.g. "42%", and is visible exactly while the tree's "Running" is
    true (read at construction, then followed). Changes in trees below the bound tree
    move it too, so a bar bound to the task queue's tree follows its module children.

    The percentage is black or white, whichever reads on the part of the bar it is
    drawn over: the filled part (ProgressBar::foregroundColourId) or the track
    (ProgressBar::backgroundColourId).

    Progress is pushed: the bar repaints when a value arrives, and never polls on a timer
    as the framework's bar does. Tree changes must happen on the message thread (tasks
    post theirs there).
*/
class FastProgressBar : private detail::FastProgressBarValue,
                        public juce::ProgressBar,
                        private juce::ValueTree::Listener
{
public:
    /** Binds the bar to a tree and follows its "Running" and "Progress". */
    explicit FastProgressBar (juce::ValueTree stateTree);

    ~FastProgressBar() override;

    /** Shows a new value, limited to at most 1.0, and repaints the whole bar. */
    void setProgress (double newValue);

    /** The value the bar draws. */
    double getProgress() const noexcept { return value; }

    /** The text the bar draws: the value as a rounded percentage, e.g. "42%". */
    juce::String getProgressText() const;

protected:
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    void paintProgressText (juce::Graphics& g) const;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void followRunning (const juce::ValueTree& tree);

    juce::ValueTree stateTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FastProgressBar)
};
