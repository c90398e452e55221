/*
 * Draws the group chevron as a two-pixel stroked path whose direction follows the toggle state:
 * one quarter turn when off, two when on, plus the constructor's rotation. The colour is looked up
 * in the skin on each paint once setSkinColour has named one, otherwise it is white.
 */
#include "ExpandButton.h"

#include "Skin.h"

ExpandButton::ExpandButton (float chevronRotation)
    : juce::Button ("ExpandButton"),
      rotation (chevronRotation)
{
    // Each click flips the toggle state, and paintButton reads that state to pick the chevron's
    // direction.
    setClickingTogglesState (true);
}

void ExpandButton::setSkinColour (const juce::Identifier& childType, const juce::Identifier& key)
{
    skinChildType = childType;
    colourKey = key;
    repaint();
}

juce::Colour ExpandButton::getChevronColour() const
{
    // A default Identifier is not valid, so the chevron stays white until setSkinColour has set
    // both identifiers.
    if (skinChildType.isValid() && colourKey.isValid())
        return getSkinColour (getSkin(), skinChildType, colourKey);

    return juce::Colours::white;
}

juce::Path ExpandButton::createChevron (juce::Rectangle<float> area, int quarterTurns, juce::RectanglePlacement placement) const
{
    // The box keeps its 8 x 5 size but shrinks to a smaller area; for example, a 6 x 20 area gives
    // a 6 x 5 box.
    const juce::Rectangle<float> size (juce::jmin (8.0f, area.getWidth()), juce::jmin (5.0f, area.getHeight()));
    // Adding doNotResize makes the placement only position the box and leaves its size alone.
    const auto box = juce::RectanglePlacement (placement.getFlags() | juce::RectanglePlacement::doNotResize).appliedTo (size, area);

    juce::Path chevron;
    chevron.startNewSubPath (box.getBottomLeft());
    chevron.lineTo (box.getCentreX(), box.getY());
    chevron.lineTo (box.getBottomRight());

    // Screen y grows downward, so a positive angle turns clockwise; with one quarter turn and zero
    // rotation, the upward apex ends up pointing right.
    const auto angle = (float) quarterTurns * juce::MathConstants<float>::halfPi + rotation;
    chevron.applyTransform (juce::AffineTransform::rotation (angle, box.getCentreX(), box.getCentreY()));
    return chevron;
}

void ExpandButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto colour = getChevronColour();
    const auto bounds = getLocalBounds().toFloat();
    const auto chevron = createChevron (bounds, getToggleState() ? 2 : 1, juce::RectanglePlacement::centred);

    g.setColour (colour);

    if (!g.isClipEmpty() && !chevron.isEmpty())
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The frame shows only while the mouse is over the button.
    if (shouldDrawButtonAsHighlighted)
        g.drawRect (bounds, 1.0f);
}
