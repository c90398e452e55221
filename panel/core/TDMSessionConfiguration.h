#pragma once

#include "ModuleSessionConfiguration.h"
#include "ThreadedBackgroundTask.h"

#include "device/TDMRegisterMap.h"

//==============================================================================
/**
    The configuration of a TDM module ("QVM-T", actual type codes 6 and 11): its
    framing, clocking, shift, phase delays, logic level and FSYNC, held in the
    ControlRegister and FsyncFormatRegister children of the TDM subtree and in the
    module's control (1) and FSYNC (2) registers, next to its version register (0).

    Unlike the other kinds it does not write on every change: the TDM page edits the
    subtree, compares the words the subtree gives with the words last read, and the
    "Update module settings" command writes them with writeRegisters(). Reads and
    writes run as background tasks ("QVM-T module") in the task queue, so they never
    overlap. After every read the listeners are called, also after a failed one.

    As a listener of its own subtree it keeps FSYNC's width within the frame and the
    word length possible for the frame (see valueTreePropertyChanged()), and tells its
    listeners of every edit of the subtree that does not come from a read of the module,
    a loaded subtree or the defaults (moduleSettingsEdited()): those are the page's.
*/
class TDMSessionConfiguration : public ModuleSessionConfiguration,
                                private juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TDMSessionConfiguration>;

    /** The completion of a read or write: the result text, empty on success. */
    using Completion = ThreadedTask::Completion;

    /** The pauses of the background tasks, in milliseconds (tests shorten them). */
    struct Pauses
    {
        int afterRead = 100;
        int afterWrite = 1000;
    };

    /** Makes the configuration with the default TDM subtree and all three words unknown (0xFFFF). */
    TDMSessionConfiguration (CoreContext& context, int slot, juce::Value* message);

    ~TDMSessionConfiguration() override;

    //==============================================================================
    /** The version word as last read (0xFFFF: unknown, or no module firmware). */
    juce::uint16 getFirmwareVersion() const override { return versionWord; }
    /** The version word in lower-case hexadecimal; empty while it is unknown. */
    juce::String getFirmwareText() const override;

    /** Logs, attaches the subtree, forgets the control and FSYNC words and queues a full
        read. Its result goes into the message value unless quiet is set.
    */
    void buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet) override;

    /** Takes over the ControlRegister and FsyncFormatRegister children of a TDM subtree,
        their values read as checkTree() reads them, calls the listeners, then reads the
        version register and, when that worked, writes both registers. A failed version
        read or write is stored in the message value. A subtree of another kind, or one
        checkTree() refuses, stores "Invalid file format" and changes nothing.
    */
    void applyTree (const juce::ValueTree& tree) override;

    /** The values VeltoCLI's tdm command takes: 64, 128 or 256 bits per frame (256 when
        the subtree has none), 32 bits per word or 24 in a 256-bit frame, shifts of 1 to
        7 bits, an FSYNC width above 0 and a position from 0, both below the frame
        length; the switches are flags. Both shifts are checked, whatever the clock mode.
    */
    juce::Result checkTree (const juce::ValueTree& tree) const override;

    /** A new TDM subtree with the defaults. */
    juce::ValueTree getDefaultTree() const override;

    //==============================================================================
    /** True while a read of the registers is queued or running. A listener told meanwhile
        (applyTree() tells them at once) has not heard the read's end yet.
    */
    bool isReadingRegisters() const noexcept { return readsPending > 0; }

    /** True once a read found the version register (the version word is not 0xFFFF). */
    bool isVersionKnown() const noexcept { return versionWord != TDMRegisterMap::noVersion; }
    /** The control word as last read from the module (0xFFFF: unknown). A write does not change it. */
    juce::uint16 getControlRegister() const noexcept { return controlWord; }
    /** The FSYNC word as last read from the module (0xFFFF: unknown). A write does not change it. */
    juce::uint16 getFsyncRegister() const noexcept { return fsyncWord; }

    /** The control word the subtree gives. */
    juce::uint16 getControlRegisterValue() const;
    /** The FSYNC word the subtree gives. */
    juce::uint16 getFsyncRegisterValue() const;

    /** The control and FSYNC words of a TDM subtree. */
    static juce::uint16 controlWordOf (const juce::ValueTree& tdm);
    static juce::uint16 fsyncWordOf (const juce::ValueTree& tdm);

    /** Compares the control and FSYNC words the subtrees give, so a setting of the clock
        mode not in use, which never reaches the module, does not count.
    */
    bool isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const override;

    /** Decodes a control word (as read from the module) into the ControlRegister child;
        no edit of the user's.
    */
    void applyControlRegister (juce::uint16 word);
    /** Decodes an FSYNC word (as read) into the FsyncFormatRegister child, for the
        subtree's frame length; no edit of the user's.
    */
    void applyFsyncRegister (juce::uint16 word);

    /** Queues a read of the version register and, unless versionOnly, of the control and
        FSYNC registers. Without a selected unit the completion (which may be empty) runs
        at once with an empty text.
    */
    void readRegisters (bool versionOnly, Completion completion);

    /** Queues a write of the control register and then, when that worked, the FSYNC
        register, from the subtree. Without a selected unit the completion runs at once
        with an empty text. The words as last read stay as they are.
    */
    void writeRegisters (Completion completion);

    /** A Value bound to LogicLevelToggle of the ControlRegister child. */
    juce::Value getLogicLevelValue();

    /** Changes the pauses of tasks queued from now on. */
    void setPauses (Pauses newPauses) { pauses = newPauses; }

    //==============================================================================
    /** The background read of the version, control and FSYNC registers. */
    class ReadControlFsyncTask : public ThreadedBackgroundTask
    {
    public:
        ReadControlFsyncTask (TDMSessionConfiguration& configuration, QVMXUInterfaceWindows::Ptr unit, int slot, juce::ValueTree taskState, Completion onCompletion, bool versionOnly, int pauseMilliseconds);
        ~ReadControlFsyncTask() override;

    protected:
        void runThreadedTask() override;
        void threadedTaskFinished() override;

    private:
        bool pause (double progress);

        juce::WeakReference<TDMSessionConfiguration> configuration;
        QVMXUInterfaceWindows::Ptr unit;
        const int slot;
        const bool versionOnly;
        const int pauseMilliseconds;
        juce::uint16 version = TDMRegisterMap::noVersion;
        juce::uint16 control = 0xFFFF;
        juce::uint16 fsync = 0xFFFF;
        bool ended = false; // the work reached one of its normal ends (not a cancel)

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadControlFsyncTask)
    };

    /** The background write of the control register and then the FSYNC register. It
        holds no reference to the configuration.
    */
    class WriteControlFsyncTask : public ThreadedBackgroundTask
    {
    public:
        WriteControlFsyncTask (QVMXUInterfaceWindows::Ptr unit, int slot, juce::ValueTree taskState, Completion onCompletion, juce::uint16 controlWord, juce::uint16 fsyncWord, int pauseMilliseconds);
        ~WriteControlFsyncTask() override;

    protected:
        void runThreadedTask() override;

    private:
        QVMXUInterfaceWindows::Ptr unit;
        const int slot;
        const int pauseMilliseconds;
        const juce::uint16 controlWord;
        const juce::uint16 fsyncWord;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WriteControlFsyncTask)
    };

private:
    static juce::ValueTree createDefaultTree();
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void registersRead (bool succeeded, bool versionOnly, juce::uint16 version, juce::uint16 control, juce::uint16 fsync);
    juce::ValueTree getControlTree() const;
    juce::ValueTree getFsyncTree() const;

    // A listener hears a tree through the handle it was added to, so keep one.
    juce::ValueTree watchedTree;
    juce::uint16 versionWord = TDMRegisterMap::noVersion;
    juce::uint16 controlWord = 0xFFFF;
    juce::uint16 fsyncWord = 0xFFFF;
    int readsPending = 0;
    bool isAdoptingSettings = false; // the subtree takes what the module or a file holds
    Pauses pauses;

    friend class ReadControlFsyncTask;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TDMSessionConfiguration)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TDMSessionConfiguration)
};
