/*
 * Gives the panel a dark look built on JUCE's LookAndFeel_V4 light scheme. The constructor starts
 * from the light scheme, and applySkinColours then overwrites colour ids, some with fixed values
 * and some with colours the skin defines for its MainWindow section. Widgets without an override
 * keep the scheme's colours. The draw and layout overrides reshape single widgets: tree-view
 * disclosure triangles, popup separators, table headers, alert boxes and their icons, file-chooser
 * dialogs and rows, and the keyboard focus ring. getPropertyComponentContentPosition also decides
 * where every property row puts its value.
 */
#include "CustomLookAndFeel.h"

#include "Skin.h"
#include "core/IdentifierTable.h"

CustomLookAndFeel::CustomLookAndFeel()
    : juce::LookAndFeel_V4 (getLightColourScheme())
{
    // Skin colours are copied into the look-and-feel when applySkinColours runs; drawing does not
    // look them up again.
    applySkinColours();
}

void CustomLookAndFeel::applySkinColours()
{
    using namespace juce;
    const auto& id = getIdentifierTable();
    // Each skin lookup reads the skin's MainWindow section under the given key.
    const auto skin = [&id] (const Identifier& key)
    { return getSkinColour (getSkin(), id.MainWindow, key); };

    setColour (ResizableWindow::backgroundColourId, Colour (0xff000000));
    setColour (PropertyComponent::labelTextColourId, Colour (0xffffffff));
    setColour (PropertyComponent::backgroundColourId, Colour (0xff000000));
    setColour (BooleanPropertyComponent::outlineColourId, Colour (0x00ffffff));
    setColour (BooleanPropertyComponent::backgroundColourId, Colour (0xff000000));
    setColour (TextPropertyComponent::outlineColourId, Colour (0x00000000));
    setColour (TextPropertyComponent::backgroundColourId, Colour (0xff000000));
    setColour (TextPropertyComponent::textColourId, Colour (0xffffffff));
    setColour (Slider::backgroundColourId, Colour (0xff555555));
    // This reads the light scheme's track colour, which this method never overrides, so the thumb
    // matches the track.
    setColour (Slider::thumbColourId, findColour (Slider::trackColourId));
    setColour (Slider::textBoxBackgroundColourId, Colour (0xff000000));
    setColour (Slider::textBoxOutlineColourId, Colour (0xffd3d3d3));
    setColour (Slider::textBoxHighlightColourId, Colour (0xff00ffff));
    setColour (Slider::textBoxTextColourId, Colour (0xffffffff));
    setColour (Label::textWhenEditingColourId, Colour (0xffffffff));
    setColour (Label::textColourId, Colour (0xffffffff));
    setColour (TextEditor::focusedOutlineColourId, Colour (0xffe0ffff));
    setColour (TextEditor::outlineColourId, Colour (0xffd3d3d3));
    setColour (TextEditor::highlightColourId, Colour (0xff00ffff));
    setColour (TextEditor::textColourId, Colour (0xffffffff));
    setColour (TextEditor::highlightedTextColourId, Colour (0xff000000));
    setColour (TextEditor::backgroundColourId, Colour (0xff000000));
    setColour (PopupMenu::backgroundColourId, skin (id.MenuBackgroundColor));
    setColour (PopupMenu::textColourId, skin (id.MenuTextColor));
    setColour (PopupMenu::headerTextColourId, skin (id.MenuHeaderTextColor));
    setColour (TextButton::buttonColourId, skin (id.ButtonBaseColor));
    setColour (TextButton::buttonOnColourId, skin (id.ButtonOnColor));
    setColour (TextButton::textColourOffId, skin (id.ButtonTextColor));
    setColour (TextButton::textColourOnId, skin (id.ButtonOnTextColor));
    setColour (ToggleButton::textColourId, Colour (0xffffffff));
    setColour (ToggleButton::tickColourId, Colour (0xffffffff));
    setColour (ToggleButton::tickDisabledColourId, Colour (0xff808080));
    setColour (ComboBox::backgroundColourId, skin (id.EditorBackgroundColor));
    setColour (ComboBox::textColourId, skin (id.EditorTextColor));
    setColour (ComboBox::arrowColourId, skin (id.EditorTextColor));
    setColour (ComboBox::outlineColourId, skin (id.OutlineColor));
    setColour (AlertWindow::backgroundColourId, Colour (0xff111111));
    setColour (AlertWindow::textColourId, Colour (0xffffffff));
    setColour (AlertWindow::outlineColourId, Colour (0xffeeeeee));
    setColour (TabbedButtonBar::frontTextColourId, skin (id.TabFrontTextColor));
    setColour (TabbedButtonBar::tabTextColourId, skin (id.TabTextColor));
    setColour (TooltipWindow::backgroundColourId, Colour (0xff555555));
    setColour (HyperlinkButton::textColourId, Colour (0xff6eecfc));
    setColour (ListBox::backgroundColourId, Colour (0x00000000));
    setColour (ListBox::textColourId, Colour (0xffffffff));
    setColour (ListBox::outlineColourId, Colour (0xffcccccc));
    setColour (TableHeaderComponent::textColourId, Colour (0xffe6e6e6));
    setColour (TableHeaderComponent::backgroundColourId, Colour (0xff404040));

    // The file and folder dialogs sit on the alert windows' dark background: the light
    // scheme's near-black title and names would vanish there.
    setColour (FileChooserDialogBox::titleTextColourId, skin (id.MenuTextColor));
    setColour (DirectoryContentsDisplayComponent::textColourId, skin (id.EditorTextColor));
    setColour (DirectoryContentsDisplayComponent::highlightColourId, skin (id.ButtonOnColor));
    setColour (DirectoryContentsDisplayComponent::highlightedTextColourId, skin (id.ButtonOnTextColor));
    setColour (FileBrowserComponent::currentPathBoxBackgroundColourId, skin (id.EditorBackgroundColor));
    setColour (FileBrowserComponent::currentPathBoxTextColourId, skin (id.EditorTextColor));
    setColour (FileBrowserComponent::currentPathBoxArrowColourId, skin (id.EditorTextColor));
    setColour (FileBrowserComponent::filenameBoxBackgroundColourId, skin (id.EditorBackgroundColor));
    setColour (FileBrowserComponent::filenameBoxTextColourId, skin (id.EditorTextColor));
}

void CustomLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour, bool isOpen, bool)
{
    juce::Path triangle;
    // The triangle sits in the unit square. Closed, its points (0,0), (1,0.5) and (0,1) point
    // right; open, (0,0), (1,0) and (0.5,1) point down.
    triangle.addTriangle (0.0f, 0.0f, 1.0f, isOpen ? 0.0f : 0.5f, isOpen ? 0.5f : 0.0f, 1.0f);

    // The triangle is scaled to fit with its proportions kept, inside the box less 2 px at the
    // sides and a quarter of its height at top and bottom. The colour passed in is ignored in
    // favour of a fixed one.
    const auto target = area.reduced (2.0f, area.getHeight() * 0.25f);
    g.setColour (juce::Colour (0xffcccccc));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Only separators are drawn here; every other item is left to LookAndFeel_V4.
    if (!isSeparator)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
        return;
    }

    auto line = area.reduced (5, 0);
    // This moves the line to the middle: for a 9 px item, round(4.5 - 0.5) = 4 px come off the
    // top, and the 1 px line is drawn at y 4.
    line.removeFromTop (juce::jmin (juce::roundToInt ((float) line.getHeight() * 0.5f - 0.5f), line.getHeight()));

    g.setColour (juce::Colour (0xff999999));
    g.fillRect (line.removeFromTop (1));
}

juce::PopupMenu::Options CustomLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Combo box popups use items 22 px high in place of the default height.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withStandardItemHeight (22);
}

juce::Rectangle<int> CustomLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // The value column starts halfway across, but never more than 280 px in. A 400 px row splits
    // at 200, and an 800 px row splits at 280 with 520 px for the value. The area ends one pixel
    // above the row's bottom.
    const auto x = juce::jmin (component.getWidth() / 2, 280);
    return {x, 0, component.getWidth() - x, component.getHeight() - 1};
}

void CustomLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName, int, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    // A pressed column gets the full highlight and a hovered one the highlight at 0.625 of its
    // alpha; any other column gets no fill.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    // Text runs 4 px in from each side, and jmax keeps a very narrow column from getting a
    // negative width.
    juce::Rectangle<int> textArea (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height));
    const auto sortFlags = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;

    if ((columnFlags & sortFlags) != 0)
    {
        juce::Path arrow;
        const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // The base lies on y = 0 with the tip at -0.8 for forward sorting, pointing up, or at 0.8
        // for backward sorting, pointing down. Scaling to fit then places it in its box.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        // The arrow takes up to half the header's height from the right of the text area, and the
        // column name is fitted into the space that remains.
        const auto arrowArea = textArea.removeFromRight (juce::jmin (textArea.getWidth(), height / 2)).reduced (2);
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea.toFloat(), true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // The name is drawn in bold at half the header's height and fitted onto a single line.
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, textArea, juce::Justification::centred, 1);
}

void CustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconSpace = 80; // JUCE lays the text out this far right of an icon's box
    constexpr int textTop = 30;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px outline straddles the window's edge. The background filled next, 1 px inside,
    // covers the outline's inner half, so 1 px of outline shows.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto type = alert.getAlertType();
    const bool hasIcon = type != juce::MessageBoxIconType::NoIcon;

    if (hasIcon)
        drawAlertIcon (g, type, juce::Rectangle<float> (20.0f, (float) textTop - 4.0f, 44.0f, 44.0f));

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // With an icon the text starts 80 px in. Its height leaves out the button row and 20 px more
    // at the bottom.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + (hasIcon ? iconSpace : 0), textTop, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void CustomLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border, juce::ResizableWindow& window)
{
    // Only file chooser dialogs get the plain outline; every other resizable window keeps the
    // default border.
    if (dynamic_cast<juce::FileChooserDialogBox*> (&window) == nullptr)
    {
        LookAndFeel_V4::drawResizableWindowBorder (g, width, height, border, window);
        return;
    }

    g.setColour (window.findColour (juce::AlertWindow::outlineColourId));
    // The border uses the alert outline colour, so the dialog matches the alert windows, and it is
    // at least 1 px thick even with no top border.
    g.drawRect (0, 0, width, height, juce::jmax (1, border.getTop()));
}

void CustomLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list, juce::FilePreviewComponent* preview, juce::ComboBox* pathBox, juce::TextEditor* nameBox, juce::Button* upButton)
{
    LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, pathBox, nameBox, upButton);

    // The loop looks for the label attached to the filename box to learn how wide that label's
    // text is.
    for (auto* child : browser.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);

        if (label == nullptr || label->getAttachedComponent() != nameBox)
            continue;

        const auto labelWidth = juce::roundToInt (std::ceil (label->getFont().getStringWidthFloat (label->getText()))) + label->getBorderSize().getLeftAndRight();
        const auto left = pathBox->getX();
        // The filename box starts at the path box's left edge plus the label's text and border
        // width, so it follows right after the label's text.
        nameBox->setBounds (nameBox->getBounds().withLeft (left + labelWidth));
    }
}

void CustomLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    using Display = juce::DirectoryContentsDisplayComponent;
    const auto* listComponent = dynamic_cast<juce::Component*> (&list);
    // Colours set on the list component take precedence; when the list is not a Component, the
    // look-and-feel's own colours are used.
    const auto colour = [this, listComponent] (int id)
    { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colour (Display::highlightColourId));

    constexpr int iconWidth = 32;
    // The icon gets a 32 px column inset by 2 px. Images are centred and only ever shrunk, never
    // scaled up.
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, (float) iconWidth - 4.0f, (float) height - 4.0f);
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    // A missing or invalid image falls back to the default folder or document drawing.
    if (icon != nullptr && icon->isValid())
        g.drawImage (*icon, iconArea, placement);
    else if (const auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        drawable->drawWithin (g, iconArea, placement, 1.0f);

    const auto textColour = colour (isItemSelected ? Display::highlightedTextColourId : Display::textColourId);
    g.setColour (textColour);
    g.setFont ((float) height * 0.7f);

    // As JUCE lays it out: the size and date only in a wide list, and not for folders.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, iconWidth, 0, width - iconWidth, height, juce::Justification::centredLeft, 1);
        return;
    }

    // Worked layout for a 600 px row: the name fills 32 to 420, the size is right-aligned in 420
    // to 472, and the date in 480 to 592.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, iconWidth, 0, sizeX - iconWidth, height, juce::Justification::centredLeft, 1);

    // Size and date are dimmer, at 0.7 alpha, and smaller, at half the row height, than the name.
    g.setColour (textColour.withMultipliedAlpha (0.7f));
    g.setFont ((float) height * 0.5f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

std::unique_ptr<juce::FocusOutline> CustomLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    constexpr int ringWidth = 2;

    // The ring lives in its own outline window. Its bounds are the focused component's screen
    // bounds grown 2 px on each side, so the ring surrounds the component without covering it.
    struct Ring : juce::FocusOutline::OutlineWindowProperties
    {
        juce::Rectangle<int> getOutlineBounds (juce::Component& focused) override
        {
            return focused.getScreenBounds().expanded (ringWidth);
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            g.setColour (juce::Colour (0xffffc400));
            // Reducing by half the stroke width keeps the whole 2 px stroke inside the window's
            // bounds.
            g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced ((float) ringWidth * 0.5f), 3.0f, (float) ringWidth);
        }
    };

    return std::make_unique<juce::FocusOutline> (std::make_unique<Ring>());
}

void CustomLookAndFeel::drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path shape;
    const bool warning = type == juce::MessageBoxIconType::WarningIcon;

    // A warning gets a triangle with its apex at the top centre; every other icon type gets a
    // circle.
    if (warning)
        shape.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
    else
        shape.addEllipse (area);

    g.setColour (warning ? juce::Colour (0xffd9480f) : juce::Colour (0xff00b0b9).withAlpha (0.8f));
    // Only the triangle gets rounded corners, and only the circle is drawn at 0.8 alpha.
    g.fillPath (warning ? shape.createPathWithRoundedCorners (3.0f) : shape);

    // Any type that is neither a warning nor info shows a question mark.
    const auto symbol = warning ? "!" : (type == juce::MessageBoxIconType::InfoIcon ? "i" : "?");
    // The exclamation mark is drawn in the lower 70% of the triangle, where the shape is wider.
    // Its font is also smaller, 0.55 of the height against 0.65.
    const auto symbolArea = warning ? area.withTrimmedTop (area.getHeight() * 0.3f) : area;
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (area.getHeight() * (warning ? 0.55f : 0.65f), juce::Font::bold));
    g.drawText (symbol, symbolArea, juce::Justification::centred, false);
}
