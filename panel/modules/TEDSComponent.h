#pragma once

#include "TEDSTreeItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    The viewport content of the TEDS list: holds the tree and the root row, whose
    descendants' rows are its children. It takes the keyboard focus and swallows the
    plain arrow, Home and End keys, so they do not scroll the list away.
*/
class TreeViewportContent : public juce::Component
{
public:
    /** Builds the rows of every node below the tree's root (the root has no row). */
    TreeViewportContent (const juce::ValueTree& teds, juce::Value* showInverse);
    ~TreeViewportContent() override;

    /** The root's item; its sub-items are the top-level rows. */
    TEDSTreeItem& getRoot() noexcept { return *root; }

    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::ValueTree teds;
    juce::Value* showInverse;
    std::unique_ptr<TEDSTreeItem> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeViewportContent)
};

//==============================================================================
/**
    The scrolling list of TEDS rows: 20-pixel rows from y = 8, depth first, each level
    indented 20 pixels; a vertical scroll bar when needed, never a horizontal one.
*/
class TreeViewport : public juce::Viewport
{
public:
    /** The height of one row. */
    static constexpr int rowHeight = 20;
    /** The y of the first row. */
    static constexpr int firstRowY = 8;
    /** The indent of each level below the top. */
    static constexpr int indentPerLevel = 20;

    TreeViewport (const juce::ValueTree& teds, juce::Value* showInverse);
    ~TreeViewport() override;

    /** The content with the rows. */
    TreeViewportContent& getContent() noexcept { return content; }

    /** @internal */
    void resized() override;

private:
    TreeViewportContent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeViewport)
};

//==============================================================================
/**
    The frame of the TEDS list: the viewport on a group background, and the shared
    switch between normal and inverse values (repainting the list when it changes).
*/
class TEDSTreeComponent : public juce::Component,
                          private juce::Value::Listener
{
public:
    /** Lists teds; showInverseSetting is the setting the readouts follow. */
    TEDSTreeComponent (const juce::ValueTree& teds, const juce::Value& showInverseSetting);
    ~TEDSTreeComponent() override;

    /** The viewport with the rows. */
    TreeViewport& getViewport() noexcept { return *viewport; }

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

private:
    void valueChanged (juce::Value&) override;

    juce::Value showInverse;
    std::unique_ptr<TreeViewport> viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TEDSTreeComponent)
};

//==============================================================================
/**
    The TEDS viewer: the decoded TEDS memory (IEEE 1451.4) of the microphone on one
    input, as an indented list of named values with a readout and a copy button each,
    and a toggle "Show inverse values".

    The toggle is bound to the ShowInverseUnits setting, so every open viewer follows
    it and the choice is kept across runs. An image of all ones (no TEDS device
    answered) hides the list and shows "TEDS device not found".

    The input strip gives the viewer the channel name as its component name, shown as
    its title. The viewer decodes the image once and never touches the unit.
    Message thread only.
*/
class TEDSComponent : public juce::Component
{
public:
    /** The size the input strip gives the viewer. */
    static constexpr int defaultWidth = 480, defaultHeight = 500;

    /** Decodes a 128-byte TEDS image and builds the list; settingsTree holds
        ShowInverseUnits.
    */
    TEDSComponent (const juce::MemoryBlock& image, const juce::ValueTree& settingsTree);
    ~TEDSComponent() override;

    /** The decoded tree (type TEDS). */
    const juce::ValueTree& getTEDS() const noexcept { return teds; }
    /** The decoder's error text; empty when the image was decoded. */
    const juce::String& getDecodeError() const noexcept { return decodeError; }
    /** The list frame (hidden when decoding failed). */
    TEDSTreeComponent& getTreeComponent() noexcept { return *treeComponent; }
    /** The toggle of the ShowInverseUnits setting. */
    juce::ToggleButton& getShowInverseButton() noexcept { return showInverseButton; }

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

private:
    juce::ValueTree teds;
    juce::String decodeError;
    std::unique_ptr<TEDSTreeComponent> treeComponent;
    juce::ToggleButton showInverseButton{"Show inverse values"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TEDSComponent)
};
