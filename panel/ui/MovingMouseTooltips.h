#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    The tooltips of a panel, shown while the mouse moves over it.

    A juce::TooltipWindow asks the window system where the mouse is about eighteen
    times a second for as long as it exists, which costs an idle program more than
    anything else it does. This keeps a TooltipWindow (a child of the panel, with the
    framework's delay) only while it can be needed: it is made when the mouse moves
    over the panel or one of its children, and removed once the mouse has not moved
    there for a rest time, five seconds unless told otherwise (a tip still shown goes
    with it).

    Call removeWhenIdle() now and then (the panel does it on its heartbeat). Use it on
    the message thread; the panel must outlive it.
*/
class MovingMouseTooltips : public juce::MouseListener
{
public:
    /** How long the tooltip window stays by default after the mouse last moved over
        the panel.
    */
    static constexpr juce::uint32 defaultRestMilliseconds = 5000;

    /** Watches the mouse over the panel and all its children. */
    explicit MovingMouseTooltips (juce::Component& panel, juce::uint32 restMilliseconds = defaultRestMilliseconds);
    ~MovingMouseTooltips() override;

    /** Removes the tooltip window once the mouse has rested or been away long enough. */
    void removeWhenIdle();

    /** The tooltip window while there is one, else null. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return window.get(); }

    /** @internal */
    void mouseEnter (const juce::MouseEvent&) override { mouseMoved(); }
    /** @internal */
    void mouseMove (const juce::MouseEvent&) override { mouseMoved(); }
    /** @internal */
    void mouseDrag (const juce::MouseEvent&) override { mouseMoved(); }

private:
    void mouseMoved();

    juce::Component& panel;
    juce::uint32 restMilliseconds;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastMove = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MovingMouseTooltips)
};
