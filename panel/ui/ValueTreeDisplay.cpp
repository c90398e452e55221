/*
 * Shows a ValueTree as a TreeView of Item rows above a DetailView text of the selected node, and
 * turns vars into text. The display listens to its own tree handle, so an assignment arrives as a
 * redirect and schedules handleAsyncUpdate, which replaces all rows. Rows write the shared
 * selectedTree handle, and the DetailView follows it.
 */
#include "ValueTreeDisplay.h"

namespace
{
const juce::String propertyNameStart{"["};
const juce::String propertyNameEnd{"] "};
// Three spaces per nesting level; it is also the indent of property values in the detail text.
const juce::String nestingIndent{"   "};

// A value nests inside itself when an object or array holds a reference to itself;
// past this depth the text stops descending instead of running out of stack.
constexpr int maximumNestingDepth = 32;

juce::String describeValueAtDepth (const juce::var& value, const juce::String& indent, int depth);

juce::String describeArray (const juce::Array<juce::var>& array, const juce::String& indent, int depth)
{
    // For example, [1, "a"] with an empty indent gives "Array (length 2)", then "0:    (int)1" and
    // "1:    (string)a", each followed by CR LF and the indent.
    auto text = indent + "Array (length " + juce::String (array.size()) + ")";
    if (array.isEmpty())
        return text;

    text << juce::newLine << indent;
    for (int index = 0; index < array.size(); ++index)
        text << juce::String (index) << ": " << describeValueAtDepth (array.getReference (index), indent + nestingIndent, depth + 1)
             << juce::newLine << indent;
    return text;
}

juce::String describeDynamicObject (juce::DynamicObject& object, const juce::String& indent, int depth)
{
    const auto& properties = object.getProperties();
    auto text = indent + "Object (" + juce::String (properties.size()) + ")";
    if (properties.isEmpty())
        return text;

    text << juce::newLine << indent;
    for (int index = 0; index < properties.size(); ++index)
        text << "Property " << juce::String (index) << " - " << properties.getName (index).toString() << ": "
             << describeValueAtDepth (properties.getValueAt (index), indent + nestingIndent, depth + 1)
             << juce::newLine << indent;
    return text;
}

juce::String describeValueAtDepth (const juce::var& value, const juce::String& indent, int depth)
{
    // Only a value that isObject reports stops here; a plain value past the limit still prints.
    if (depth > maximumNestingDepth && value.isObject())
        return indent + "(nested too deep)";

    if (auto* array = value.getArray())
        return describeArray (*array, indent, depth);

    if (value.isObject())
    {
        auto* object = value.getObject();
        // Only a DynamicObject's properties are walked; any other object shows its address in hex.
        if (auto* dynamicObject = dynamic_cast<juce::DynamicObject*> (object))
            return describeDynamicObject (*dynamicObject, indent, depth);
        if (object == nullptr)
            return "null object";
        return "Reference counted object 0x" + juce::String::toHexString ((juce::pointer_sized_int) object);
    }

    if (value.isVoid())
        return indent + "(void)";
    if (value.isBinaryData())
        return indent + "(binary data)";
    if (value.isUndefined())
        return indent + "(undefined)";
    if (value.isMethod())
        return indent + "(method)";
    if (value.isInt64())
        return indent + "(int64)" + value.toString();
    if (value.isInt())
        return indent + "(int)" + value.toString();
    if (value.isDouble())
        return indent + "(double)" + value.toString();
    if (value.isString())
        return indent + "(string)" + value.toString();
    // A bool, or any kind not tested above, reaches this line and shows its text with no kind tag.
    return indent + value.toString();
}

// The value part of a row's property text; doubles and the other kinds show none.
juce::String describeRowValue (const juce::var& value)
{
    if (auto* array = value.getArray())
        return "(array " + juce::String (array->size()) + ")";
    if (value.isObject())
        return "(object)";
    // An empty indent is passed, so an int 5 reads "(int)5".
    if (value.isInt() || value.isInt64() || value.isBool() || value.isString())
        return ValueTreeDisplay::describeValue (value, {});
    return {};
}

juce::String describeNode (const juce::ValueTree& node)
{
    if (!node.isValid())
        return {};

    // The type comes first, then one line per property; a property gain holding 3 becomes "gain:
    // (int)3".
    auto text = node.getType().toString();
    for (int index = 0; index < node.getNumProperties(); ++index)
    {
        const auto name = node.getPropertyName (index);
        text << juce::newLine << name.toString() << ": " << ValueTreeDisplay::describeValue (node[name], nestingIndent);
    }
    return text;
}
} // namespace

//==============================================================================
/** The read-only text of the selected node, below the rows. It follows the display's
    selectedTree handle: an assignment to it arrives as a redirect.
*/
class ValueTreeDisplay::DetailView : public juce::TextEditor,
                                     private juce::ValueTree::Listener
{
public:
    // Keeps a reference to the display's selectedTree member, so that member must be built before
    // this view and outlive it.
    explicit DetailView (juce::ValueTree& selectedTreeToFollow)
        : selected (selectedTreeToFollow)
    {
        setMultiLine (true);
        setReadOnly (true);
        setCaretVisible (false);
        setScrollbarsShown (true);
        setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        // The display fills this area itself.
        setColour (backgroundColourId, juce::Colours::transparentBlack);
        setColour (outlineColourId, juce::Colours::transparentBlack);
        setColour (focusedOutlineColourId, juce::Colours::transparentBlack);
        setColour (textColourId, juce::Colours::black);
        applyColourToAllText (juce::Colours::black);

        selected.addListener (this);
        refresh();
    }

    ~DetailView() override
    {
        selected.removeListener (this);
    }

private:
    void refresh()
    {
        setText (describeNode (selected), false);
    }

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier&) override
    {
        // A listener also hears property changes of every node below the one it listens to, so
        // only the selected node's own changes refresh.
        if (changedTree == selected)
            refresh();
    }

    // Every assignment to the display's selectedTree, from handleAsyncUpdate or from a row's
    // selection, lands here.
    void valueTreeRedirected (juce::ValueTree&) override
    {
        refresh();
    }

    juce::ValueTree& selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetailView)
};

//==============================================================================
ValueTreeDisplay::ValueTreeDisplay (const juce::ValueTree& treeToShow, const juce::StringArray& typesToOpen)
    : tree (treeToShow),
      detailComponent (std::make_unique<DetailView> (selectedTree)),
      openTypes (typesToOpen)
{
    // The rows draw black and blue text, so the tree sits on light grey.
    treeView.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xffd3d3d3));
    addAndMakeVisible (treeView);
    addAndMakeVisible (resizerBar);
    addAndMakeVisible (*detailComponent);

    // Negative values are proportions: the tree prefers 70 percent and the detail view 30 percent,
    // with an 8-pixel bar between them.
    layout.setItemLayout (0, 0.0, -1.0, -0.7);
    layout.setItemLayout (1, 8.0, 8.0, 8.0);
    layout.setItemLayout (2, 0.0, -1.0, -0.3);

    tree.addListener (this);
    // Called directly so the rows exist as soon as the constructor returns.
    handleAsyncUpdate();
}

ValueTreeDisplay::~ValueTreeDisplay()
{
    // Cancelled first so no rebuild runs during destruction; the root is detached from the
    // TreeView before rootItem deletes it.
    cancelPendingUpdate();
    tree.removeListener (this);
    treeView.setRootItem (nullptr);
}

void ValueTreeDisplay::setTree (const juce::ValueTree& newTree)
{
    // Assigning to the listened handle calls valueTreeRedirected, which schedules
    // handleAsyncUpdate, so several calls in a row rebuild once.
    tree = newTree;
}

juce::String ValueTreeDisplay::getDetailText() const
{
    return detailComponent->getText();
}

juce::String ValueTreeDisplay::describeValue (const juce::var& value, const juce::String& indent)
{
    return describeValueAtDepth (value, indent, 0);
}

void ValueTreeDisplay::valueTreeRedirected (juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void ValueTreeDisplay::handleAsyncUpdate()
{
    if (tree.isValid())
    {
        auto newRoot = std::make_unique<Item> (tree, &selectedTree, &openTypes);
        newRoot->setOpen (true);
        // The TreeView gets the new root before rootItem releases the old one, so it never points
        // to a deleted row.
        treeView.setRootItem (newRoot.get());
        rootItem = std::move (newRoot);
        // The assignment redirects the handle and so refreshes the DetailView; the selection below
        // passes dontSendNotification and therefore does not make this assignment itself.
        selectedTree = tree;
        // The highlighted row and the detail view show the same node.
        rootItem->setSelected (true, true, juce::dontSendNotification);
    }
    else
    {
        treeView.setRootItem (nullptr);
        rootItem.reset();
        selectedTree = juce::ValueTree();
    }
}

void ValueTreeDisplay::resized()
{
    juce::Component* components[] = {&treeView, &resizerBar, detailComponent.get()};
    layout.layOutComponents (components, 3, 0, 0, getWidth(), getHeight(), true, true);

    // The layout can stop short of the bottom edge, so the detail view is stretched to leave no
    // strip below it.
    if (detailComponent->getBottom() < getHeight())
        detailComponent->setBounds (detailComponent->getBounds().withBottom (getHeight()));
}

void ValueTreeDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x80));
    g.fillRect (detailComponent->getBounds());
}

//==============================================================================
ValueTreeDisplay::Item::Item (const juce::ValueTree& nodeToShow, juce::ValueTree* selectedNode, const juce::StringArray* typesToOpen)
    : node (nodeToShow),
      selectedTree (selectedNode),
      openTypes (typesToOpen)
{
    rebuildSubItems();

    if (openTypes->contains (node.getType().toString()))
        setOpen (true);

    // Listening starts once the rows exist; a listener on node also hears every change below it.
    node.addListener (this);
}

ValueTreeDisplay::Item::~Item()
{
    node.removeListener (this);
}

juce::String ValueTreeDisplay::Item::getPropertyText() const
{
    juce::String text;
    for (int index = 0; index < node.getNumProperties(); ++index)
    {
        const auto name = node.getPropertyName (index);
        // All properties go on one line, for example "[gain] (int)3[name] (string)x".
        text << propertyNameStart << name.toString() << propertyNameEnd << describeRowValue (node[name]);
    }
    return text;
}

bool ValueTreeDisplay::Item::mightContainSubItems()
{
    return node.getNumChildren() > 0;
}

void ValueTreeDisplay::Item::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
        g.fillAll (juce::Colour (0xffffffff));

    const auto typeName = node.getType().toString();
    const juce::Font typeFont (24.0f);
    g.setColour (juce::Colour (0xff000000));
    g.setFont (typeFont);
    g.drawText (typeName, 0, 0, width, height, juce::Justification::centredLeft, false);

    // The property text starts where the type name ends and is drawn only when width is left;
    // drawText adds an ellipsis when it is too long.
    const auto typeWidth = juce::roundToInt (typeFont.getStringWidthFloat (typeName));
    if (width - typeWidth > 0)
    {
        g.setColour (juce::Colour (0xff0000ff));
        g.setFont (juce::Font (11.0f));
        g.drawText (getPropertyText(), typeWidth, 0, width - typeWidth, height, juce::Justification::centredLeft, true);
    }
}

void ValueTreeDisplay::Item::itemSelectionChanged (bool isNowSelected)
{
    // Only a selection writes the shared handle and so redirects the DetailView; a deselection
    // leaves the handle as it is.
    if (isNowSelected)
        *selectedTree = node;
}

void ValueTreeDisplay::Item::rebuildSubItems()
{
    // clearSubItems deletes the old rows, so their open state is lost; the new rows open again
    // only by type.
    clearSubItems();
    for (const auto& child : node)
        addSubItem (new Item (child, selectedTree, openTypes));
}

void ValueTreeDisplay::Item::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier&)
{
    // Property changes of descendants arrive here too, so each row repaints only for its own node.
    if (changedTree == node)
        repaintItem();
}

// Child events from anywhere below reach every ancestor's listener, so one added node rebuilds the
// rows under each row above it.
void ValueTreeDisplay::Item::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { rebuildSubItems(); }
void ValueTreeDisplay::Item::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { rebuildSubItems(); }
void ValueTreeDisplay::Item::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { rebuildSubItems(); }
void ValueTreeDisplay::Item::valueTreeParentChanged (juce::ValueTree&) { rebuildSubItems(); }
void ValueTreeDisplay::Item::valueTreeRedirected (juce::ValueTree&) { rebuildSubItems(); }
