/*
 * Builds and draws one channel strip. The constructor picks the stored unit option, hands it to
 * the meter and listens to the channel's session tree; setLevels turns each poll's words into
 * meter readings. updatePartsVisibility and resized show and place the readout, units combo and
 * meter according to the enabled and expanded states, with every size and colour taken from the
 * skin's Channel child.
 */
#include "ChannelComponent.h"

#include "ChannelColours.h"
#include "Skin.h"
#include "core/IdentifierTable.h"

#include <cmath>

namespace
{
constexpr float nameFontHeight = 14.0f;
constexpr float disabledOpacity = 0.5f;

// The Channel child is looked up on the first call, and that copy is kept in a static for every
// later call.
const juce::ValueTree& channelSkin()
{
    static const auto child = getSkin().getChildWithName (getIdentifierTable().Channel);
    return child;
}

juce::Colour channelColour (const juce::Identifier& key)
{
    return getColourProperty (channelSkin(), key);
}
} // namespace

//==============================================================================
ChannelComponent::ChannelComponent (const ChannelAddress& channelAddress,
                                    int type,
                                    const juce::ValueTree& session,
                                    const juce::ValueTree& ui,
                                    UnitLevel fullScale,
                                    UnitLevel rangeTop,
                                    const juce::String& channelName,
                                    Controller* owner)
    : meter (type, &readout),
      address (channelAddress),
      name (channelName),
      channelType (type),
      sessionState (session),
      uiState (ui),
      controller (owner),
      unitOptions (buildMeterUnitOptions (fullScale))
{
    readout.setJustificationType (juce::Justification::centredRight);
    // The readout's background is opaque black: a new reading repaints only the label.
    readout.setOpaque (true);
    addAndMakeVisible (readout);

    // With fewer than two options the strip keeps the first option and never adds the combo box as
    // a child.
    auto chosen = unitOptions.getFirst();
    if (unitOptions.size() >= 2)
    {
        const auto stored = uiState[getIdentifierTable().MeterUnits].toString();
        for (const auto& option : unitOptions)
        {
            if (option.label.isNotEmpty() && option.itemId != 0)
                unitsCombo.addItem (option.label, option.itemId);
            // A stored label that matches no option leaves the first option chosen.
            if (option.label == stored)
                chosen = option;
        }

        // Selecting without a notification keeps unitsChanged from writing the choice straight
        // back to the UI state.
        unitsCombo.setSelectedId (chosen.itemId, juce::dontSendNotification);
        unitsCombo.onChange = [this]
        { unitsChanged(); };
        unitsCombo.setLookAndFeel (&unitsComboLookAndFeel);
        addAndMakeVisible (unitsCombo);
    }

    // The option's own levels are replaced by the ones the strip was made with.
    chosen.fullScale = fullScale;
    chosen.rangeTop = rangeTop;
    meter.setUnitOption (chosen);
    addAndMakeVisible (meter);

    sessionState.addListener (this);
    mouseWatcher.watch (*this);

    lookAndFeelChanged();
    updatePartsVisibility();
}

ChannelComponent::~ChannelComponent()
{
    sessionState.removeListener (this);

    // The look-and-feel member is declared after the combo box, so it is destroyed first; the
    // combo has to let go of it before that happens.
    if (&unitsCombo.getLookAndFeel() == &unitsComboLookAndFeel)
        unitsCombo.setLookAndFeel (nullptr);
}

//==============================================================================
void ChannelComponent::unitsChanged()
{
    const auto selectedId = unitsCombo.getSelectedId();

    // Each option is copied, so overwriting its levels leaves unitOptions untouched.
    for (auto option : unitOptions)
    {
        if (option.itemId != selectedId)
            continue;

        uiState.setProperty (getIdentifierTable().MeterUnits, option.label, nullptr);

        // The levels stay those the strip was made with; only the units change.
        option.fullScale = meter.getUnitOption().fullScale;
        option.rangeTop = meter.getUnitOption().rangeTop;
        meter.setUnitOption (option);
    }
}

void ChannelComponent::setLevels (juce::int32 peak, juce::uint64 meanSquare, bool hasMeanSquare)
{
    // A hidden strip skips the work and keeps the meter's last reading.
    if (!isVisible())
        return;

    // Both words are scaled by the same factor, the product of the meter's full-scale factor and
    // its scale.
    const auto factor = meter.getFullScaleFactor() * meter.getScale();
    meter.setReadings (factor * peakWordToLevel (peak), factor * meanSquareWordToLevel (meanSquare), hasMeanSquare);
}

void ChannelComponent::setExpanded (bool shouldBeExpanded)
{
    expanded = shouldBeExpanded;
    meter.setShowTicks (expanded);
    updatePartsVisibility();
}

float ChannelComponent::getNameWidth() const
{
    // The name is measured in the font the tab's layout uses, so the tab can reserve the widest
    // name of all its strips.
    return juce::Font (nameFontHeight, juce::Font::bold).getStringWidthFloat (name);
}

void ChannelComponent::setNameWidth (float newWidth)
{
    nameWidth = newWidth;
    resized();
}

//==============================================================================
int ChannelComponent::getSkinSize (const juce::Identifier& key)
{
    return (int) channelSkin()[key];
}

int ChannelComponent::getControlsX() const
{
    const auto& id = getIdentifierTable();
    // For a LabelX of 8, a MarginRight of 6 and a name width of 80.3, the controls start at 8 + 6
    // + 81 = 95.
    return getSkinSize (id.LabelX) + getSkinSize (id.MarginRight) + (int) std::ceil (nameWidth);
}

bool ChannelComponent::isShownEnabled() const
{
    return isEnabled(); // false also while a parent is disabled
}

void ChannelComponent::updatePartsVisibility()
{
    const auto enabled = isShownEnabled();
    meter.setVisible (enabled);
    // The readout and the units combo show only while the strip is both enabled and open; a
    // disabled strip hides its meter as well.
    readout.setVisible (enabled && expanded);
    unitsCombo.setVisible (enabled && expanded);

    // Enabled, the strip paints every pixel of itself in an opaque colour, so the
    // meters' repaints stop here instead of walking the window behind it.
    const auto& id = getIdentifierTable();
    setOpaque (enabled && channelColour (id.BackgroundColor).isOpaque() && channelColour (id.HighlightColor).isOpaque());
}

void ChannelComponent::enablementChanged()
{
    // The enabled state changes both the opacity test and the alpha of every colour, so the whole
    // strip is repainted.
    updatePartsVisibility();
    repaint();
}

void ChannelComponent::lookAndFeelChanged()
{
    // The readout uses the label colour of the channel type's family, the same colour paint uses
    // for the name.
    labelColour = channelColour (getChannelColourKeys (channelType).label);
    readout.setColour (juce::Label::textColourId, labelColour);
}

void ChannelComponent::paint (juce::Graphics& g)
{
    const auto& id = getIdentifierTable();
    // A disabled strip paints its background and its name at half alpha.
    const auto opacity = isShownEnabled() ? 1.0f : disabledOpacity;

    g.setColour (channelColour (mouseWatcher.isMouseOver() ? id.HighlightColor : id.BackgroundColor).withMultipliedAlpha (opacity));
    g.fillAll();

    // Laying the name out is most of a paint: it is skipped when only the meter's side
    // of the strip is drawn.
    const juce::Rectangle<float> nameArea ((float) getSkinSize (id.LabelX), 0.0f, std::ceil (nameWidth), (float) getHeight());
    if (expanded && g.clipRegionIntersects (nameArea.getSmallestIntegerContainer()))
    {
        g.setColour (labelColour.withMultipliedAlpha (opacity));
        g.setFont (g.getCurrentFont().boldened());
        g.drawText (name, nameArea, juce::Justification::centredLeft, true);
    }
}

void ChannelComponent::resized()
{
    if (!expanded)
    {
        // A closed strip gives the meter its whole area; the readout and combo are already hidden.
        meter.setBounds (getLocalBounds());
        return;
    }

    const auto& id = getIdentifierTable();
    const auto width = getWidth();
    const auto meterHeight = getSkinSize (id.MeterHeight);
    const auto readoutWidth = getSkinSize (id.ReadoutWidth);
    const auto readoutHeight = getSkinSize (id.ReadoutHeight);

    const auto meterX = getControlsX();
    // The meter sits MeterBottom pixels above the strip's bottom, and the readout is centred on it
    // vertically.
    const auto meterY = getHeight() - getSkinSize (id.MeterBottom) - meterHeight;

    // The readout ends 25 pixels from the right edge, which leaves 20 for the units combo and 5 of
    // margin: with a width of 400 and a ReadoutWidth of 60, the readout spans 315 to 375 and the
    // combo 375 to 395.
    readout.setBounds (width - readoutWidth - 25, meterY + (meterHeight - readoutHeight) / 2, readoutWidth, readoutHeight);
    unitsCombo.setBounds (readout.getRight(), readout.getY(), 20, readout.getHeight());

    // The font's height is ReadoutFontScale times the readout's height; the font is set only when
    // it differs, which spares a repaint on every layout.
    const juce::Font readoutFont ((float) (double) channelSkin()[id.ReadoutFontScale] * (float) readoutHeight);
    if (readout.getFont() != readoutFont)
    {
        readout.setFont (readoutFont);
        readout.repaint();
    }

    // The meter runs from the controls' x to 5 pixels short of the readout, which is 310 in the
    // example above.
    meter.setBounds (meterX, meterY, readout.getX() - meterX - 5, meterHeight);
}
