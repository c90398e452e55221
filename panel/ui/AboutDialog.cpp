#include "AboutDialog.h"

#include "IconSet.h"

AboutDialog::AboutDialog()
    : versionText (VELTO_VERSION_STRING),
      logo (createLogoDrawable())
{
}

void AboutDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    const auto textColour = juce::Colour (0xff202020);

    juce::AttributedString text;
    text.setLineSpacing (10.0f);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("Velto Control Panel\n", juce::Font (16.0f, juce::Font::bold), textColour);
    text.append ("Built " + formatBuildDate (__DATE__) + "\n", juce::Font (14.0f), textColour);
    text.append ("Version " + versionText, juce::Font (14.0f), textColour);
    text.draw (g, juce::Rectangle<float> (20.0f, 40.0f, 200.0f, (float) getHeight()));

    if (logo != nullptr)
    {
        const auto size = logo->getDrawableBounds();
        const auto width = size.getWidth() * 0.7f, height = size.getHeight() * 0.7f;
        logo->drawWithin (g, {(float) getWidth() - width - 20.0f, 20.0f, width, height}, juce::RectanglePlacement::centred, 1.0f);
    }
}

juce::String AboutDialog::formatBuildDate (const juce::String& compilerDate)
{
    const auto parts = juce::StringArray::fromTokens (compilerDate, false);

    if (parts.size() != 3)
        return compilerDate;

    return juce::String (parts[1].getIntValue()) + " " + parts[0] + " " + parts[2];
}
