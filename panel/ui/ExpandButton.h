#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The chevron that opens and closes a channel group: a toggle button that points
    right while its state is off (closed) and down while it is on (open), with a
    one-pixel frame while the mouse is over it.

    The chevron is white unless setSkinColour names a skin colour for it.
*/
class ExpandButton : public juce::Button
{
public:
    /** Makes a toggling button named "ExpandButton"; rotation (radians, clockwise)
        is added to the chevron's angle.
    */
    explicit ExpandButton (float rotation = 0.0f);

    /** Draws the chevron in a colour of the skin (a child type and a colour key). */
    void setSkinColour (const juce::Identifier& skinChildType, const juce::Identifier& colourKey);

    /** The chevron's open path: a box of at most 8 x 5 pixels placed in an area, drawn
        pointing up from its bottom left through the middle of its top to its bottom
        right, then turned clockwise about the box's centre by the quarter turns plus
        the button's rotation (one quarter turn points right, two point down).
    */
    juce::Path createChevron (juce::Rectangle<float> area, int quarterTurns, juce::RectanglePlacement placement) const;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour getChevronColour() const;

    float rotation;
    juce::Identifier skinChildType, colourKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpandButton)
};
