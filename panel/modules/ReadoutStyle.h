#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/*
    The look the module pages share for their readouts and captions, taken from the
    skin's ComboModule section.
*/

/** A colour of the skin's ComboModule section (LabelTextColor, LabelBackgroundColor,
    WarningColor).
*/
juce::Colour getModulePageColour (const juce::Identifier& colourKey);

/** Gives a label the skin's readout colours (ComboModule LabelTextColor on
    LabelBackgroundColor) and the given justification; the label repaints when its
    justification changes.
*/
void styleReadoutLabel (juce::Label& label, juce::Justification justification);

/** The page's font made bold at the given height, for panel titles and captions. */
juce::Font getBoldFont (const juce::Graphics& g, float height);
