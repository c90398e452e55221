#pragma once

#include "ChannelAddress.h"
#include "CoreContext.h"
#include "ModuleSessionConfiguration.h"

#include "device/QVMXUInterfaces.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace velto::session
{
struct UnitDescription;
}

//==============================================================================
/**
    The selected unit mirrored in one ValueTree, the session tree (type
    VeltoQVMSession): model, sample rate, ASIO and WASAPI settings, clock source, the
    state of every input and output, a ZTQ unit's own settings and one subtree per
    module slot, kept by that slot's module configuration.

    Views read and edit the tree; the Session sends edits to the unit, rebuilds the
    tree from the unit (refresh()) when the unit list changes, the selected unit
    reports a new sample rate or ASIO buffer size, or another program announces a
    change, and saves and loads the tree as a session file through its Document.

    Operations report their result texts in the message value (empty for success);
    its listeners are told asynchronously and only of a changed text, so they see the
    text a whole operation left. The change broadcaster is told synchronously at the
    end of every refresh().

    Wiring: connect() makes the Session a change listener of the unit list and a
    listener of its own tree; the application hands every inter-process broadcast
    text to actionListenerCallback(), where "Velto QVM control change" refreshes.

    Every call happens on the message thread, except the two unit-listener callbacks,
    which arrive on a unit's notification thread and only post work (see
    sampleRateChanged()). Each access to the selected unit takes the unit list's lock
    only to take a counted reference to the unit.
*/
class Session : public juce::ChangeListener,
                public juce::ValueTree::Listener,
                public juce::ActionListener,
                public QVMXUInterface::Listener,
                private ModuleSessionConfiguration::Listener
{
public:
    class Document;

    /** The broadcast text with which VeltoAPI announces that it changed a unit. */
    static const juce::String controlChangeMessage;

    /** Which units isUnitConnected() asks for. */
    enum UnitKind
    {
        anyUnit = 0,
        qvmUnit = 1, /**< a unit other than a ZTQ unit */
        ztqUnit = 2
    };

    /** An empty session: no document, an empty tree, no module configurations. */
    explicit Session (CoreContext& context);

    /** Leaves the unit list's change listeners, its own tree and the listener list of
        the unit it registered with, so no unit calls it afterwards; work it posted
        and that arrives later does nothing.
    */
    ~Session() override;

    /** Becomes a change listener of the unit list and a listener of its own tree. */
    void connect();

    //==============================================================================
    /** Rebuilds the module configurations and the tree from the selected unit,
        registers with that unit, then tells the change listeners synchronously.
        Without a selected unit the last unit's tree, document and configurations
        stay, and the listeners are still told.

        The document stays while the unit is the one it was made for (the same device
        instance path: a change another program made, the unit plugged in again): it
        keeps its file and unsaved changes, and is marked changed when the unit now
        holds other settings than the tree did (compared as the unit holds them, also
        for the module settings a background read brings later). Another unit gets a
        new document; the previous one lives until the listeners have been told, so a
        listener may still leave it.
    */
    void refresh();

    /** Replaces the module configurations by one per slot of the unit, chosen by the
        slot's actual module type; slots without settings get an empty entry. The Session
        listens to each new configuration (a setting the user edits there marks the
        document changed) and then hands it to onModuleConfigurationCreated. For the document's own
        unit a new configuration starts from the settings of the one it replaces, until
        its read of the module brings the module's own.
    */
    void createModuleConfigurations (QVMXUInterfaceWindows& unit);

    /** Called with each module configuration a rebuild makes, right after it is made and
        before it reads its module, so that whoever joins its listeners here hears the end
        of that first read (the firmware prompts do, to check a TDM module's version).
        Message thread; may be empty.
    */
    std::function<void (ModuleSessionConfiguration&)> onModuleConfigurationCreated;

    /** Rebuilds the tree, and for another unit than the document's the document, from
        the unit without writing anything back to it (see refresh()). quiet keeps the
        TDM module's read errors out of the message.
    */
    void buildFromUnit (QVMXUInterfaceWindows::Ptr unit, bool quiet);

    /** Refreshes when the text is exactly controlChangeMessage; ignores any other. */
    void actionListenerCallback (const juce::String& message) override;

    /** The unit list changed: refreshes. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Called on a unit's notification thread with the unit list's lock held: posts
        updateSampleRate() to the message thread and returns.
    */
    void sampleRateChanged() override;

    /** Called on a unit's notification thread with the unit list's lock held: posts
        updateASIOBufferSize() to the message thread and returns.
    */
    void asioBufferSizeChanged() override;

    /** Puts the selected unit's sample rate into SampleRate without writing it back. */
    void updateSampleRate();

    /** Puts the driver's preferred ASIO buffer size into ASIOBufferSize without
        writing it back.
    */
    void updateASIOBufferSize();

    //==============================================================================
    /** The session tree (a shared handle). */
    juce::ValueTree getTree() const { return tree; }

    /** The result text of the last operation that reports one; empty for success. */
    juce::Value& getMessage() noexcept { return message; }

    /** Told synchronously at the end of every refresh(). */
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return changeBroadcaster; }

    /** The document of the last build from a unit; nullptr before the first one. */
    Document* getDocument() const noexcept { return document.get(); }

    /** The module configuration of a slot; empty for a slot without settings or
        beyond the unit's slots.
    */
    ModuleSessionConfiguration::Ptr getModuleConfiguration (int slot) const { return moduleConfigurations[slot]; }

    /** One entry per module slot of the last unit built from, in slot order. */
    const juce::ReferenceCountedArray<ModuleSessionConfiguration>& getModuleConfigurations() const noexcept { return moduleConfigurations; }

    //==============================================================================
    /** Whether a unit of the kind is selected. */
    bool isUnitConnected (int kind = anyUnit) const;

    /** Whether the selected unit is a ZTQ unit. */
    bool isZTQUnit() const;

    /** Whether a module of the selected unit is a Bluetooth module (type code 10). */
    bool hasBluetoothModule() const;

    /** Whether a module of the selected unit is other than a combination module. */
    bool hasNonComboModule() const;

    /** The address of a unit input channel; all zero past the last one or without a unit. */
    ChannelAddress findInputChannel (int unitChannel) const;

    /** The address of a unit output channel; all zero past the last one or without a unit. */
    ChannelAddress findOutputChannel (int unitChannel) const;

    /** The Input child of a channel; invalid when there is none. */
    juce::ValueTree getInputTree (const ChannelAddress& address) const;

    /** The Output child of a channel; invalid when there is none. */
    juce::ValueTree getOutputTree (const ChannelAddress& address) const;

    /** The child of Modules of a slot; invalid when there is none. */
    juce::ValueTree getModuleTree (int slot) const;

    //==============================================================================
    /** Tree listener: sends an edited unit-wide property (ASIO, WASAPI, clock source,
        the ZTQ settings) to the unit and marks the document changed.
    */
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

    /** Per-channel setters of the channel strips and of loading: each stores the value
        in the tree, sends it to the selected unit (the result text into the message,
        one log line) and marks the document changed. Without a unit only the tree and
        the changed flag move.

        setMicGain() stores the gain as a double and sends its whole part; the gain
        must be a gain code (0 to 255, see isValidGainCode()), anything else changes
        nothing. Switching constant current on switches DC coupling off in the tree,
        and the other way round; the unit hears only of the property that was set.
    */
    void setMicGain (const ChannelAddress& address, float gain);
    void setConstantCurrent (const ChannelAddress& address, bool on);
    void setDCCoupling (const ChannelAddress& address, bool on);
    void setAnalogOutputMode (const ChannelAddress& address, int mode);

    /** Whether a gain reaches the unit as its code without wrapping: finite, not
        negative, and a whole part of at most 255.
    */
    static bool isValidGainCode (double gain) noexcept;

    /** Unit writes without a tree change. The result text goes into the message
        (writeWASAPIEnabled() leaves it alone; writeASIOBufferSize() sets it only on
        failure).
    */
    void writeWordClockTerminated (bool on);
    void writeDigitalIOMode (int mode);
    void writeClockSource (int source);
    void writeWASAPIEnabled (bool on);
    void writeAmpGain (const ChannelAddress& address);

    /** Sets the driver's preferred ASIO buffer size (safe mode as flag 0x10000) and
        then ASIOBufferSize in the tree, all under the unit list's lock. Nothing
        happens for a size below 1 or a driver without the ASIO entry points.
    */
    void writeASIOBufferSize (int size, bool safeMode);

    /** Logged reads of the builds: each presets nothing itself (the caller's value
        stays on failure unless noted), puts the result text into the message and logs
        one line.
    */
    void readImpedanceMode (int& mode);
    void readWordClockTerminated (bool& on);
    void readDigitalIOMode (int& mode);
    void readAnalogOutputMode (const ChannelAddress& address, juce::int32& mode);
    void readDCCoupling (const ChannelAddress& address, bool& on);
    void readMicGain (const ChannelAddress& address, int& gain);
    void readConstantCurrent (const ChannelAddress& address, bool& on);
    void readClockSource (int& source);

    /** The selected unit's sample rate: 0 without a unit, 48000 when it gives none. */
    int readSampleRate();

    /** Whether the selected unit is offered to the system's audio devices. */
    bool readWASAPIEnabled();

    /** The driver's ASIO instance 0: preferred size (512 when it gives none or one
        below 32) and safe mode.
    */
    void readASIOSettings (int& size, bool& safeMode);

    /** The buffer sizes the settings page offers: those the driver lists for ASIO
        instance 0 that are 128 or more; empty when the driver lists none.
    */
    juce::Array<int> getASIOBufferSizes();

    /** Session-tree reads without unit traffic; a missing child or property reads 0. */
    float getMicGain (const ChannelAddress& address) const;
    bool getConstantCurrent (const ChannelAddress& address) const;
    bool getDCCoupling (const ChannelAddress& address) const;
    int getAnalogOutputMode (const ChannelAddress& address) const;

    /** Values bound to tree properties for the settings page and module pages; writing
        one is an edit of the tree, which the tree listener sends to the unit. The three
        ZTQ values refer to nothing (writes change nothing) on other units.
    */
    juce::Value getASIOBufferSizeValue();
    juce::Value getASIOSafeModeValue();
    juce::Value getWASAPIEnabledValue();
    juce::Value getClockSourceValue();
    juce::Value getSampleRateValue();
    juce::Value getDigitalIOModeValue();
    juce::Value getWordClockTerminatedValue();
    juce::Value getImpedanceModeValue();

    //==============================================================================
    /** Applies a session tree (one read from a file, or the session's own) to the
        unit: ASIO, WASAPI, clock source, inputs, outputs, modules, ZTQ settings.

        Every value it would apply is checked first against what the selected unit
        takes (velto::session::SessionFileCheck, as VeltoCLI checks a file); a value
        it cannot take refuses the whole tree before anything is sent or changed. The
        refusal's text is two lines: "ASIO buffer size out of range", "Invalid file
        format - unsupported clock source" or "Invalid file format", then the value
        as the check names it ("Invalid MicGain of input 1: '7'"); it is logged too.
        Parts of the tree beyond the unit's channels and modules are neither checked
        nor applied, and a module subtree of another kind than its slot's module is
        reported by that slot (the message says so) while the rest applies.

        A request that fails on the way stops the inputs and outputs; the modules and
        ZTQ settings are still applied, and the result is the first failure's text,
        which the message holds too. Only a tree applied without a failure clears the
        document's unsaved-changes flag.
    */
    juce::Result applyToUnit (const juce::ValueTree& source);

    /** Puts the defaults of a new session into the tree and the module configurations. */
    void reset();

    /** Forgets the document's file, resets and applies the defaults to the unit. When
        the driver does not accept the default buffer size of 512, nothing changes and
        the message says so.
    */
    void newSession();

private:
    /** How the driver takes a buffer size from a file: listed for ASIO instance 0, not
        listed, or no list at all (then the size is left as it is).
    */
    enum class BufferSizeCheck
    {
        listed,
        notListed,
        noList
    };

    QVMXUInterfaceWindows::Ptr getSelectedUnit() const;
    bool isDocumentFor (QVMXUInterfaceWindows& unit) const;
    bool holdsSameSettings (const juce::ValueTree& previous) const;
    void compareWhenRead (const juce::ValueTree& previous);
    void moduleRegistersChanged (ModuleSessionConfiguration& configuration) override;
    void moduleSettingsEdited (ModuleSessionConfiguration& configuration) override;
    void postUpdate (void (Session::*update)());
    void registerWith (QVMXUInterfaceWindows::Ptr unit);
    void markChanged();
    void setMessageText (const juce::String& text);

    void buildRootProperties (QVMXUInterfaceWindows& unit);
    void buildZTQTree();
    void buildInputsTree (QVMXUInterfaceWindows& unit);
    void buildOutputsTree (QVMXUInterfaceWindows& unit);
    void buildModulesTree (QVMXUInterfaceWindows::Ptr unit, bool quiet);
    ChannelAddress findChannel (int unitChannel, bool inputs) const;

    BufferSizeCheck checkBufferSize (int size);
    juce::Result checkSource (const juce::ValueTree& source);
    velto::session::UnitDescription describeUnit (const juce::ValueTree& source);
    std::vector<int> getGainCodesTaken (int unitChannel) const;

    void applyBufferSize (const juce::ValueTree& source);
    void applyClockSource (const juce::ValueTree& source);
    void applyInputs (const juce::ValueTree& source);
    void applyOutputs (const juce::ValueTree& source);
    juce::String applyModules (const juce::ValueTree& source);
    juce::String applyZTQSettings (const juce::ValueTree& source);

    CoreContext& context;
    std::unique_ptr<Document> document;
    juce::Value message;
    juce::ChangeBroadcaster changeBroadcaster;
    juce::ValueTree tree;
    juce::ReferenceCountedArray<ModuleSessionConfiguration> moduleConfigurations;
    QVMXUInterfaceWindows::Ptr registeredUnit;
    std::unique_ptr<Document> retiredDocument;
    juce::String documentUnitId;                       // the device instance path of the document's unit
    std::map<int, juce::ValueTree> settingsBeforeRead; // by slot, until its read is in

    JUCE_DECLARE_WEAK_REFERENCEABLE (Session)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};

//==============================================================================
/**
    The session as a file-based document: the framework's document commands open and
    save session files through it. Made by the first build of the Session from a unit
    and kept while the Session is rebuilt from that unit; a build from another unit
    replaces it by a new one without a file.

    Saving writes the session tree plus the settings' UserInterface subtree to a
    hidden temporary file beside the target, which replaces the target only once
    written whole. Loading refuses a file that is not a session file, is for another
    unit model or holds a value the unit cannot take (Session::applyToUnit()); a
    refused load, or one a failed request stopped, is a failed load: the document
    keeps its file and unsaved changes, and only the framework reports it. A load
    that goes through takes the groups' Expanded flags into the settings.

    Message thread only.
*/
class Session::Document : public juce::FileBasedDocument
{
public:
    /** The extension is ".ztqsession" or ".qvmsession", the wildcard as the open
        dialog offers it.
    */
    Document (Session& owner, const juce::String& extension, const juce::String& wildcard);

    /** The file's name without extension; empty without a file. */
    juce::String getDocumentTitle() override;

    /** Reads, checks and applies a session file (see the class comment). A failure
        returns the text the user is shown; the log says it too.
    */
    juce::Result loadDocument (const juce::File& file) override;

    /** Writes the session to the file; "Unable to save '<path>'" on failure, with an
        existing file left as it was.
    */
    juce::Result saveDocument (const juce::File& file) override;

    /** The session file last used with the selected unit's model; none without a unit. */
    juce::File getLastDocumentOpened() override;

    /** Remembers the file for the selected unit's model in the settings tree. */
    void setLastDocumentOpened (const juce::File& file) override;

    /** The titles of the dialogs that open and save session files. */
    static constexpr const char* loadDialogTitle = "Load settings";
    static constexpr const char* saveDialogTitle = "Save settings";

    /** The extension a file name chosen without one gets. */
    const juce::String& getFileExtension() const noexcept { return fileExtension; }

    /** The files the open dialog offers. */
    const juce::String& getFileWildcard() const noexcept { return fileWildcard; }

private:
    Session& session;
    const juce::String fileExtension, fileWildcard;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Document)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Document)
};
