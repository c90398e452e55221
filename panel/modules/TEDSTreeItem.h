#pragma once

#include "ui/SVGButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A colour of the TEDS viewer from the skin's TEDS child (transparent when it has none). */
juce::Colour getTEDSColour (const juce::Identifier& key);

//==============================================================================
/**
    One row of the TEDS viewer: a node of the decoded TEDS tree.

    A FieldValue node shows its Description as the label, its value with units in a
    readout, and a "Copy" button; a Transducer node shows its TransducerName; any
    other node its type name. The row owns the rows of the node's children, but every
    row is a child component of the viewer's content, not of its parent row, so the
    list lays them out as one flat column.

    Siblings share their column widths (labelWidth, readoutWidth), measured once when
    the rows are built, so their readouts line up. Message thread only.
*/
class TEDSTreeItem : public juce::Component
{
public:
    /** The font height of every row. */
    static constexpr float fontHeight = 14.0f;

    /** A row for node with the column widths of its siblings; showInverse is the viewer's
        shared switch between normal and inverse values and must outlive the row.
    */
    TEDSTreeItem (const juce::ValueTree& node, float labelWidth, float readoutWidth, juce::Value* showInverse);

    ~TEDSTreeItem() override;

    //==============================================================================
    /** Puts the node's FriendlyValue as text on the clipboard: never its units and never
        the inverse form, whatever the readout shows. Rows without one copy nothing.
    */
    void copyToClipboard();

    /** The text the readout shows (normal or inverse); empty for rows without one. */
    juce::String getShownReadoutText() const;

    //==============================================================================
    /** The node this row shows. */
    const juce::ValueTree& getTree() const noexcept { return tree; }
    /** The rows of the node's children, in child order. */
    const juce::OwnedArray<TEDSTreeItem>& getSubItems() const noexcept { return subItems; }
    /** Adds the row of a child; the row takes ownership. */
    void addSubItem (TEDSTreeItem* item) { subItems.add (item); }

    /** The row's position in display order, from 0. */
    int getRowIndex() const noexcept { return rowIndex; }
    void setRowIndex (int index) noexcept { rowIndex = index; }

    /** The readout, or null for rows that are not a FieldValue. */
    juce::Component* getReadout() const noexcept { return readout.get(); }
    /** The copy button, or null for rows that are not a FieldValue. */
    juce::Button* getCopyButton() const noexcept { return copyButton.get(); }

    /** The width of a text laid out in the row font (its bounding box). */
    static float measureText (const juce::String& text);

    //==============================================================================
    /** @internal */
    void mouseUp (const juce::MouseEvent&) override;
    /** @internal */
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    /** @internal */
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

    //==============================================================================
    /** The value box of a FieldValue row: the normal text, or the inverse one while the
        shared switch is on and the field has one. A mouse release goes to its row.
    */
    class Readout : public juce::Component
    {
    public:
        Readout (TEDSTreeItem& owner, juce::String text, juce::String inverseText, juce::Value* showInverse);

        /** The text painted now. */
        juce::String getShownText() const;

        /** @internal */
        void mouseUp (const juce::MouseEvent&) override;
        /** @internal */
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        /** @internal */
        void mouseExit (const juce::MouseEvent&) override { repaint(); }
        /** @internal */
        void paint (juce::Graphics&) override;

    private:
        TEDSTreeItem& owner;
        juce::String text, inverseText;
        juce::Value* showInverse;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
    };

private:
    bool hasFriendlyValue() const;
    void showPopupMenu();

    juce::ValueTree tree;
    juce::OwnedArray<TEDSTreeItem> subItems;
    int rowIndex = 0;
    float labelWidth, readoutWidth;
    std::unique_ptr<Readout> readout;
    std::unique_ptr<SVGButton> copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TEDSTreeItem)
};
