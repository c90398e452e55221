/*
 * Lays out the AUX lines as columns, each with a numbered disc, an output switch and a read-only
 * input switch, with a two-digit hex field beside each row. Output changes flow both ways:
 * clicking a switch writes its line and recomputes the hex text, and editing the hex text sets
 * every switch and line. showOutputs and showInputs pull the current state from the owned
 * AuxLines. The switch arrays are indexed by bit.
 */
#include "AuxComponent.h"

#include "ReadoutStyle.h"

#include "core/IdentifierTable.h"

namespace
{
// Sizes of one column, from its x: the number, then the output and input switches.
constexpr int bitLabelY = 89, bitLabelSize = 26;
constexpr int toggleWidth = 22, toggleHeight = 70;
constexpr int outToggleY = 130, inToggleY = 196;

// The hex fields: 30 px boxes centred on the rightmost switch of their row, 40 px
// further right.
constexpr int hexSize = 30, hexOffset = 40;

constexpr auto allHexDigits = "0123456789ABCDEFabcdef";
} // namespace

// Example: 5 gives "05" and 255 gives "FF"; a value above 255 keeps all its digits, as in "1FF"
// for 511.
juce::String formatAuxHex (int value)
{
    return juce::String::toHexString (value).toUpperCase().paddedLeft ('0', 2);
}

//==============================================================================
juce::TextEditor* AuxComponent::AuxOutHexEditor::createEditorComponent()
{
    auto* hexEditor = juce::Label::createEditorComponent();
    // The editor accepts at most two hex digits, in either case, so a typed value stays within 0
    // to 255.
    hexEditor->setInputRestrictions (2, allHexDigits);
    return hexEditor;
}

//==============================================================================
AuxComponent::AuxComponent (std::unique_ptr<AuxLines> linesToUse, int numBits, Columns columnsToUse)
    : lines (std::move (linesToUse)),
      columns (columnsToUse)
{
    jassert (lines != nullptr && numBits > 0);

    // Bit n's label, input and output sit at index n of their arrays, which applyHexText and
    // outToggleClicked rely on when they index by bit.
    for (int bit = 0; bit < numBits; ++bit)
    {
        addAndMakeVisible (bitLabels.add (new AuxBitLabel (bit + 1)));

        auto* input = inToggles.add (new AuxBitToggle (bit));
        input->setToggleState (lines->getInBit (bit), juce::dontSendNotification);
        // Input switches only show readings; being disabled also greys them through
        // getSwitchColour.
        input->setEnabled (false);
        addAndMakeVisible (input);

        auto* output = outToggles.add (new AuxBitToggle (bit));
        output->setToggleState (lines->getOutBit (bit), juce::dontSendNotification);
        output->onClick = [this, bit]
        { outToggleClicked (bit); };
        addAndMakeVisible (output);
    }

    // Both fields show FF until a refresh; the input field keeps it until showInputs runs.
    inHexLabel.setText ("FF", juce::dontSendNotification);
    outHexEditor.setText ("FF", juce::dontSendNotification);
    outHexEditor.setJustificationType (juce::Justification::centred);
    outHexEditor.setEditable (true, false, false);
    outHexEditor.onTextChange = [this]
    { applyHexText(); };
    addAndMakeVisible (inHexLabel);
    addAndMakeVisible (outHexEditor);

    // Applies the field colours once at construction, as no look-and-feel change has happened yet.
    lookAndFeelChanged();
}

AuxComponent::~AuxComponent() = default;

//==============================================================================
void AuxComponent::applyHexText()
{
    // getHexValue32 skips anything but hex digits and reads an empty text as 0.
    const auto value = outHexEditor.getText().getHexValue32();
    // Example: "A5" gives 165, which turns bits 0, 2, 5 and 7 on and the rest off. Bits at or
    // above the number of switches are ignored, and every line is written whether or not it
    // changed.
    outHexEditor.setText (formatAuxHex (value), juce::dontSendNotification);

    for (int bit = 0; bit < getNumBits(); ++bit)
    {
        const auto on = ((value >> bit) & 1) != 0;
        outToggles[bit]->setToggleState (on, juce::dontSendNotification);
        lines->setOutBit (bit, on);
    }
}

void AuxComponent::outToggleClicked (int bit)
{
    // The toggle has already flipped when onClick runs, so its state is the new value for the
    // line.
    lines->setOutBit (bit, outToggles[bit]->getToggleState());
    updateHexFromToggles();
}

void AuxComponent::updateHexFromToggles()
{
    int value = 0;
    for (auto* toggle : outToggles)
        if (toggle->getToggleState())
            value |= 1 << toggle->getBit();

    outHexEditor.setText (formatAuxHex (value), juce::dontSendNotification);
}

void AuxComponent::showOutputs()
{
    for (auto* toggle : outToggles)
        toggle->setToggleState (lines->getOutBit (toggle->getBit()), juce::dontSendNotification);

    updateHexFromToggles();
}

void AuxComponent::showInputs()
{
    int value = 0;
    for (auto* toggle : inToggles)
    {
        // A switch repaints itself when its state changes; the poll costs no drawing otherwise.
        const auto on = lines->getInBit (toggle->getBit());
        toggle->setToggleState (on, juce::dontSendNotification);

        if (on)
            value |= 1 << toggle->getBit();
    }

    inHexLabel.setText (formatAuxHex (value), juce::dontSendNotification);
}

//==============================================================================
void AuxComponent::lookAndFeelChanged()
{
    styleReadoutLabel (inHexLabel, juce::Justification::centred);
    outHexEditor.setColour (juce::Label::backgroundColourId, findColour (juce::TextEditor::backgroundColourId));
    outHexEditor.setColour (juce::Label::outlineColourId, findColour (juce::TextEditor::outlineColourId));
}

AuxBitToggle& AuxComponent::getLeftmost (const juce::OwnedArray<AuxBitToggle>& toggles) const
{
    // A negative columns.step makes the last switch the leftmost and the first the rightmost. Both
    // helpers need at least one switch, which the constructor asserts.
    return *toggles[columns.step < 0 ? toggles.size() - 1 : 0];
}

AuxBitToggle& AuxComponent::getRightmost (const juce::OwnedArray<AuxBitToggle>& toggles) const
{
    return *toggles[columns.step < 0 ? 0 : toggles.size() - 1];
}

void AuxComponent::paint (juce::Graphics& g)
{
    g.setColour (getModulePageColour (getIdentifierTable().LabelTextColor));

    const auto drawCaption = [&g] (const juce::String& text, juce::Rectangle<int> toggle)
    { g.drawText (text, toggle.getX() - 110, toggle.getY(), 100, toggle.getHeight(), juce::Justification::centredRight); };
    drawCaption ("AUX In", getLeftmost (inToggles).getBounds());
    drawCaption ("AUX Out", getLeftmost (outToggles).getBounds());

    g.setFont (getBoldFont (g, 13.0f));
    // HEX is drawn 27 px above each field, across the field's own width.
    for (const auto* field : {static_cast<juce::Component*> (&inHexLabel), static_cast<juce::Component*> (&outHexEditor)})
        g.drawText ("HEX", field->getBounds().translated (0, -27), juce::Justification::centred, true);

    g.setFont (getBoldFont (g, 18.0f));
    g.drawText ("AUX Control", 0, 20, getWidth(), 50, juce::Justification::centred);
}

void AuxComponent::resized()
{
    for (int bit = 0; bit < getNumBits(); ++bit)
    {
        const auto x = getColumnX (bit);
        // The 26 px disc starts 2 px left of the 22 px switch, which centres it over the switch.
        bitLabels[bit]->setBounds (x - 2, bitLabelY, bitLabelSize, bitLabelSize);
        outToggles[bit]->setBounds (x, outToggleY, toggleWidth, toggleHeight);
        inToggles[bit]->setBounds (x, inToggleY, toggleWidth, toggleHeight);
    }

    const auto besideRightmost = [] (const AuxBitToggle& toggle)
    {
        // Example: a switch at (100, 130) measuring 22 x 70 has its centre at (111, 165). The 30
        // px box centred there starts at (96, 150) and moves 40 px right, to x 136.
        return juce::Rectangle<int> (hexSize, hexSize).withCentre (toggle.getBounds().getCentre()).translated (hexOffset, 0);
    };
    inHexLabel.setBounds (besideRightmost (getRightmost (inToggles)));
    outHexEditor.setBounds (besideRightmost (getRightmost (outToggles)));
}
