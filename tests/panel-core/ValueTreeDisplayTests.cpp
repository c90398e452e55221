/*
 * Tests a component that shows a ValueTree as a tree view of rows, with a detail text for the
 * selected node. `describeValue` turns any var into text after an indent prefix, and each row
 * shows its node's properties by kind. A child added anywhere rebuilds the rows below the root at
 * once, while `setTree` rebuilds on a later message. The detail follows the selection and changes
 * to the selected node's own properties. The helpers build a small session-like tree and cast
 * sub-items to `Item`, throwing when a row is missing so that a wrong index fails the test.
 */
#include "helpers/GuiTestSupport.h"
#include "panel/ui/ValueTreeDisplay.h"

#include <gtest/gtest.h>

namespace
{
// The var takes the DynamicObject and its properties in the order given, so property indices in
// the expected text follow that order.
juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

// This type is neither a DynamicObject nor any other known kind, so describing it reaches the
// fallback text with the pointer in hex.
struct PlainObject : juce::ReferenceCountedObject
{
};

ValueTreeDisplay::Item& itemAt (juce::TreeViewItem& parent, int index)
{
    // The helper throws rather than returning null, so gtest reports the failure instead of
    // crashing on a dereference.
    auto* item = dynamic_cast<ValueTreeDisplay::Item*> (parent.getSubItem (index));
    if (item == nullptr)
        throw std::runtime_error ("no row at that index");
    return *item;
}

ValueTreeDisplay::Item& rootOf (ValueTreeDisplay& display)
{
    auto* item = dynamic_cast<ValueTreeDisplay::Item*> (display.getTreeView().getRootItem());
    if (item == nullptr)
        throw std::runtime_error ("no root row");
    return *item;
}

// Session
//   Inputs (opened by type)
//     Input
//       Detail
//   Outputs
//     Output
//       Detail
juce::ValueTree makeSessionLikeTree()
{
    // The tree has two groups, each with one channel; each channel has an int, a string, a bool
    // and a double property plus one Detail child.
    juce::ValueTree session ("Session", {{"SampleRate", 48000}, {"QVMModel", "QVM-8"}});
    for (auto [groupType, channelType] : {std::pair{"Inputs", "Input"}, std::pair{"Outputs", "Output"}})
    {
        juce::ValueTree group (groupType);
        juce::ValueTree channel (channelType, {{"Gain", 12}, {"Name", "Front left"}, {"Muted", false}, {"Level", -6.5}});
        channel.appendChild (juce::ValueTree ("Detail"), nullptr);
        group.appendChild (channel, nullptr);
        session.appendChild (group, nullptr);
    }
    return session;
}
} // namespace

TEST (ValueTreeDisplay, DescribesEveryKindOfValue)
{
    const juce::String crlf ("\r\n");
    const auto plain = juce::ReferenceCountedObjectPtr<PlainObject> (new PlainObject());
    const auto method = juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&)
                                                              { return juce::var(); }));

    struct Case
    {
        const char* name;
        juce::var value;
        juce::String indent;
        juce::String expected;
    };
    // A bool prints as 1 or 0 with no kind tag. The null and other-object cases ignore the indent.
    // For arrays and objects, only the first line carries the indent; each element follows "index:
    // " and, when nested, repeats the indent with extra spaces.
    const Case cases[] = {
        {"void", juce::var(), "  ", "  (void)"},
        {"undefined", juce::var::undefined(), "", "(undefined)"},
        {"binary data", juce::var (juce::MemoryBlock (4)), "", "(binary data)"},
        {"method", method, "", "(method)"},
        {"int64", juce::var (juce::int64 (5000000000)), "> ", "> (int64)5000000000"},
        {"int", 12, "", "(int)12"},
        {"double", 0.25, "", "(double)0.25"},
        {"string", "Front left", "", "(string)Front left"},
        {"bool true", true, "  ", "  1"},
        {"bool false", false, "", "0"},
        {"empty array", juce::Array<juce::var>(), "", "Array (length 0)"},
        {"array", juce::Array<juce::var>{1, "x"}, "", "Array (length 2)" + crlf + "0:    (int)1" + crlf + "1:    (string)x" + crlf},
        {"nested array with indent",
         juce::Array<juce::var>{juce::Array<juce::var>{2}},
         "> ",
         "> Array (length 1)" + crlf + "> 0: > " + "   Array (length 1)" + crlf + ">    0: >       (int)2" + crlf + ">    " + crlf + "> "},
        {"empty object", makeObject ({}), "", "Object (0)"},
        {"object with an array",
         makeObject ({{"a", 1}, {"b", juce::Array<juce::var>{true}}}),
         "",
         "Object (2)" + crlf + "Property 0 - a:    (int)1" + crlf + "Property 1 - b:    Array (length 1)" + crlf + "   0:       1" + crlf + "   " + crlf},
        {"null object", juce::var (static_cast<juce::ReferenceCountedObject*> (nullptr)), "  ", "null object"},
        {"other object", juce::var (plain.get()), "  ", "Reference counted object 0x" + juce::String::toHexString ((juce::pointer_sized_int) plain.get())},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValueTreeDisplay::describeValue (c.value, c.indent), c.expected) << c.name;
}

// An object that holds itself would otherwise recurse until the stack runs out.
TEST (ValueTreeDisplay, StopsDescribingAnObjectThatHoldsItself)
{
    auto* object = new juce::DynamicObject();
    const juce::var value (object);
    // The object holds a var to itself, a reference cycle that describing could follow forever, so
    // the text must stop at a depth limit.
    object->setProperty ("self", value);

    const auto text = ValueTreeDisplay::describeValue (value, {});
    EXPECT_TRUE (text.contains ("(nested too deep)"));

    object->removeProperty ("self"); // break the cycle so the object is freed
}

TEST (ValueTreeDisplay, RowShowsPropertiesByKind)
{
    struct Case
    {
        const char* name;
        juce::NamedValueSet properties;
        juce::String expected;
    };
    // A double shows only its name, an array shows its length, and several properties are joined
    // with no separator, in the order they were set.
    const Case cases[] = {
        {"no properties", {}, ""},
        {"int", {{"Gain", 12}}, "[Gain] (int)12"},
        {"int64", {{"Serial", juce::int64 (5000000000)}}, "[Serial] (int64)5000000000"},
        {"string", {{"Name", "Mic"}}, "[Name] (string)Mic"},
        {"bool", {{"Muted", true}}, "[Muted] 1"},
        {"double shows only its name", {{"Level", -6.5}}, "[Level] "},
        {"array", {{"List", juce::Array<juce::var>{1, 2, 3}}}, "[List] (array 3)"},
        {"object", {{"Object", makeObject ({{"a", 1}})}}, "[Object] (object)"},
        {"several in order", {{"A", 1}, {"B", 0.5}, {"C", "x"}}, "[A] (int)1[B] [C] (string)x"},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree node ("Node");
        for (const auto& property : c.properties)
            node.setProperty (property.name, property.value, nullptr);

        juce::ValueTree selected;
        const juce::StringArray openTypes;
        // The item only points to the selected tree and the open types; with both empty here, only
        // the property text matters.
        const ValueTreeDisplay::Item item (node, &selected, &openTypes);
        EXPECT_EQ (item.getPropertyText(), c.expected) << c.name;
    }
}

// A child added deep down rebuilds the rows from the root: every row below the root is
// new, and closed again unless its type is one of the open types.
TEST (ValueTreeDisplay, ChildAddedDeepDownRebuildsRowsFromTheRoot)
{
    const auto session = makeSessionLikeTree();
    // "Inputs" is the only open type, so only the Inputs row opens by itself.
    ValueTreeDisplay display (session, {"Inputs"});
    auto& root = rootOf (display);

    EXPECT_TRUE (root.isOpen());
    EXPECT_TRUE (itemAt (root, 0).isOpen()) << "Inputs opens by type";
    EXPECT_FALSE (itemAt (root, 1).isOpen());
    // Before any click, the selection is the root session tree.
    EXPECT_EQ (display.getSelectedTree(), session);

    for (int group = 0; group < 2; ++group)
    {
        itemAt (root, group).setOpen (true);
        itemAt (itemAt (root, group), 0).setOpen (true);
    }
    const auto* outputsRowBefore = &itemAt (root, 1);

    // The new child lands under Outputs/Output/Detail, three levels below the root.
    session.getChild (1).getChild (0).getChild (0).appendChild (juce::ValueTree ("Added"), nullptr);

    EXPECT_EQ (&rootOf (display), &root) << "the root row stays";
    EXPECT_TRUE (root.isOpen());
    EXPECT_NE (&itemAt (root, 1), outputsRowBefore) << "rows below the root are new";
    EXPECT_TRUE (itemAt (root, 0).isOpen()) << "Inputs is an open type";
    EXPECT_FALSE (itemAt (itemAt (root, 0), 0).isOpen()) << "Input closed again";
    EXPECT_FALSE (itemAt (root, 1).isOpen()) << "Outputs closed again";

    auto& detailRow = itemAt (itemAt (itemAt (root, 1), 0), 0);
    ASSERT_EQ (detailRow.getNumSubItems(), 1);
    EXPECT_EQ (itemAt (detailRow, 0).getNode().getType().toString(), "Added");
}

TEST (ValueTreeDisplay, AnotherTreeRebuildsLaterAndAnInvalidOneEmptiesTheView)
{
    ValueTreeDisplay display (makeSessionLikeTree());
    const juce::ValueTree other ("Settings", {{"ShowTrayIcon", true}});

    // `setTree` defers the rebuild, so the old root is still shown until messages are pumped.
    display.setTree (other);
    EXPECT_EQ (rootOf (display).getNode().getType().toString(), "Session") << "the rebuild is asynchronous";
    velto::test::pumpMessages();
    EXPECT_EQ (rootOf (display).getNode(), other);
    EXPECT_EQ (display.getSelectedTree(), other);
    // The detail text starts with the node's type, followed by one "name:    value" line per
    // property.
    EXPECT_EQ (juce::StringArray::fromLines (display.getDetailText()), juce::StringArray ("Settings", "ShowTrayIcon:    1"));

    // An invalid tree leaves no root row, no valid selection and empty detail text.
    display.setTree ({});
    velto::test::pumpMessages();
    EXPECT_EQ (display.getTreeView().getRootItem(), nullptr);
    EXPECT_FALSE (display.getSelectedTree().isValid());
    EXPECT_TRUE (display.getDetailText().isEmpty());
}

TEST (ValueTreeDisplay, DetailFollowsSelectionAndPropertyChanges)
{
    auto session = makeSessionLikeTree();
    ValueTreeDisplay display (session);
    auto& inputRow = itemAt (itemAt (rootOf (display), 0), 0);

    inputRow.setSelected (true, true);
    auto input = session.getChild (0).getChild (0);
    EXPECT_EQ (display.getSelectedTree(), input);
    EXPECT_EQ (juce::StringArray::fromLines (display.getDetailText()),
               juce::StringArray ("Input", "Gain:    (int)12", "Name:    (string)Front left", "Muted:    0", "Level:    (double)-6.5"));

    input.setProperty ("Gain", 20, nullptr);
    // A change to the selected node updates the detail at once, with no pumping.
    EXPECT_TRUE (display.getDetailText().contains ("Gain:    (int)20"));

    session.setProperty ("SampleRate", 96000, nullptr);
    EXPECT_FALSE (display.getDetailText().contains ("96000")) << "another node's change leaves the text";
}

TEST (ValueTreeDisplay, LaysOutAndDrawsForReview)
{
    const auto session = makeSessionLikeTree();
    // With both "Inputs" and "Input" open, the selected input row is visible in the snapshot.
    ValueTreeDisplay display (session, {"Inputs", "Input"});
    display.setSize (640, 400);

    // The layout manager scales the preferred sizes (70 %, 8 px, 30 %) to fit.
    EXPECT_NEAR (display.getTreeView().getHeight(), 280, 8) << "tree about 70 %";
    // The checks below show that child 2 is the detail pane, placed under the 8 px bar.
    const auto* detail = display.getChildComponent (2);
    EXPECT_EQ (detail->getY() - display.getTreeView().getBottom(), 8) << "bar";
    EXPECT_EQ (detail->getBottom(), display.getHeight()) << "detail takes the rest";
    auto& inputRow = itemAt (itemAt (rootOf (display), 0), 0);
    inputRow.setSelected (true, true);
    velto::test::pumpMessages(); // the tree view lays out its rows asynchronously

    // The snapshot writes a PNG; a file over 1000 bytes shows the view actually drew something.
    const auto picture = velto::test::writeSnapshot (display, "inspector/value-tree-display.png");
    ASSERT_TRUE (picture.existsAsFile());
    EXPECT_GT (picture.getSize(), 1000);
}
