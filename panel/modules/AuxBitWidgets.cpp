/*
 * Paints an AUX switch and its numbered disc. The switch draws a vertical track between fixed
 * heights, with a knob at the top end when on or the bottom end when off, and a bold 0 or 1 above.
 * The knob and track scale with the button's width.
 */
#include "AuxBitWidgets.h"

namespace
{
const juce::Colour disabledColour{0xff999999};
const juce::Colour onTextColour{0xffffffff};
const juce::Colour offTextColour{0xff999999};
const juce::Colour bitLabelDiscColour{0xde555555};

// Ends of the switch's track, from the top of the button.
constexpr float trackTop = 27.3f;
constexpr float trackBottom = 42.7f;
constexpr float numberHeight = 17.3f;

// An off switch shows its track darker: each of red, green and blue divided by 1.4.
juce::Colour darkenedForOff (juce::Colour colour)
{
    // Example: a component of 255 becomes 182, as 255 / 1.4 is about 182.1 and the cast drops the
    // fraction.
    const auto darken = [] (juce::uint8 component)
    { return (juce::uint8) (component / 1.4); };
    return juce::Colour (darken (colour.getRed()), darken (colour.getGreen()), darken (colour.getBlue()), colour.getAlpha());
}
} // namespace

//==============================================================================
AuxBitToggle::AuxBitToggle (int bitNumber)
    : bit (bitNumber)
{
}

juce::Colour AuxBitToggle::getSwitchColour() const
{
    // Takes the slider track colour from the look and feel while enabled, so a theme change
    // recolours every enabled switch.
    return isEnabled() ? findColour (juce::Slider::trackColourId) : disabledColour;
}

void AuxBitToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto width = (float) getWidth();
    const auto centreX = width / 2.0f;
    const auto on = getToggleState();
    const auto colour = getSwitchColour();

    juce::Path track;
    track.startNewSubPath (centreX, trackTop);
    track.lineTo (centreX, trackBottom);
    g.setColour (on ? colour : darkenedForOff (colour));
    // The stroke is 20% of the width, with rounded ends; a 22 px wide button gets a 4.4 px track.
    g.strokePath (track, juce::PathStrokeType (0.2f * width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto knobDiameter = width / 2.0f;
    g.setColour (colour);
    // The knob is half the width across, centred on the track's top end when on and its bottom end
    // when off.
    g.fillEllipse (juce::Rectangle<float> (knobDiameter, knobDiameter).withCentre ({centreX, on ? trackTop : trackBottom}));

    g.setFont (g.getCurrentFont().boldened());
    g.setColour (on ? onTextColour : offTextColour);
    g.drawText (on ? "1" : "0", juce::Rectangle<float> (0.0f, 0.0f, width, numberHeight), juce::Justification::centred, true);
}

//==============================================================================
AuxBitLabel::AuxBitLabel (int numberToShow)
    : number (numberToShow)
{
}

void AuxBitLabel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (bitLabelDiscColour);
    // Leaves a 3 px margin on every side; jmax keeps the size non-negative for bounds under 6 px.
    g.fillEllipse (3.0f, 3.0f, juce::jmax (0.0f, width - 6.0f), juce::jmax (0.0f, height - 6.0f));

    g.setColour (juce::Colours::white);
    g.drawText (juce::String (number), juce::Rectangle<float> (0.0f, 0.0f, width, height), juce::Justification::centred, true);
}
