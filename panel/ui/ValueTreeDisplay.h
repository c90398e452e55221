#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/**
    A diagnostic view of any ValueTree (session tree, settings, skin, TEDS tree): an
    expandable tree with one row per node, each showing the node's type and its
    properties, and below it a read-only text view of the node selected in the tree.

    Rows follow the tree as it changes: a property change repaints its row, and any
    change of children rebuilds the rows below every node above it, so rows below
    the root close again unless their type is one of the open types. Showing another
    tree (setTree) rebuilds the whole view asynchronously; an invalid tree empties it.

    Nothing in the program opens this view; it is a tool for tests and for looking
    into the program's trees while working on it. Message thread only.
*/
class ValueTreeDisplay : public juce::Component,
                         private juce::ValueTree::Listener,
                         private juce::AsyncUpdater
{
public:
    //==============================================================================
    /** Shows treeToShow at once, its root row open, and rows below it open when their
        node's type is one of openTypes.
    */
    explicit ValueTreeDisplay (const juce::ValueTree& treeToShow = {}, const juce::StringArray& openTypes = {});

    /** Stops listening to the trees and deletes the rows. */
    ~ValueTreeDisplay() override;

    /** Shows another tree (or nothing, for an invalid tree). The view is rebuilt on
        the message thread after this call returns.
    */
    void setTree (const juce::ValueTree& newTree);

    /** The tree on display. */
    const juce::ValueTree& getTree() const noexcept { return tree; }

    /** The node of the selected row: the root after every rebuild, invalid while the
        view is empty.
    */
    const juce::ValueTree& getSelectedTree() const noexcept { return selectedTree; }

    /** The tree view with the rows. */
    juce::TreeView& getTreeView() noexcept { return treeView; }

    /** The text the detail view shows: the selected node's type, then one line per
        property with its name, ": " and its describeValue text.
    */
    juce::String getDetailText() const;

    //==============================================================================
    /** A value as text for the inspector: its kind and value, with arrays and
        objects spelled out element by element on lines of their own (separated by
        CR LF), each nesting level indented by three more spaces after indent.
    */
    static juce::String describeValue (const juce::var& value, const juce::String& indent);

    //==============================================================================
    /**
        One row of the display: a node's type in large black type, followed by its
        properties in small blue type. It owns the rows of the node's children and
        rebuilds them whenever a child anywhere below it is added, removed, moved or
        redirected.
    */
    class Item : public juce::TreeViewItem,
                 private juce::ValueTree::Listener
    {
    public:
        /** A row for node, with rows for all its children; it opens when node's type
            is in openTypes, and makes selectedTree refer to node when selected. Both
            pointers must outlive the row.
        */
        Item (const juce::ValueTree& node, juce::ValueTree* selectedTree, const juce::StringArray* openTypes);

        /** Stops listening to the node. */
        ~Item() override;

        /** The node this row shows. */
        const juce::ValueTree& getNode() const noexcept { return node; }

        /** The text after the type name: for each property "[" name "] " and its
            value (arrays and objects only by kind; doubles and other kinds without a
            value text).
        */
        juce::String getPropertyText() const;

        /** @internal */
        bool mightContainSubItems() override;
        /** @internal */
        void paintItem (juce::Graphics& g, int width, int height) override;
        /** @internal */
        void itemSelectionChanged (bool isNowSelected) override;
        /** @internal */
        int getItemHeight() const override { return 20; }

    private:
        void rebuildSubItems();

        void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
        void valueTreeParentChanged (juce::ValueTree& changedTree) override;
        void valueTreeRedirected (juce::ValueTree& changedTree) override;

        juce::ValueTree node;
        juce::ValueTree* selectedTree;
        const juce::StringArray* openTypes;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
    };

    //==============================================================================
    /** @internal */
    void resized() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    class DetailView;

    void valueTreeRedirected (juce::ValueTree& changedTree) override;
    void handleAsyncUpdate() override;

    juce::ValueTree tree;
    juce::ValueTree selectedTree;
    std::unique_ptr<Item> rootItem;
    juce::TreeView treeView;
    std::unique_ptr<DetailView> detailComponent;
    juce::StretchableLayoutManager layout;
    juce::StretchableLayoutResizerBar resizerBar{&layout, 1, false};
    juce::StringArray openTypes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeDisplay)
};
