#pragma once

#include "IconSet.h"

//==============================================================================
/**
    A button drawn from an icon of the icon set: the icon's normal drawable while the
    toggle state is off, its alternate while it is on, on a rounded frame of the icon
    skin's button colours while the mouse is over it or presses it.

    A disabled button (itself or through a parent) shows the normal drawable faded to
    0.2 and no frame; so does a toggled one whose icon has no alternate. The button
    does not own its icon, which must outlive it (the icon set's icons live until
    shutdown).
*/
class SVGButton : public juce::Button
{
public:
    /** Makes a button with a name and an icon; an icon marked bufferedToImage makes the
        button keep a cached image of itself.
    */
    SVGButton (const juce::String& buttonName, const SkinnedIcon& icon);

    /** Fills the button's rounded frame: the whole area in the outline colour, then the
        area inset by 5 % of the height in the fill colour.
    */
    void drawBackground (juce::Graphics&, juce::Colour outlineColour, juce::Colour fillColour);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawIcon (juce::Graphics&, const juce::Drawable& drawable, float sizeFactor, float opacity) const;

    const SkinnedIcon& icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGButton)
};
