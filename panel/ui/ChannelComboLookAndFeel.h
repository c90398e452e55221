#pragma once

#include "CustomLookAndFeel.h"

//==============================================================================
/**
    The look of the combo boxes on channel strips: a rounded box with a one-pixel
    outline, its text centred, and no arrow.
*/
class ChannelComboLookAndFeel : public CustomLookAndFeel
{
public:
    ChannelComboLookAndFeel() = default;

    /** Places the text in the whole box but its one-pixel border, centred. */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** A rounded box (corner 3) in the box's background and outline colours. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelComboLookAndFeel)
};

//==============================================================================
/**
    The look of a channel strip's small units combo box: a rounded box with only a
    downward chevron in it, faded while the box is disabled.
*/
class ChannelUnitsComboLookAndFeel : public CustomLookAndFeel
{
public:
    ChannelUnitsComboLookAndFeel() = default;

    /** A rounded box (corner 3) in the background colour with a chevron in the arrow colour. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelUnitsComboLookAndFeel)
};
