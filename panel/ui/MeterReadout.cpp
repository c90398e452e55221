/*
 * Makes a label cheaper for text that changes on every meter poll. Its text Value uses a source
 * that sends no change messages, and its colours are cached whenever colours or the look and feel
 * change. paint reuses one glyph layout until the text, font or inner area changes.
 */
#include "MeterReadout.h"

namespace
{
// Holds a text and sends no change messages; the label that owns it is the only one
// that sets it, and it repaints itself when it does.
class QuietTextSource : public juce::Value::ValueSource
{
public:
    juce::var getValue() const override { return text; }
    void setValue (const juce::var& newValue) override { text = newValue; }

private:
    juce::var text;
};
} // namespace

MeterReadout::MeterReadout()
{
    // referTo replaces the Label's own Value source with the quiet one, which the Value keeps
    // alive by reference count.
    getTextValue().referTo (juce::Value (new QuietTextSource()));
    updateColours();
}

void MeterReadout::colourChanged()
{
    juce::Label::colourChanged();
    updateColours();
}

void MeterReadout::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    updateColours();
}

void MeterReadout::updateColours()
{
    background = findColour (backgroundColourId);
    text = findColour (textColourId);
    outline = findColour (outlineColourId);
}

void MeterReadout::paint (juce::Graphics& g)
{
    // While editing, Label's own paint runs, so the cached colours and layout play no part.
    if (isBeingEdited())
    {
        juce::Label::paint (g);
        return;
    }

    // A disabled readout draws its text and outline at half alpha, but its background stays
    // opaque.
    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    g.fillAll (background);

    const auto currentFont = getFont();
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    if (getText() != layoutText || currentFont != layoutFont || area != layoutArea)
    {
        layoutText = getText();
        layoutFont = currentFont;
        layoutArea = area;
        layout.clear();
        // The text gets as many lines as whole font heights fit in the area, and at least one.
        layout.addFittedText (currentFont, layoutText, (float) area.getX(), (float) area.getY(), (float) area.getWidth(), (float) area.getHeight(), getJustificationType(), juce::jmax (1, (int) ((float) area.getHeight() / currentFont.getHeight())), getMinimumHorizontalScale());
    }

    g.setColour (text.withMultipliedAlpha (alpha));
    layout.draw (g);

    g.setColour (outline.withMultipliedAlpha (alpha));
    g.drawRect (getLocalBounds());
}
