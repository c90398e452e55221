#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Tells whether the mouse is over a component or any of its children, and repaints
    the component when that changes, so a row can light up under the mouse however
    deep the child it is over.

    Enter and exit events of the component and all nested children keep the answer
    current; while the mouse is over, a 100 ms check catches an exit that never came
    (the pointer left through a child that went away, or the window lost the mouse).
    The watcher holds the component weakly: once the component is deleted, its
    callbacks do nothing. Use it on the message thread.
*/
class MouseWatcher : public juce::MouseListener,
                     private juce::Timer
{
public:
    MouseWatcher() = default;

    /** Stops the check and leaves the component's listeners when it still exists. */
    ~MouseWatcher() override;

    /** Watches a component and all its nested children. */
    void watch (juce::Component& component);

    /** True while the mouse is over the watched component or one of its children. */
    bool isMouseOver() const noexcept { return mouseIsOver; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void setMouseOver (bool isOver);

    juce::Component::SafePointer<juce::Component> watched;
    bool mouseIsOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseWatcher)
};
