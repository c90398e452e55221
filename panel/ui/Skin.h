#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    The skin: one constant tree of colours and layout sizes that every view of the
    control panel reads.

    The tree has type Skin, the property SkinDirectory (empty) and nine children
    named after the views that read them: MainWindow, ChannelsTab, Channel,
    AlertWindow, ListBox, TDM, ComboModule, BluetoothModule and TEDS. Colours are
    integer properties holding 32-bit ARGB values (alpha in the top byte), sizes are
    integers in pixels, and ReadoutFontScale alone is a floating-point number.

    The skin is built on the first call (concurrent first calls build it once) and
    never changes afterwards; read it on the message thread.
*/
const juce::ValueTree& getSkin();

/** Makes a tree the default skin: type Skin with its property and nine children.
    getSkin() calls it once; tests may build a private copy with it.
*/
void buildDefaultSkin (juce::ValueTree& skin);

/** A colour of a skin child: the first child of the given type, the given key read as
    an ARGB integer. A missing child or key reads as transparent (0x00000000).
*/
juce::Colour getSkinColour (const juce::ValueTree& skin, const juce::Identifier& childType, const juce::Identifier& colourKey);

/** The margins of a skin child (MarginTop, MarginLeft, MarginBottom, MarginRight);
    missing keys read as 0.
*/
juce::BorderSize<int> getSkinMargins (const juce::ValueTree& skinChild);

/** One integer property of any tree read as an ARGB colour; missing reads as transparent. */
juce::Colour getColourProperty (const juce::ValueTree& tree, const juce::Identifier& key);
