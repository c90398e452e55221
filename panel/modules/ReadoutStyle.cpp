/*
 * Reads module page colours from the skin's ComboModule section. Applies them, with a
 * justification, to readout labels, and derives bold fonts from a Graphics context.
 */
#include "ReadoutStyle.h"

#include "core/IdentifierTable.h"
#include "ui/Skin.h"

juce::Colour getModulePageColour (const juce::Identifier& colourKey)
{
    return getSkinColour (getSkin(), getIdentifierTable().ComboModule, colourKey);
}

void styleReadoutLabel (juce::Label& label, juce::Justification justification)
{
    const auto& ids = getIdentifierTable();
    label.setColour (juce::Label::textColourId, getModulePageColour (ids.LabelTextColor));
    label.setColour (juce::Label::backgroundColourId, getModulePageColour (ids.LabelBackgroundColor));

    // The explicit repaint happens only on a real change of justification, so restyling an
    // unchanged label adds none.
    if (label.getJustificationType() != justification)
    {
        label.setJustificationType (justification);
        label.repaint();
    }
}

juce::Font getBoldFont (const juce::Graphics& g, float height)
{
    return g.getCurrentFont().boldened().withHeight (height);
}
