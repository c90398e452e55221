/*
 * Draws the two looks of a channel strip's combo boxes: a plain rounded box whose centred text
 * fills it, and a small box showing only a chevron.
 */
#include "ChannelComboLookAndFeel.h"

namespace
{
constexpr float cornerSize = 3.0f;
}

void ChannelComboLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Insetting the label by one pixel on each side keeps its text off the outline that
    // drawComboBox draws.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
}

void ChannelComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel offset with one pixel less of size puts the one-pixel line on the edge
    // pixels; jmax keeps a zero-sized box from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), cornerSize, 1.0f);
}

void ChannelUnitsComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    const auto halfWidth = (float) (width / 2);
    const auto halfHeight = (float) (height / 2);

    juce::Path chevron;
    chevron.startNewSubPath (3.0f, halfHeight - 2.0f);
    chevron.lineTo (halfWidth, halfHeight + 3.0f);
    chevron.lineTo ((float) width - 3.0f, halfHeight - 2.0f);
    // The chevron runs from near the left edge down to just below the centre and up to near the
    // right edge; for a 20 x 16 box the points (3, 6), (10, 11), (17, 6) scale about (10, 8) to
    // (5.1, 6.6), (10, 10.1), (14.9, 6.6).
    chevron.applyTransform (juce::AffineTransform::scale (0.7f, 0.7f, halfWidth, halfHeight));

    // The chevron's alpha is 0.9 while the box is enabled and 0.2 while it is disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered));
}
