#pragma once

#include "platform/RegularFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

//==============================================================================
/**
    The control panel's settings: one ValueTree of type Settings, loaded at start-up
    from an XML properties file and written back only by save() and the destructor.

    Every other part reads and writes the tree directly (properties, juce::Value
    objects bound to properties, tree listeners); the tree is a shared handle, so
    copies handed out see every change. The store adds the file, the defaults, the
    format version rule and accessors for the UserInterface subtree, where the
    channel view keeps its per-group and per-strip state.

    The file is $XDG_CONFIG_HOME/Velto/VeltoQVMControlPanel.xml when that variable is
    an absolute path, else ~/.config/Velto/VeltoQVMControlPanel.xml, in the framework's
    XML properties format (a PROPERTIES element with one VALUE per key; other keys are
    written back as they were). A stored tree whose SettingsVersion is not above 1 is
    discarded.

    The file is read as any file a user may have tampered with: only a regular file of
    at most a megabyte, opened without blocking, and parsed only when the XML parser
    can take it (see velto::session::isSafeToParse); a byte-order mark and blank lines
    before the XML declaration are passed over. A file that will never read this way
    (not a regular file, too large, not well-formed, no settings tree in it, no
    permission) is renamed aside ("VeltoQVMControlPanel unreadable.xml") before the
    defaults apply; when even that fails it is never saved over. A read that fails only
    for the moment (an input/output error, no descriptor or memory to spare) leaves the
    file where it is, and this run never saves over it. Each of these, and a folder
    that takes no new file, gives a start-up warning; the Controller shows them once
    its task queue exists.

    Message thread only.
*/
class Settings
{
public:
    /** The stored format version. */
    static constexpr int currentVersion = 2;

    /** Opens the settings file of the user (see getDefaultFile()). */
    Settings();

    /** How the settings file is read: velto::readRegularFile(), or in tests one that
        fails as a disk or a busy system may.
    */
    using FileReader = std::function<velto::RegularFileRead (const std::string& path, size_t maxBytes)>;

    /** Opens the given settings file; for tests. */
    explicit Settings (const juce::File& file, FileReader reader = {});

    /** Saves, then closes the file. */
    ~Settings();

    /** The settings file of the user, from the environment. */
    static juce::File getDefaultFile();

    //==============================================================================
    /** The settings tree (a shared handle). */
    juce::ValueTree getTree() const noexcept { return tree; }

    /** The file the settings are kept in. */
    juce::File getFile() const;

    /** Writes the tree to the file at once, through a hidden temporary file that
        replaces it only once written whole. A failed write leaves the tree as it is and
        is logged; an unreadable file that could not be moved aside is never written.
    */
    void save();

    /** What went wrong with the file at start-up, each a text for a warning box: an
        unreadable file (moved aside, or kept and never saved over), a file that could
        not be read for the moment (kept and not saved over), a folder in which no file
        can be made. Empty when all is well.
    */
    const juce::StringArray& getStartUpWarnings() const noexcept { return startUpWarnings; }

    //==============================================================================
    /** Puts in every missing default, the UserInterface subtree and the version. */
    void setDefaults();

    /** Sets a property only when the tree has none of that name; listeners hear of it
        only then.
    */
    void setDefault (const juce::Identifier& property, const juce::var& value);

    /** The key under which the session file last used with a unit model is kept:
        "LastSessionFile" followed by the model text.
    */
    static juce::Identifier getLastSessionFileKey (const juce::String& modelName);

    //==============================================================================
    /** The UserInterface child, or an invalid tree when it is missing. */
    juce::ValueTree getUserInterface() const;

    /** UserInterface/ChannelsTab, or an invalid tree when it is missing. */
    juce::ValueTree getChannelsTab() const;

    /** Child number index of the list of the given type under ChannelsTab, appending
        empty items of itemType until it exists. Invalid (and nothing appended) when
        the list is missing or the index is negative.
    */
    juce::ValueTree getChannelsTabChild (const juce::Identifier& listType, const juce::Identifier& itemType, int index);

    /** ChannelsTab/InputGroups/Modules child number index, whose Expanded property
        is the group's state; invalid when out of range or a level is missing.
    */
    juce::ValueTree getInputGroupState (int index) const;

    /** The same for ChannelsTab/OutputGroups. */
    juce::ValueTree getOutputGroupState (int index) const;

    /** Creates what is missing of UserInterface/ChannelsTab: InputGroups and
        OutputGroups (three expanded groups each), Outputs and Inputs. Existing
        children are never altered.
    */
    void ensureUserInterfaceDefaults();

    /** A new tree of the given type with a Modules child of three Module children,
        each with Expanded true.
    */
    static juce::ValueTree createDefaultGroups (const juce::Identifier& type);

    /** Takes the groups' Expanded flags from a UserInterface tree read from a session
        file, index by index; groups the settings lack are not added, groups the given
        tree lacks keep their state. A tree without ChannelsTab changes nothing.
    */
    void storeGroupStates (const juce::ValueTree& userInterface);

private:
    void load();
    void loadText (juce::String text);
    void setAside (const juce::String& reason);
    void keepForNow (const juce::String& reason);
    void checkFolderTakesFiles();

    juce::File file;
    FileReader reader;
    juce::ValueTree tree;
    juce::StringPairArray storedValues{false};
    bool mayWrite = true;
    juce::StringArray startUpWarnings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

//==============================================================================
/** Takes the child of sourceParent whose type is destination's type; then each child
    of destination takes the Expanded flag (as a bool) of the child with the same index
    there, when that one has it. Nothing happens without such a child.
*/
void copyExpandedFlags (juce::ValueTree destination, const juce::ValueTree& sourceParent);

/** Sets a property and always notifies the tree's listeners, also when the tree
    already holds an equal value.
*/
void setPropertyAlwaysNotify (juce::ValueTree tree, const juce::Identifier& property, const juce::var& value);
