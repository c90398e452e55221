#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

TEST (Skin, HasNineChildrenInOrderWithAllTheirProperties)
{
    const auto& id = getIdentifierTable();
    const auto& skin = getSkin();

    EXPECT_EQ (skin.getType(), id.Skin);
    EXPECT_EQ (skin.getNumProperties(), 1);
    EXPECT_EQ (skin[id.SkinDirectory].toString(), "");

    const std::pair<juce::Identifier, int> children[] = {
        {id.MainWindow, 18}, {id.ChannelsTab, 13}, {id.Channel, 28}, {id.AlertWindow, 4}, {id.ListBox, 8}, {id.TDM, 5}, {id.ComboModule, 3}, {id.BluetoothModule, 6}, {getTEDSIdentifiers().TEDS, 12}};

    ASSERT_EQ (skin.getNumChildren(), (int) std::size (children));
    for (int i = 0; i < skin.getNumChildren(); ++i)
    {
        EXPECT_EQ (skin.getChild (i).getType(), children[i].first) << "child " << i;
        EXPECT_EQ (skin.getChild (i).getNumProperties(), children[i].second) << children[i].first.toString();
    }

    EXPECT_EQ (&getSkin(), &skin);
}

TEST (Skin, ReadsColoursWithMissingChildrenAndKeysAsTransparent)
{
    const auto& id = getIdentifierTable();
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

    for (const auto& c : cases)
        EXPECT_EQ (getSkinColour (getSkin(), c.child, c.key).getARGB(), c.expected) << c.child.toString() << "/" << c.key.toString();
}

TEST (Skin, ReadsMarginsTopLeftBottomRightAndSizes)
{
    const auto& id = getIdentifierTable();
    const auto& skin = getSkin();

    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.ChannelsTab)), juce::BorderSize<int> (8, 5, 8, 5));
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.Channel)), juce::BorderSize<int> (6, 4, 6, 4));
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.MainWindow)), juce::BorderSize<int>());
    EXPECT_EQ (getSkinMargins (skin.getChildWithName (id.Toolbar)), juce::BorderSize<int>());

    const auto fontScale = skin.getChildWithName (id.Channel)[id.ReadoutFontScale];
    EXPECT_TRUE (fontScale.isDouble());
    EXPECT_DOUBLE_EQ ((double) fontScale, 0.8);
}
