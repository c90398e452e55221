#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The control panel's look: JUCE's LookAndFeel_V4 with the light colour scheme,
    turned dark by applySkinColours (fixed colours and the skin's MainWindow child),
    and drawing details of its own: tree-view arrows, popup-menu separators,
    combo-box menu rows of 22 pixels, property labels of at most 280 pixels,
    centred table-header titles, message-box icons that fit beside the text, file
    dialogs with an outline and with sizes and dates that can be read, and a plain
    ring around the component with the keyboard focus.

    The controller owns one instance and makes it every component's default look.
    It holds no state of its own; the skin is read once, when it is constructed.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Builds the light scheme, then sets the panel's colours. */
    CustomLookAndFeel();

    /** Sets the panel's colour ids, in an order where a later setting of an id wins. */
    void applySkinColours();

    //==============================================================================
    /** A filled triangle, pointing right when closed and down when open. */
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    /** JUCE's item drawing; a separator is a one-pixel grey line. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** JUCE's options with 22-pixel items, whatever the height of the box's label. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    /** The content starts at half the width, but at most 280 pixels in. */
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

    /** A column title centred in bold, with a sort arrow at its right when sorted. */
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    /** JUCE's box with its icon drawn whole in the margin left of the text, where
        JUCE's own runs off the corner and under the title.
    */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** A file dialog gets the alert windows' outline, which sets it apart from the dark
        window below it; other windows keep JUCE's (no border).
    */
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>& border, juce::ResizableWindow&) override;

    /** JUCE's layout of a file dialog's browser, with the name box moved right of its
        label, which starts where the list does and is as wide as its text ("file:",
        "folder:") needs.
    */
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*, juce::FilePreviewComponent*, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    /** JUCE's row of a file dialog's list, with the size and date in the row's own text
        colour (dimmed) instead of JUCE's fixed dark grey, which vanishes on the dark list.
    */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    /** A solid two-pixel ring just around the component that has the keyboard focus (for
        the components that ask for one), in a colour that neither the panel's outlines
        nor its highlighted rows use.
    */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

private:
    static void drawAlertIcon (juce::Graphics&, juce::MessageBoxIconType, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
