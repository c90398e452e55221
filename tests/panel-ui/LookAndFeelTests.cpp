/*
 * Checks the panel's look and feel. Every text colour pair must reach a 4.5:1 contrast ratio once
 * composited over the window background. Property content must sit at half the component's width,
 * at most 280. Combo box popup menus must use 22-pixel items. A menu separator must be drawn as a
 * single grey pixel row.
 */
#include "PaintSupport.h"

#include "core/IdentifierTable.h"
#include "ui/CustomLookAndFeel.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

// Every text the panel's look draws reads well on what it is drawn over: the framework's
// light scheme turned dark, the file dialogs (whose list and path box once kept the light
// scheme's near-black text on the dark window) among them. Transparent backgrounds show
// the window's.
TEST (CustomLookAndFeel, EveryTextReadsOnWhatItIsDrawnOver)
{
    CustomLookAndFeel look;
    // The window colour is the base under every case, so a transparent background colour counts as
    // the window.
    const auto window = look.findColour (juce::ResizableWindow::backgroundColourId);
    // Tab text is drawn over the skin's tab colour, not over a look-and-feel colour id, so it is
    // fetched from the skin.
    const auto tabs = getSkinColour (getSkin(), getIdentifierTable().MainWindow, getIdentifierTable().TabColor);

    using Files = juce::DirectoryContentsDisplayComponent;
    using Browser = juce::FileBrowserComponent;

    const struct
    {
        const char* what;
        int text, background; // colour ids; -1: the window
    } cases[] = {
        {"label", juce::Label::textColourId, -1},
        {"property name", juce::PropertyComponent::labelTextColourId, juce::PropertyComponent::backgroundColourId},
        {"text property", juce::TextPropertyComponent::textColourId, juce::TextPropertyComponent::backgroundColourId},
        {"text editor", juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId},
        {"selected text", juce::TextEditor::highlightedTextColourId, juce::TextEditor::highlightColourId},
        {"slider's box", juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId},
        {"toggle", juce::ToggleButton::textColourId, -1},
        {"button", juce::TextButton::textColourOffId, juce::TextButton::buttonColourId},
        {"button switched on", juce::TextButton::textColourOnId, juce::TextButton::buttonOnColourId},
        {"combo box", juce::ComboBox::textColourId, juce::ComboBox::backgroundColourId},
        {"menu", juce::PopupMenu::textColourId, juce::PopupMenu::backgroundColourId},
        {"menu header", juce::PopupMenu::headerTextColourId, juce::PopupMenu::backgroundColourId},
        {"box", juce::AlertWindow::textColourId, juce::AlertWindow::backgroundColourId},
        {"list", juce::ListBox::textColourId, juce::ListBox::backgroundColourId},
        {"table header", juce::TableHeaderComponent::textColourId, juce::TableHeaderComponent::backgroundColourId},
        {"file dialog's title", juce::FileChooserDialogBox::titleTextColourId, -1},
        {"file names", Files::textColourId, juce::ListBox::backgroundColourId},
        {"selected file name", Files::highlightedTextColourId, Files::highlightColourId},
        {"path box", Browser::currentPathBoxTextColourId, Browser::currentPathBoxBackgroundColourId},
        {"file name box", Browser::filenameBoxTextColourId, Browser::filenameBoxBackgroundColourId},
    };

    const auto onWindow = [&] (juce::Colour c)
    { return window.overlaidWith (c); };

    for (const auto& c : cases)
    {
        // The background is composited over the window first and the text over that result, so
        // semi-transparent colours are judged as they would appear on screen.
        const auto background = onWindow (c.background < 0 ? window : look.findColour (c.background));
        const auto text = background.overlaidWith (look.findColour (c.text));
        // A contrast ratio below 4.5 fails, and the case name shows which text it was.
        EXPECT_GE (velto::test::contrastRatio (text, background), 4.5) << c.what;
    }

    // The tabs are filled with the skin's tab colour.
    for (auto id : {juce::TabbedButtonBar::frontTextColourId, juce::TabbedButtonBar::tabTextColourId})
        EXPECT_GE (velto::test::contrastRatio (look.findColour (id), tabs), 4.5) << "tab " << std::hex << id;

    // An opaque window makes the compositing above well defined, because nothing shows through
    // from below it.
    EXPECT_TRUE (window.isOpaque());
}

// The content starts at min(width / 2, 280) with integer division and fills the rest; its height
// is one less than the component's 25.
TEST (CustomLookAndFeel, PutsPropertyContentAtHalfTheWidthButAtMost280)
{
    CustomLookAndFeel look;
    juce::Value text;
    juce::TextPropertyComponent property (text, "Name", 100, false);

    // Worked cases: 1000 → x 280 and width 720; 301 → x 150 and width 151, since 301 / 2 truncates
    // to 150.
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

    // The minimum width must equal the box's own width of 120, so the menu is never narrower than
    // its box.
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getStandardItemHeight(), 22);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getMinimumWidth(), 120);
}

TEST (CustomLookAndFeel, DrawsAMenuSeparatorAsOneGreyRow)
{
    CustomLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 100, 9, true);
    {
        juce::Graphics g (image);
        // The first true flags the item as a separator, so only the separator line should be
        // painted.
        look.drawPopupMenuItem (g, {0, 0, 100, 9}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }

    const auto drawn = velto::test::findPixels (image, [] (juce::Colour c)
                                                { return !c.isTransparent(); });
    // Painted pixels must form one row at y 4, the middle of the 9-pixel item, inset 5 pixels from
    // each side: 100 − 10 = 90 wide.
    EXPECT_EQ (drawn, juce::Rectangle<int> (5, 4, 90, 1));
    EXPECT_EQ (image.getPixelAt (50, 4).getARGB(), 0xff999999u);
}
