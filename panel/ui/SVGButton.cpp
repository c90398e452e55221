/*
 * Paints a toggleable icon button. paintButton() picks a drawable and an opacity from the enabled
 * and toggle states, and adds a framed background while the button is pressed or hovered.
 * drawIcon() then centres the drawable in a box scaled by the icon's scale and a hover factor.
 */
#include "SVGButton.h"

#include "Skin.h"
#include "core/IdentifierTable.h"

namespace
{
constexpr float fadedOpacity = 0.2f;
}

SVGButton::SVGButton (const juce::String& buttonName, const SkinnedIcon& skinnedIcon)
    : juce::Button (buttonName),
      icon (skinnedIcon)
{
    if (icon.bufferedToImage)
        setBufferedToImage (true);
}

void SVGButton::drawBackground (juce::Graphics& g, juce::Colour outlineColour, juce::Colour fillColour)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // For a 100×20 button the corner radius is 2 and the inset 1, which leaves a 98×18 fill; jmax
    // keeps the fill size from going negative on a tiny button.
    const auto inset = 0.05f * height;

    g.setColour (outlineColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 0.1f * height);
    g.setColour (fillColour);
    g.fillRect (inset, inset, juce::jmax (0.0f, width - 2.0f * inset), juce::jmax (0.0f, height - 2.0f * inset));
}

void SVGButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (!isEnabled())
    {
        // A disabled button draws no background and ignores the toggle state.
        if (icon.normal != nullptr)
            drawIcon (g, *icon.normal, 1.0f, fadedOpacity);
        return;
    }

    const auto& id = getIdentifierTable();
    const auto* chosen = getToggleState() ? icon.alternate.get() : icon.normal.get();
    auto sizeFactor = 1.0f;

    if (shouldDrawButtonAsDown)
    {
        drawBackground (g, getColourProperty (icon.skin, id.ButtonOutlineColor), getColourProperty (icon.skin, id.ButtonDownColor));
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        drawBackground (g, getColourProperty (icon.skin, id.ButtonOutlineColor), getColourProperty (icon.skin, id.ButtonOverColor));
        // Hovering enlarges the icon by 10 %, while pressing keeps it at full size.
        sizeFactor = 1.1f;
    }

    // When the current state has no drawable, the faded normal drawable is drawn instead, still
    // sized by the hover factor.
    if (chosen != nullptr)
        drawIcon (g, *chosen, sizeFactor, 1.0f);
    else if (icon.normal != nullptr)
        drawIcon (g, *icon.normal, sizeFactor, fadedOpacity);
}

void SVGButton::drawIcon (juce::Graphics& g, const juce::Drawable& drawable, float sizeFactor, float opacity) const
{
    const auto bounds = getLocalBounds().toFloat();
    // With scale 0.8 and hover factor 1.1, a 40×40 button draws the icon within a centred
    // 35.2×35.2 box.
    const auto target = bounds.withSizeKeepingCentre (bounds.getWidth() * icon.scale * sizeFactor,
                                                      bounds.getHeight() * icon.scale * sizeFactor);
    drawable.drawWithin (g, target, juce::RectanglePlacement::centred, opacity);
}
