/*
 * Decodes a TEDS image into a ValueTree and shows it as a scrolling list of rows. TEDSComponent
 * runs the decoder, then builds a TEDSTreeComponent whose TreeViewport holds a TreeViewportContent
 * that turns every node below the root into a TEDSTreeItem. Rows are not placed when built;
 * TreeViewport::resized lays them out depth first and sizes the content to fit. The show-inverse
 * switch is a juce::Value held by TEDSTreeComponent, and each readout keeps its address.
 */
#include "TEDSComponent.h"

#include "core/IdentifierTable.h"
#include "device/TEDSDecoder.h"
#include "device/TEDSIdentifiers.h"
#include "ui/Skin.h"

namespace
{
// The list's top edge; the title and subtitle are drawn in the band above it.
constexpr int listTop = 50;

// Adds the rows of parent's children to content, siblings sharing the widths of their
// widest label and readout, then the rows of their own children.
void buildTEDSItems (juce::Component& content, TEDSTreeItem& parent, juce::Value* showInverse)
{
    const auto& ids = getTEDSIdentifiers();
    const auto& node = parent.getTree();

    // All siblings are measured first, so every row of one level shares the widest label and
    // readout; siblings 60 and 90 px wide both get 90. Each parent's children are measured
    // separately.
    float labelWidth = 0.0f, readoutWidth = 0.0f;
    for (const auto& child : node)
    {
        labelWidth = juce::jmax (labelWidth, TEDSTreeItem::measureText (child[ids.Description].toString()));
        readoutWidth = juce::jmax (readoutWidth, TEDSTreeItem::measureText (child[ids.FriendlyValue].toString() + " " + child[ids.Units].toString()));
    }

    for (const auto& child : node)
    {
        // Rows are added to content in preorder, so every row at any depth is a direct child of
        // the one content component, while parent's sub-items keep the tree shape used for layout.
        auto item = std::make_unique<TEDSTreeItem> (child, labelWidth, readoutWidth, showInverse);
        content.addAndMakeVisible (*item);
        buildTEDSItems (content, *item, showInverse);
        parent.addSubItem (item.release());
    }
}

// Places the rows below parent depth first; returns the y after the last one.
int layOutRows (const TEDSTreeItem& parent, int depth, int width, int y, int& rowIndex)
{
    for (auto* item : parent.getSubItems())
    {
        // Depth 0 starts at x 0 and depth 2 at 40; the width shrinks by the indent, clamped at 0
        // for a very narrow view.
        const auto x = TreeViewport::indentPerLevel * depth;
        item->setBounds (x, y, juce::jmax (0, width - x), TreeViewport::rowHeight);
        // The index counts rows in display order across all levels; the caller starts it at 0.
        item->setRowIndex (rowIndex++);
        item->setVisible (true);
        // The next sibling goes below this row's whole subtree: from y 8, a row with two children
        // returns 68.
        y = layOutRows (*item, depth + 1, width, y + TreeViewport::rowHeight, rowIndex);
    }

    return y;
}
} // namespace

//==============================================================================
TreeViewportContent::TreeViewportContent (const juce::ValueTree& tree, juce::Value* inverseSwitch)
    : teds (tree),
      showInverse (inverseSwitch),
      root (std::make_unique<TEDSTreeItem> (teds, 0.0f, 0.0f, showInverse))
{
    // Focus lets keyPressed receive the keys it swallows.
    setWantsKeyboardFocus (true);
    // The root item is never added to this component, so it has no row of its own.
    buildTEDSItems (*this, *root, showInverse);
}

TreeViewportContent::~TreeViewportContent()
{
    // The rows are children of this component; they go before the component does.
    removeAllChildren();
    root.reset();
}

bool TreeViewportContent::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto isNavigationKey = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                                 || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                                 || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey;
    const auto modifiers = key.getModifiers();

    // Only unmodified navigation keys are consumed; any modifier or other key returns false and
    // passes on to the parents.
    return isNavigationKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() && !modifiers.isAltDown();
}

//==============================================================================
TreeViewport::TreeViewport (const juce::ValueTree& teds, juce::Value* showInverse)
    : content (teds, showInverse)
{
    // False: the viewport must not delete the content, which it holds as a member.
    setViewedComponent (&content, false);
    // Rows are fitted to the width, so only a vertical bar can be needed.
    setScrollBarsShown (true, false);
}

TreeViewport::~TreeViewport()
{
    // Detaches the content before the member is destroyed, so the viewport holds no pointer to it.
    setViewedComponent (nullptr, false);
}

void TreeViewport::resized()
{
    const auto width = getWidth();
    auto rowIndex = 0;
    // Row widths follow the viewport width, so every resize lays all rows out again.
    const auto bottom = layOutRows (content.getRoot(), 0, width, firstRowY, rowIndex);

    // The content is at least as tall as the viewport; 30 rows end at 608 and scroll in a 500-px
    // view.
    content.setSize (width, juce::jmax (bottom, getHeight()));
    // The base runs after the content is sized, so the scroll bar matches it.
    juce::Viewport::resized();
}

//==============================================================================
TEDSTreeComponent::TEDSTreeComponent (const juce::ValueTree& teds, const juce::Value& showInverseSetting)
    : viewport (std::make_unique<TreeViewport> (teds, &showInverse))
{
    addAndMakeVisible (*viewport);
    showInverse.addListener (this);
    // The viewport already holds this Value's address; referTo makes it share the setting, so the
    // toggle and every viewer's change reach the readouts and this listener.
    showInverse.referTo (showInverseSetting);
}

TEDSTreeComponent::~TEDSTreeComponent()
{
    showInverse.removeListener (this);
}

void TEDSTreeComponent::valueChanged (juce::Value&)
{
    // Each readout picks its text when painted.
    repaint();
}

void TEDSTreeComponent::paint (juce::Graphics& g)
{
    g.fillAll (getTEDSColour (getIdentifierTable().GroupBackgroundColor));
}

void TEDSTreeComponent::resized()
{
    viewport->setBounds (getLocalBounds());
}

//==============================================================================
TEDSComponent::TEDSComponent (const juce::MemoryBlock& image, const juce::ValueTree& settingsTree)
    : teds (getTEDSIdentifiers().TEDS)
{
    TEDSDecoder decoder (image);
    // The message is empty on success, and that alone decides whether the list is shown.
    decodeError = decoder.decode (teds).getErrorMessage();

    // A ValueTree copy shares the caller's data, so the Value writes the setting itself; no undo
    // manager.
    auto showInverseSetting = juce::ValueTree (settingsTree).getPropertyAsValue (getIdentifierTable().ShowInverseUnits, nullptr);

    treeComponent = std::make_unique<TEDSTreeComponent> (teds, showInverseSetting);
    addChildComponent (*treeComponent);
    // The list is added hidden and shown only when decoding succeeded.
    treeComponent->setVisible (decodeError.isEmpty());

    // The toggle shares the same Value, so clicking it writes the setting.
    showInverseButton.getToggleStateValue().referTo (showInverseSetting);
    addAndMakeVisible (showInverseButton);

    // setSize runs resized, which needs treeComponent, so it comes last.
    setSize (defaultWidth, defaultHeight);
}

TEDSComponent::~TEDSComponent() = default;

void TEDSComponent::paint (juce::Graphics& g)
{
    const auto& id = getIdentifierTable();
    const auto width = getWidth();

    g.fillAll (getTEDSColour (id.BackgroundColor));

    g.setColour (getSkinColour (getSkin(), id.Channel, id.AnalogInLabelColor));
    g.setFont (juce::Font (20.0f));
    g.drawText (getName(), juce::Rectangle<int> (0, 5, width, listTop - 5), juce::Justification::centredTop, true);
    g.setFont (juce::Font (17.0f));
    g.drawText ("TEDS IEEE 1451.4", juce::Rectangle<int> (0, 30, width, listTop - 28), juce::Justification::centredTop, true);

    // The list's visibility doubles as the decode-failed flag.
    if (!treeComponent->isVisible())
    {
        g.setColour (juce::Colours::white);
        g.drawText ("TEDS device not found", getLocalBounds(), juce::Justification::centred, true);
    }
}

void TEDSComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // At height 500 the list spans y 50 to 460 and the button 465 to 495.
    treeComponent->setBounds (2, listTop, width - 4, height - 90);
    showInverseButton.setBounds ((width - 150) / 2, treeComponent->getBottom() + 5, 150, 30);
}
