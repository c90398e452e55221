/*
 * Draws one row of the TEDS list: a label from the node and, for FieldValue nodes only, a readout
 * and a copy button. The readout keeps the normal and inverse texts and picks one at paint time
 * from the shared switch. Copying, by the button or the right-click menu, puts the node's
 * FriendlyValue on the clipboard. Column widths come from the builder, measured by measureText at
 * the same font height paint uses.
 */
#include "TEDSTreeItem.h"

#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"
#include "ui/IconSet.h"
#include "ui/Skin.h"

namespace
{
// Nonzero, as showMenuAsync reports 0 when the menu is dismissed.
constexpr int copyMenuItemId = 1;

// The normal readout text: the value, a blank and the units (either may be missing).
juce::String valueWithUnits (const juce::ValueTree& node, const juce::Identifier& value, const juce::Identifier& units)
{
    // A missing property leaves the blank, giving for example "12.5 " or " mV".
    return node[value].toString() + " " + node[units].toString();
}
} // namespace

juce::Colour getTEDSColour (const juce::Identifier& key)
{
    return getSkinColour (getSkin(), getTEDSIdentifiers().TEDS, key);
}

//==============================================================================
TEDSTreeItem::TEDSTreeItem (const juce::ValueTree& node, float labelColumnWidth, float readoutColumnWidth, juce::Value* showInverse)
    : tree (node),
      labelWidth (labelColumnWidth),
      readoutWidth (readoutColumnWidth)
{
    const auto& ids = getTEDSIdentifiers();
    // Other nodes get only a label; readout and copyButton stay null, which resized and paint
    // check.
    if (!tree.hasType (ids.FieldValue))
        return;

    // With no inverse value the text is empty and the readout falls back to the normal one.
    const auto inverse = tree.hasProperty (ids.InverseFriendlyValue) ? valueWithUnits (tree, ids.InverseFriendlyValue, ids.InverseUnits)
                                                                     : juce::String();
    readout = std::make_unique<Readout> (*this, valueWithUnits (tree, ids.FriendlyValue, ids.Units), inverse, showInverse);
    addAndMakeVisible (*readout);

    copyButton = std::make_unique<SVGButton> ("Copy", getIconSet().copy);
    copyButton->onClick = [this]
    { copyToClipboard(); };
    addAndMakeVisible (*copyButton);
}

TEDSTreeItem::~TEDSTreeItem() = default;

bool TEDSTreeItem::hasFriendlyValue() const
{
    return tree.hasProperty (getTEDSIdentifiers().FriendlyValue);
}

void TEDSTreeItem::copyToClipboard()
{
    // Only the value is copied, without units; rows lacking FriendlyValue copy nothing.
    if (hasFriendlyValue())
        juce::SystemClipboard::copyTextToClipboard (tree[getTEDSIdentifiers().FriendlyValue].toString());
}

juce::String TEDSTreeItem::getShownReadoutText() const
{
    // Rows without a readout give an empty string.
    return readout != nullptr ? readout->getShownText() : juce::String();
}

float TEDSTreeItem::measureText (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (fontHeight), text, 0.0f, 0.0f);
    // Whitespace counts in the width, so a trailing blank widens the column.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

//==============================================================================
void TEDSTreeItem::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showPopupMenu();
}

void TEDSTreeItem::showPopupMenu()
{
    juce::PopupMenu menu;
    menu.addItem (copyMenuItemId, "Copy");

    // The menu is asynchronous; the SafePointer turns null if the row is deleted before a choice,
    // and then nothing is copied.
    juce::Component::SafePointer<TEDSTreeItem> item (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [item] (int chosen)
                        {
                            if (chosen == copyMenuItemId && item != nullptr)
                                item->copyToClipboard(); });
}

void TEDSTreeItem::paint (juce::Graphics& g)
{
    const auto& ids = getTEDSIdentifiers();
    const auto& id = getIdentifierTable();
    const auto height = getHeight();

    if (isMouseOver (true) && hasFriendlyValue())
    {
        // The highlight runs 5 px past the copy button, or past the label column for rows without
        // one.
        const auto right = copyButton != nullptr ? copyButton->getRight() : juce::roundToInt (labelWidth);
        g.setColour (getTEDSColour (id.HighlightColor));
        g.fillRect (0, 0, right + 5, height);
    }

    g.setColour (getTEDSColour (id.TextColor));
    g.setFont (juce::Font (fontHeight));

    if (tree.hasType (ids.FieldValue))
        g.drawText (tree[ids.Description].toString(), 0, 0, readout->getX() - 10, height, juce::Justification::centredLeft, true);
    else if (tree.hasType (ids.Transducer))
        g.drawText (tree[ids.TransducerName].toString(), getLocalBounds(), juce::Justification::centredLeft, true);
    else
        g.drawText (tree.getType().toString(), getLocalBounds(), juce::Justification::centredLeft, true);
}

void TEDSTreeItem::resized()
{
    if (readout == nullptr)
        return;

    const auto height = getHeight();
    // Both columns are widened by 1.1, the readout by 12 px more: label 100 and readout 80 give x
    // 120 and width 101; the square copy button follows 3 px later, 18 px in a 20-px row.
    readout->setBounds (juce::roundToInt (1.1f * labelWidth) + 10, 1, juce::roundToInt (1.1f * (readoutWidth + 12.0f)), height - 2);
    copyButton->setBounds (readout->getRight() + 3, 1, height - 2, height - 2);
}

//==============================================================================
TEDSTreeItem::Readout::Readout (TEDSTreeItem& row, juce::String normal, juce::String inverse, juce::Value* inverseSwitch)
    : owner (row),
      text (std::move (normal)),
      inverseText (std::move (inverse)),
      showInverse (inverseSwitch)
{
}

juce::String TEDSTreeItem::Readout::getShownText() const
{
    // A null switch or a false value shows the normal text.
    const auto inverseWanted = showInverse != nullptr && (bool) showInverse->getValue();
    return inverseWanted && inverseText.isNotEmpty() ? inverseText : text;
}

void TEDSTreeItem::Readout::mouseUp (const juce::MouseEvent& event)
{
    // Forwarding lets a right-click on the readout open the row's menu.
    owner.mouseUp (event);
}

void TEDSTreeItem::Readout::paint (juce::Graphics& g)
{
    const auto& id = getIdentifierTable();

    if (isMouseOver())
    {
        g.setColour (getTEDSColour (id.EditorBackgroundColor));
        // Corner radius is 40% of the height.
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.4f * (float) getHeight());
    }

    g.setColour (getTEDSColour (id.EditorTextColor));
    g.setFont (g.getCurrentFont().boldened());
    g.drawText (getShownText(), 3, 0, getWidth() - 6, getHeight(), juce::Justification::centredLeft, true);
}
