/*
 * Shows the about box: the application name, build date and version as wrapped text on the left,
 * the logo at the top right, a maker notice in a bottom band, and a maker link. getLogoBounds
 * places the logo from the component width; paint and resized both use it, so the link always sits
 * right under the logo.
 */
#include "AboutDialog.h"

#include "IconSet.h"
#include "MakerLink.h"
#include "VeltoVersion.h"

namespace
{
constexpr float logoScale = 0.7f, logoMargin = 20.0f;

juce::String readVersion()
{
    // Without a running JUCEApplication (getInstance returns null), the version compiled into the
    // program is shown.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationVersion();

    return getVeltoVersionString();
}
} // namespace

AboutDialog::AboutDialog()
    : versionText (readVersion()),
      logo (createLogoDrawable())
{
    setUpMakerLink (makerLink);
    addAndMakeVisible (makerLink);
}

juce::String AboutDialog::formatBuildDate (const juce::String& compilerDate)
{
    // The compiler pads a one-digit day with a space: "Feb  5 2026".
    auto parts = juce::StringArray::fromTokens (compilerDate, " ", "");
    // The padding space produces an empty token, which is removed so that the date still splits
    // into month, day and year.
    parts.removeEmptyStrings();

    // Any other shape is returned unchanged. Three tokens are reordered as day, month, year, and
    // getIntValue turns the day token into a plain number.
    if (parts.size() != 3)
        return compilerDate;

    return juce::String (parts[1].getIntValue()) + " " + parts[0] + " " + parts[2];
}

juce::Rectangle<float> AboutDialog::getLogoBounds() const
{
    // With no logo the size is empty, so the bounds collapse to a zero-sized box 20 px from the
    // right and top edges.
    const auto size = logo != nullptr ? logo->getDrawableBounds() : juce::Rectangle<float>();
    const auto width = size.getWidth() * logoScale, height = size.getHeight() * logoScale;
    return {(float) getWidth() - width - logoMargin, logoMargin, width, height};
}

void AboutDialog::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    const auto textColour = findColour (juce::Label::textColourId);
    const auto font = g.getCurrentFont();

    juce::AttributedString text;
    text.setLineSpacing (10.0f);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append ("Velto Control Panel\n", font.boldened().withHeight (16.0f), textColour);
    // __DATE__ is the date this file was compiled.
    text.append ("Built " + formatBuildDate (__DATE__) + "\n", font, textColour);
    text.append ("Version " + versionText, font, textColour);
    text.draw (g, juce::Rectangle<float> (20.0f, 40.0f, 200.0f, (float) getHeight()));

    if (logo != nullptr)
        logo->drawWithin (g, getLogoBounds(), juce::RectanglePlacement::centred, 1.0f);

    // The notice band is at most 50 px high, less if the dialog is shorter, and sits at the bottom
    // edge.
    const auto noticeHeight = juce::jmin (getHeight(), 50);
    g.setColour (textColour);
    g.drawText (getMakerNotice (juce::Time::getCurrentTime().getYear()), 0, getHeight() - noticeHeight, getWidth(), noticeHeight, juce::Justification::centred, true);
}

void AboutDialog::resized()
{
    const auto logoArea = getLogoBounds();
    // The link is as wide as the logo, 20 px high, 10 px below it, and rounded to whole pixels.
    makerLink.setBounds (juce::Rectangle<float> (logoArea.getX(), logoArea.getBottom() + 10.0f, logoArea.getWidth(), 20.0f).toNearestInt());
}
