#pragma once

#include "CoreContext.h"
#include "Task.h"

#include "device/QVMXUInterfaceWindows.h"

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

//==============================================================================
/**
    The session's model of the module in one slot of the connected unit.

    A configuration owns the module's subtree of the session tree (ComboModule,
    HeadphoneModule, TDM or ZTQAnalogModule): it fills the subtree from the module,
    writes the subtree's values to the module, adopts the subtree of a loaded session
    file and supplies the defaults of a new session. The subclasses are the four
    module kinds that have settings; createModuleSessionConfiguration() picks one for
    a slot.

    The Session holds one counted reference per slot and replaces its configurations
    whenever it rebuilds from the unit; pages hold references while they show one.
    Background tasks of a configuration hold only weak references, so a configuration
    dropped by a rebuild dies even while its task runs, and the task's finish then
    leaves it alone.

    Result texts of requests go into the Session's message value (also empty ones);
    the Session shows a new non-empty text as a warning box.

    Every call happens on the message thread. Requests to the selected unit take the
    unit list's lock only to take a counted reference to the unit; the request itself
    runs without it.
*/
class ModuleSessionConfiguration : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModuleSessionConfiguration>;

    //==============================================================================
    /** Hears that a configuration has read its module's registers. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread after a background read of the module's
            registers has finished, whether it succeeded or not (only the TDM and
            combination configurations read in a way that calls this; the TDM one also
            calls it when it adopts a loaded subtree).
        */
        virtual void moduleRegistersChanged (ModuleSessionConfiguration& configuration) = 0;

        /** Called on the message thread after the user changed one of the module's
            settings (through a page or a setter), whether or not it reached the module.
            Reads of the module, loads and the defaults of a new session do not call it.
            The default does nothing.
        */
        virtual void moduleSettingsEdited (ModuleSessionConfiguration& configuration) { juce::ignoreUnused (configuration); }
    };

    //==============================================================================
    /** Makes a configuration for a module slot (0 or 1) that keeps its settings in the
        given subtree. The message value is the Session's; it may be nullptr (results
        are then dropped) and must outlive the configuration.
    */
    ModuleSessionConfiguration (CoreContext& context, int slot, juce::Value* message, juce::ValueTree tree);

    ~ModuleSessionConfiguration() override;

    //==============================================================================
    /** Whether the module's firmware can be updated from the program (false for every kind). */
    virtual bool canUpdateFirmware() const { return false; }

    /** Whether the module's firmware is older than the given version (false unless a kind knows better). */
    virtual bool isFirmwareOutOfDate (int version) const;

    /** The module's firmware version word (0 unless a kind reads one). */
    virtual juce::uint16 getFirmwareVersion() const { return 0; }

    /** The module's firmware version as text (empty unless a kind reads one). */
    virtual juce::String getFirmwareText() const { return {}; }

    /** Attaches the subtree to the parent (the Session's Modules tree) when it has no
        parent yet, then reads the module's state from the unit the Session is building
        from. quiet is the AutoFirmwareUpdate setting; only the TDM configuration uses it
        (its read result is then not reported). The base only attaches the subtree.
    */
    virtual void buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet);

    /** Adopts the values of a module subtree (from a session file, or the defaults) and
        writes them to the module. A subtree of the wrong kind, or one with a value
        checkTree() refuses, stores "Invalid file format" in the message value and
        changes nothing. The base does nothing.
    */
    virtual void applyTree (const juce::ValueTree& tree);

    /** Checks every value of a module subtree against what the module takes, without a
        request: ok, or the first value it cannot take as "Invalid <key> of the module in
        slot <n>: <why>". A subtree of another kind passes: applyTree() reports that one
        as its slot's own problem. The kinds check with velto::session::SessionFileCheck,
        as both programs check a file; the base takes anything.
    */
    virtual juce::Result checkTree (const juce::ValueTree& tree) const;

    /** A new subtree with the module's defaults; the base gives an invalid tree. */
    virtual juce::ValueTree getDefaultTree() const { return {}; }

    /** Whether two subtrees of this configuration's kind give the module the same
        settings, compared as the module holds them (a value the module rounds or
        limits counts as what it becomes). The base compares every property, numbers
        as numbers, and the children in order.
    */
    virtual bool isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const;

    /** Applies the default subtree; nothing happens when the default tree is invalid. */
    void resetToDefaults();

    //==============================================================================
    /** The module's subtree. The same tree for the configuration's whole life. */
    juce::ValueTree getTree() const { return tree; }

    /** The module slot, 0 or 1. */
    int getSlot() const noexcept { return slot; }

    /** The Session's message value, or nullptr. */
    juce::Value* getMessageValue() const noexcept { return message; }

    //==============================================================================
    /** Adds a listener; one already in the list is not added twice. */
    void addListener (Listener* listener);

    /** Removes a listener. Any listener may be removed while listeners are being
        called; one removed that way is not called in that round.
    */
    void removeListener (Listener* listener);

    /** Calls moduleRegistersChanged() on each listener in the order they were added. */
    void callListeners();

    /** Calls moduleSettingsEdited() on each listener in the order they were added: the
        user changed a setting of the module.
    */
    void callEditListeners();

    /** The text stored for a session subtree of the wrong kind. */
    static const juce::String invalidFileFormat;

    /** How a subtree's value is read when it is checked and adopted. */
    enum class ValueKind
    {
        flag,        /**< stored as a bool */
        wholeNumber, /**< stored as an int; never negative */
        decimal      /**< stored as a double */
    };

    /** The keys of a subtree with how each is read. */
    using KeyKinds = std::vector<std::pair<juce::Identifier, ValueKind>>;

protected:
    /** The selected unit, taken under the unit list's lock; empty when none is selected. */
    QVMXUInterfaceWindows::Ptr getSelectedUnit() const;

    /** Stores a result text in the message value (when there is one). */
    void setMessage (const juce::String& text);

    /** The task queue's state-tree child of this slot (invalid when there is none). */
    juce::ValueTree getTaskState() const;

    /** Adds a task to the program's task queue. */
    void addTask (Task::Ptr task);

    /** Makes target hold exactly the properties of source (those source lacks are
        removed); children are not touched. Nothing happens when both are the same tree.
    */
    static void copyPropertiesExactly (juce::ValueTree target, const juce::ValueTree& source);

    /** A copy of a checked subtree (without its children) with each of the keys it has
        stored as its kind, so that every reader of the tree sees what was checked; other
        properties stay as they are.
    */
    static juce::ValueTree withValuesRead (const juce::ValueTree& subtree, const KeyKinds& keys);

    CoreContext& context;

private:
    void callEachListener (void (Listener::*callback) (ModuleSessionConfiguration&));

    juce::ValueTree tree;
    juce::Array<Listener*> listeners;
    const int slot;
    juce::Value* const message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleSessionConfiguration)
};

//==============================================================================
/** Makes the configuration for a module slot from the slot's actual module type code
    (QVMXUInterfaceWindows::readActualModuleTypes, or QVMModule::getActualType):
    6 and 11 a TDMSessionConfiguration, 7 a ComboSessionConfiguration, 9 a
    HeadphoneSessionConfiguration, 14 a ZTQAnalogSessionConfiguration, and nothing (an
    empty pointer) for every other kind, which has no settings of its own.
*/
ModuleSessionConfiguration::Ptr createModuleSessionConfiguration (CoreContext& context, int actualTypeCode, int slot, juce::Value* message);
