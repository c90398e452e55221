#pragma once

#include "ModuleSessionConfiguration.h"
#include "ThreadedBackgroundTask.h"

#include "device/CombinationRegisterMap.h"

#include <array>
#include <vector>

//==============================================================================
/** One DC current measurement range of the combination module (the table of
    CombinationRegisterMap): its labels, full scale and the value of one count.
*/
using CurrentRange = CombinationRegisterMap::CurrentRange;

//==============================================================================
/**
    The configuration of a combination module ("QVM-C", actual type code 7): eight AUX
    outputs and inputs, a 5 V supply and a variable DC supply, a DC current measurement
    with four ranges and an over-current cut-off, and a pressure, temperature and
    humidity sensor, all in module registers 0 to 12.

    The settings live in the ComboModule subtree (the part session files keep) and
    reach the module as soon as they change; the readings come from a cache of the 13
    registers, filled by a background read when the Session builds from the unit and
    refreshed by pollStatusRegisters() from the page's heartbeat.

    Register requests go to the unit selected at the time of the call; without one
    nothing is sent.
*/
class ComboSessionConfiguration : public ModuleSessionConfiguration
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ComboSessionConfiguration>;

    /** The pauses of the background read, in milliseconds (tests shorten them). */
    struct ReadPauses
    {
        int beforeFirstRead = 500;
        int betweenReads = 100;
    };

    /** Makes the configuration with the default ComboModule subtree and a cache of zeros. */
    ComboSessionConfiguration (CoreContext& context, int slot, juce::Value* message);

    ~ComboSessionConfiguration() override;

    //==============================================================================
    /** True when the cached firmware word is 0xFFFF or 0x80B0, or older than version. */
    bool isFirmwareOutOfDate (int version) const override;
    /** The cached register 0. */
    juce::uint16 getFirmwareVersion() const override;
    /** The cached register 0 in lower-case hexadecimal without leading zeros ("ffff" for none). */
    juce::String getFirmwareText() const override;

    /** Attaches the subtree, reads register 0 on the given unit (0xFFFF when that
        fails), marks registers 1 to 3 unread and queues the background read of all
        registers on the selected unit. quiet is not used.
    */
    void buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet) override;

    /** Takes over the properties of a ComboModule subtree, its values read as checkTree()
        reads them, and writes registers 4, 3 and 6. A subtree checkTree() refuses writes
        nothing and stores "Invalid file format".
    */
    void applyTree (const juce::ValueTree& tree) override;

    /** AUX outputs 0 to 255, a target of 600 to 5000 mV, range 0 to 3 (0 when the subtree
        has none) and a threshold from 0 to the highest that range holds; the power and
        over-current keys are flags.
    */
    juce::Result checkTree (const juce::ValueTree& tree) const override;

    /** A new ComboModule subtree with the defaults. */
    juce::ValueTree getDefaultTree() const override;

    /** Compares the words of registers 4, 3 and 6 the subtrees give: the threshold in
        steps of its range, the outputs as a byte, the over-current flag not at all.
    */
    bool isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const override;

    //==============================================================================
    // Settings: each stores the value in the subtree, then writes its register on the
    // selected unit, stores the result text in the message value and tells the listeners
    // that the user edited a setting (also without a unit, and when the write failed).

    /** Sets or clears AUX output bit 0 to 7 and writes register 3. */
    void setAuxOutBit (int bit, bool on);
    /** Switches the 5 V supply and writes register 4 (the result text is stored also without a unit). */
    void setDC5VPowerEnabled (bool enabled);
    /** Switches the variable supply and writes register 4 (the same). */
    void setVariableDCPowerEnabled (bool enabled);
    /** Sets the target voltage as given (the register gets it limited to 600..5000 mV). */
    void setTargetMillivolts (int millivolts);
    /** Selects a current range (limited to 0..3) with the highest threshold of that range, and writes register 6. */
    void setCurrentRange (int index);
    /** Sets the over-current threshold, limited to the range's highest, and writes register 6.
        A negative or non-finite threshold is stored as given, writes nothing and stores
        "Invalid file format".
    */
    void setOverCurrentThreshold (double amperes);
    /** Forgets the over-current flag in the subtree and clears it in the module (register 7).
        An acknowledged alarm is no edited setting: the listeners are not told.
    */
    void clearOverCurrent();

    //==============================================================================
    // Getters: no request.

    /** The AUX output bit as stored in the subtree. */
    bool getAuxOutBit (int bit) const;
    bool isDC5VPowerEnabled() const;
    bool isVariableDCPowerEnabled() const;
    int getTargetMillivolts() const;
    double getOverCurrentThreshold() const;
    /** The range at DC_CURRENT_RANGE, the index limited to 0..3. */
    const CurrentRange& getCurrentRange() const;
    /** The index of getCurrentRange(). */
    int getCurrentRangeIndex() const;
    /** An AUX input bit of the cached register 3. */
    bool getAuxInBit (int bit) const;
    /** The measured supply voltage of the cached register 5. */
    int getMeasuredMillivolts() const;
    /** The measured current of the cached register 7 in steps of the selected range. */
    double getDCCurrentAmperes() const;
    /** The module's serial number from the cached registers 1 and 2. */
    juce::uint32 getSerialNumber() const;
    /** Pressure field of the cached register 10 (2047: no reading). */
    int getPressureHectopascals() const;
    /** Temperature field of the cached register 11 in 1/16 degree Celsius (1023: no reading). */
    int getTemperatureCode() const;
    /** Humidity field of the cached register 12 (127: no reading). */
    int getHumidityPercent() const;
    /** The cached word of register 0 to 12 (0 for another index). */
    juce::uint16 getRegister (int index) const;

    //==============================================================================
    // Register operations

    /** Writes register 4 from the subtree; returns the result text (empty on success and
        without a unit). Does not touch the message value.
    */
    juce::String writePowerRegister();

    /** Register 6 for the subtree's range and threshold, or nothing when the threshold
        is negative or not a finite number.
    */
    std::optional<juce::uint16> getOverCurrentRegister() const;

    /** Limits the threshold to the range's highest in the subtree, then writes register 6. */
    void writeOverCurrentThreshold();

    /** Writes registers 4, 3 and 6 from the subtree, stopping at the first failure, and
        stores the last result text. Nothing happens without a unit.
    */
    void writeRegisters();

    /** Queues the background read of registers 0 to 12 on the selected unit; its end
        calls the listeners, whether it succeeded or not.
    */
    void readRegisters();

    /** Reads registers 3, 5, 7, 10, 11 and 12 into the cache (stopping at the first
        failure, unreported), then marks an over-current found in register 7 in the
        subtree: the variable supply off and OverCurrentDetected true.
    */
    void pollStatusRegisters();

    /** Shortens or lengthens the pauses of background reads queued from now on. */
    void setReadPauses (ReadPauses newPauses) { pauses = newPauses; }

    //==============================================================================
    /**
        The background read of registers 0 to 12 ("QVM-C module"). It sets Updating in
        its state tree while it is queued or running, waits before the first read and
        between reads, and stops at the first failure. Its finish hands the words to
        the configuration, if that still exists.
    */
    class ReadRegistersTask : public ThreadedBackgroundTask
    {
    public:
        ReadRegistersTask (ComboSessionConfiguration& configuration, juce::ValueTree taskState, QVMXUInterfaceWindows::Ptr unit, int slot, ReadPauses pauses);
        ~ReadRegistersTask() override;

    protected:
        void runThreadedTask() override;
        void threadedTaskFinished() override;

    private:
        juce::WeakReference<ComboSessionConfiguration> configuration;
        const ReadPauses pauses;
        QVMXUInterfaceWindows::Ptr unit;
        const int slot;
        std::vector<juce::uint16> values;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadRegistersTask)
    };

private:
    static juce::ValueTree createDefaultTree();
    void registersRead (const juce::String& result, const std::vector<juce::uint16>& words);
    void setPowerProperty (const juce::Identifier& key, bool enabled);
    juce::String writeRegister (QVMXUInterfaceWindows& unit, int registerIndex, juce::uint16 word);
    juce::String writeOverCurrentRegister (QVMXUInterfaceWindows& unit);

    std::array<juce::uint16, (size_t) CombinationRegisterMap::numRegisters> registers{};
    ReadPauses pauses;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComboSessionConfiguration)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboSessionConfiguration)
};
