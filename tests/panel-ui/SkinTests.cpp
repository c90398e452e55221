/*
 * Checks how colours, margins and sizes are read from the skin tree. A colour whose child or key
 * is absent comes back as fully transparent black rather than failing. A child without margins, or
 * an absent child, gives an empty border.
 */
#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

TEST (Skin, ReadsColoursWithMissingChildrenAndKeysAsTransparent)
{
    const auto& id = getIdentifierTable();
    // Each case names a skin child, a colour key and the packed ARGB value that getSkinColour must
    // return.
    const struct
    {
        juce::Identifier child, key;
        juce::uint32 expected;
    } cases[] = {
        {id.ChannelsTab, id.TextColor, 0xffffffff},
        {id.Channel, id.TextColor, 0x00000000},                // the Channel child has no text colour
        {id.Channel, id.AnalogOutMeterStartColor, 0xf0376a73}, // alpha below 0xff survives the signed store
        {id.TDM, id.FirstBitColor, 0x804682b4},
        {getTEDSIdentifiers().TEDS, id.EditorBackgroundColor, 0x60e036d1},
        {id.Toolbar, id.BackgroundColor, 0x00000000}, // no such child
    };

    // Streaming the child and key names into the failure message shows which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (getSkinColour (getSkin(), c.child, c.key).getARGB(), c.expected) << c.child.toString() << "/" << c.key.toString();
}

TEST (Skin, ReadsMarginsTopLeftBottomRightAndSizes)
{
    const auto& id = getIdentifierTable();
    const auto& skin = getSkin();

    // BorderSize takes top, left, bottom, right, so (8, 5, 8, 5) is 8 above and below and 5 at
    // each side.
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.ChannelsTab)), juce::BorderSize<int> (8, 5, 8, 5));
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.Channel)), juce::BorderSize<int> (6, 4, 6, 4));
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.MainWindow)), juce::BorderSize<int>());
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.Toolbar)), juce::BorderSize<int>());

    // isDouble checks the stored type, so a scale stored as text or an integer would fail even
    // with the right number.
    const auto fontScale = skin.getChildWithName (id.Channel)[id.ReadoutFontScale];
    EXPECT_TRUE (fontScale.isDouble());
    EXPECT_DOUBLE_EQ ((double) fontScale, 0.8);
}
