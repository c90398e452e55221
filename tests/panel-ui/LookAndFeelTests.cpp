#include "PaintSupport.h"

#include "ui/CustomLookAndFeel.h"

#include <gtest/gtest.h>

TEST (CustomLookAndFeel, TurnsTheLightSchemeDarkWithSkinColours)
{
    CustomLookAndFeel look;

    const struct
    {
        int id;
        juce::uint32 expected;
    } cases[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff000000},
        {juce::ComboBox::backgroundColourId, 0xff202020}, // skin EditorBackgroundColor
        {juce::ComboBox::outlineColourId, 0xffffffff},    // skin OutlineColor
        {juce::TextButton::buttonOnColourId, 0xff6eecfc}, // skin ButtonOnColor
        {juce::PopupMenu::headerTextColourId, 0xffe0e0e0},
        {juce::TabbedButtonBar::tabTextColourId, 0xffeeeeee},
        {juce::TableHeaderComponent::backgroundColourId, 0xff404040},
        // The file dialogs: light text on the dark window, the skin's selection and boxes.
        {juce::FileChooserDialogBox::titleTextColourId, 0xffffffff},
        {juce::DirectoryContentsDisplayComponent::textColourId, 0xffffffff},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff6eecfc},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xff111111},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, 0xffffffff},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xff202020},
    };

    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.expected) << std::hex << c.id;

    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), look.findColour (juce::Slider::trackColourId));
}

TEST (CustomLookAndFeel, PutsPropertyContentAtHalfTheWidthButAtMost280)
{
    CustomLookAndFeel look;
    juce::Value text;
    juce::TextPropertyComponent property (text, "Name", 100, false);

    const std::pair<int, juce::Rectangle<int>> cases[] = {
        {1000, {280, 0, 720, 24}},
        {300, {150, 0, 150, 24}},
        {301, {150, 0, 151, 24}},
    };

    for (const auto& [width, expected] : cases)
    {
        property.setSize (width, 25);
        EXPECT_EQ (look.getPropertyComponentContentPosition (property), expected) << width;
    }
}

TEST (CustomLookAndFeel, OpensComboMenusWith22PixelItems)
{
    CustomLookAndFeel look;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (120, 30);
    label.setSize (120, 30);

    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getStandardItemHeight(), 22);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getMinimumWidth(), 120);
}

TEST (CustomLookAndFeel, DrawsAMenuSeparatorAsOneGreyRow)
{
    CustomLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 100, 9, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, {0, 0, 100, 9}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }

    const auto drawn = velto::test::findPixels (image, [] (juce::Colour c)
                                                { return !c.isTransparent(); });
    EXPECT_EQ (drawn, juce::Rectangle<int> (5, 4, 90, 1));
    EXPECT_EQ (image.getPixelAt (50, 4).getARGB(), 0xff999999u);
}
