#pragma once

#include "ClockSource.h"
#include "QVMXUInterface.h"
#include "Thesycon.h"
#include "UnitRegisterLock.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    One connected unit on an open driver handle: its properties, its module objects
    and every extension-unit control of the unit and its modules.

    Every register accessor rests on getControl() and setControl(), which issue one
    driver request each under the shared lock with a 1000 ms time-out. A failed
    request is logged once and comes back as a failed Result whose text reads
    "Error getting " or "Error setting ", the control name (with the channel or value
    where the control has one), ": " and the driver's status text.

    Control names are fixed texts used only in error and log texts; entity 161 holds
    the unit's audio and clock controls, 164 the modules' registers and flash, 176
    the controls of ZTQ units. Values are little-endian.

    Made by the unit list on a device in USB mode 0; held by counted references.
*/
class QVMXUInterfaceWindows : public QVMXUInterface
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QVMXUInterfaceWindows>;

    /** Builds the unit on an open handle under the shared lock: reads the device
        properties, starts the notification thread (threaded build only) and builds the
        module objects from the module types. The unit closes the handle when destroyed.
        driverIndex is the index under which the driver enumerated the device (see
        getDriverIndex()); -1 when the unit was not opened by index.
    */
    QVMXUInterfaceWindows (DriverHandle handle, SharedLock::Ptr sharedLock, Thesycon::Ptr binding, int driverIndex = -1);

    /** Stops the notification thread, then closes the device under the shared lock.
        Release the last reference outside the shared lock where you can; the
        notification thread gives way once asked to exit, even while the lock is held.
    */
    ~QVMXUInterfaceWindows() override;

    //==============================================================================
    /** The control GET: reads length bytes of one extension-unit control into buffer.
        Fewer bytes than asked count as a failure. When bytesTransferred is given it
        receives the number of bytes the driver reported.
    */
    juce::Result getControl (juce::uint8 entityId, juce::uint8 controlSelector, juce::uint8 channel, void* buffer, juce::uint16 length, const juce::String& name, juce::uint16* bytesTransferred = nullptr);

    /** The control SET: writes length bytes of buffer to one extension-unit control. */
    juce::Result setControl (juce::uint8 entityId, juce::uint8 controlSelector, juce::uint8 channel, const void* buffer, juce::uint16 length, const juce::String& name);

    //==============================================================================
    /** The USB product id from the device properties; 176 marks a ZTQ unit. */
    juce::uint16 getProductId() const;
    /** The firmware version: the driver-reported revision number (0 when unread). */
    juce::uint32 getFirmwareVersion() const;
    /** The firmware family: the low 16 bits of the version AND 0xF000, 0 below 0x3000. */
    juce::uint16 getFirmwareFamily() const;
    /** True when the unit reports its clock lock status (firmware above 0x3808). */
    bool hasClockStatus() const;
    /** True for a ZTQ unit (product id 176). */
    bool isZTQ() const { return getProductId() == ztqProductId; }

    /** The product id of ZTQ units. */
    static constexpr juce::uint16 ztqProductId = 176;

    //==============================================================================
    /** A unit channel resolved to its module: none and 0 when outside the unit's range. */
    struct ModuleChannel
    {
        QVMModule* module = nullptr;
        int channel = 0;
    };

    /** The sum of the modules' input counts. */
    int getNumInputChannels() const;
    /** The sum of the modules' output counts. */
    int getNumOutputChannels() const;
    /** The module that holds a unit input channel and the channel within it. */
    ModuleChannel findInputChannel (int channel) const;
    /** The module that holds a unit output channel and the channel within it. */
    ModuleChannel findOutputChannel (int channel) const;

    /** Builds the module array from the type list (called once by the constructor). */
    void createModules (const juce::Array<int>& typeCodes);

    /** The index under which the driver enumerated this device at the unit list's rescan
        that made the unit: the index that the driver's firmware procedures take. It is
        not the unit's place in the unit list, which leaves out devices in another USB
        mode; it stays valid until the list's next rescan (a new enumeration may number
        the devices differently, and makes new unit objects). -1 when unknown.
    */
    int getDriverIndex() const noexcept { return driverIndex; }

    //==============================================================================
    /** The device instance id from the driver; empty when it cannot be read. */
    juce::String getDeviceInstanceId() const;
    /** The model name, two spaces and the device instance id. */
    juce::String getDisplayName() const;
    /** The unit's current sample rate in hertz. */
    juce::Result getCurrentSampleRate (int& rate) const;
    /** Sets the unit's sample rate in hertz (used by VeltoAPI). */
    juce::Result setSampleRate (int rate);
    /** The ids of the first input and first output stream formats. */
    juce::Result getStreamFormatIds (juce::uint32& inputFormatId, juce::uint32& outputFormatId) const;
    /** True when the unit is offered to the system's audio devices (profiles "rec" and "plb"). */
    juce::Result isWASAPIEnabled (bool& enabled) const;
    /** Switches the unit's sound-device profiles on ("rec"/"plb") or off ("rec_no_dev"/"plb_no_dev"). */
    juce::Result setWASAPIEnabled (bool enabled);

    //==============================================================================
    // Unit controls (entity 161)

    /** "MIC gain " + channel: the input's gain code. */
    juce::Result getInputGain (int channel, juce::uint8& gainCode);
    juce::Result setInputGain (int channel, int gainCode);
    /** "CCP " + channel: constant-current (IEPE) power of an input. */
    juce::Result getConstantCurrentState (int channel, bool& on);
    juce::Result setConstantCurrentState (int channel, bool on);
    /** "AMP gain " + channel: the control panel always writes 255. */
    juce::Result setAmpGain (int channel);
    /** "AMP gain " + channel with the caller's gain code (used by VeltoAPI). */
    juce::Result setAmpGain (int channel, int gainCode);
    /** "AMP gain " + channel: reads the gain code (used by VeltoAPI). */
    juce::Result getAmpGain (int channel, juce::uint8& gainCode);
    /** "TEDS " + channel: the 128-byte TEDS memory image of an input. */
    juce::Result readTEDS (int channel, juce::MemoryBlock& image);
    /** The size of a TEDS memory image. */
    static constexpr int tedsImageSize = 128;

    /** "clock source " + the byte's value before the read; id 1 without a request below family 0x3000. */
    juce::Result getClockSource (juce::uint8& source);
    /** "clock source " + source; succeeds without a request below family 0x3000. */
    juce::Result setClockSource (int source);
    /** "lock status": 1 locked; 1 without a request below family 0x3000. */
    juce::Result getLockStatus (juce::uint8& locked);
    /** The clock sources the unit offers, its modules' own sources last. */
    ClockSourceList getClockSources() const;

    /** "headphone monitor": mode 1 or 2 (0 when the read fails). */
    juce::Result getHeadphoneMonitor (int channel, int& mode);
    /** "headphone monitor": writes 0 for mode 1 and 1 for any other mode. */
    juce::Result setHeadphoneMonitor (int channel, int mode);

    /** Peak meters: one unsigned 32-bit word per output and per input; each buffer has room for 64. */
    juce::Result readPeakMeters (juce::uint32* outputPeaks, juce::uint32* inputPeaks);
    /** Mean-square meters (firmware 0x4820 on): one unsigned 64-bit word per output and input; room for 64. */
    juce::Result readMeanSquareMeters (juce::uint64* outputMeanSquares, juce::uint64* inputMeanSquares);
    /** The number of channels each meter buffer holds. */
    static constexpr int maxMeterChannels = 64;

    /** The type code of each slot, from which the module objects are built (empty when the read fails). */
    juce::Array<int> readModuleTypes();
    /** The same, with the failed read's text. */
    juce::Result readModuleTypes (juce::Array<int>& typeCodes);
    /** The type actually fitted in each slot (empty when the read fails). */
    juce::Array<int> readActualModuleTypes();
    /** The same, with the failed read's text. */
    juce::Result readActualModuleTypes (juce::Array<int>& typeCodes);

    /** How reading the module types went when the unit was built. A failure means the
        unit's modules are unknown, not absent: the unit then has no module objects, and
        nothing read from it may be taken for its configuration.
    */
    const juce::Result& getModuleTypesReadResult() const noexcept { return moduleTypesRead; }
    /** The unit's model text, e.g. "QVM-AL", "QVM-M2", "ZTQ". */
    juce::String getModelName() const;

    //==============================================================================
    // ZTQ controls (entity 176)

    /** The record of "device status". */
    struct AmplifierStatus
    {
        bool overheat = false;
        bool overcurrent1 = false;
        bool overcurrent2 = false;
        bool dcOffset1 = false; /**< Not reported by the unit; left as it was. */
        bool dcOffset2 = false; /**< Not reported by the unit; left as it was. */
    };

    struct DeviceStatus
    {
        AmplifierStatus amplifiers[2];
        juce::uint32 wordClockRate = 0;
    };

    /** "ZTQ Serial Number". */
    juce::Result getZTQSerialNumber (juce::uint32& serialNumber);
    /** "Analog output mode " + channel: a 32-bit mode. */
    juce::Result getAnalogOutputMode (int channel, juce::int32& mode);
    juce::Result setAnalogOutputMode (int channel, int mode);
    /** "DC Coupling " + channel. */
    juce::Result getDCCoupling (int channel, bool& on);
    juce::Result setDCCoupling (int channel, bool on);
    /** "ZTQ AUX out" and "ZTQ AUX in": the AUX line bytes. */
    juce::Result getAuxOut (juce::uint8& value);
    juce::Result setAuxOut (int value);
    juce::Result getAuxIn (juce::uint8& value);
    /** "device status": amplifier flags and the word-clock rate; the record is left as it was on failure. */
    juce::Result getDeviceStatus (DeviceStatus& status);
    /** "Clear Alarm AMP" + amplifier. */
    juce::Result clearAmpAlarm (int amplifier);
    /** " word clock termination" (false when the read fails). */
    juce::Result getWordClockTermination (bool& terminated);
    juce::Result setWordClockTermination (bool terminated);
    /** "digital IO mode". */
    juce::Result getDigitalIOMode (juce::uint8& mode);
    juce::Result setDigitalIOMode (int mode);
    /** "Impedance mode" (0 when the read fails). */
    juce::Result getImpedanceMode (int& mode);
    juce::Result setImpedanceMode (int mode);

    // Controls used by VeltoAPI (entity 176)

    /** "I2C setup": device address, 16-bit register address and its size in bytes. */
    juce::Result i2cSetup (int deviceAddress, int registerAddress, int addressSize);
    /** "I2C read": length bytes from the selected module's I2C bus. */
    juce::Result i2cRead (int moduleSelect, void* buffer, int length);
    /** "I2C write": length bytes to the selected module's I2C bus. */
    juce::Result i2cWrite (int moduleSelect, const void* buffer, int length);
    /** "Device calibration signal". */
    juce::Result getCalibrationSignal (juce::uint8& on);
    juce::Result setCalibrationSignal (int on);
    /** Reading is named "calibration enable " + channel, writing "Input calibration " + channel. */
    juce::Result getInputCalibration (int channel, juce::uint8& on);
    juce::Result setInputCalibration (int channel, int value);
    /** "Input mode " + channel: a 32-bit mode (ZTQ analog inputs: 0 loopback, 1 analog). */
    juce::Result getInputMode (int channel, juce::int32& mode);
    juce::Result setInputMode (int channel, int mode);

    //==============================================================================
    // Module registers and flash (entity 164), the unit's flash (entity 161)

    /** "module register": a 16-bit register of the module in slot 0 or 1. */
    juce::Result getModuleRegister (int slot, int registerIndex, juce::uint16& value);

    /** "module register": writes a whole register, under the unit's register lock so
        that it never lands inside another thread's or process's read-modify-write.
        Call it without the shared lock held.
    */
    juce::Result setModuleRegister (int slot, int registerIndex, juce::uint16 value);

    /** Changes some bits of a module register in one step for every thread and
        process: under the unit's register lock the register is read, change edits the
        word, and the word is written back. A failed read or lock, or a change that
        returns a failure, writes nothing and returns that failure. Call it without the
        shared lock held; change runs on the calling thread with the lock held, so it
        must not wait for other threads.
    */
    juce::Result updateModuleRegister (int slot, int registerIndex, const std::function<juce::Result (juce::uint16& word)>& change);

    /** The unit's register lock, for a sequence of register reads and writes that must
        not interleave with other writers (a write-back that re-reads first). The lock
        is made on first use and keyed by the device instance path; take it with a
        UnitRegisterLock::ScopedHold, outside the shared lock.
    */
    UnitRegisterLock& getRegisterLock();
    /** "module flash address": the 24-bit flash address for either slot. */
    juce::Result setModuleFlashAddress (juce::uint32 address);
    /** "module flash data": at most 255 bytes at the current flash address. */
    juce::Result writeModuleFlash (int slot, const void* data, int byteCount);
    juce::Result readModuleFlash (int slot, void* data, int byteCount);
    /** "module reset". */
    juce::Result resetModule (int slot);
    /** The most bytes one module flash request carries. */
    static constexpr int maxModuleFlashBytes = 255;

    /** "extended flash sector buffer": the 32-bit base value of the sector. */
    juce::Result setFlashSectorBase (juce::uint32 value);
    /** "extended flash sector buffer": one 64-byte page at a byte offset of the 4096-byte sector. */
    juce::Result writeFlashPage (int byteOffset, const void* page);
    static constexpr int flashPageSize = 64;
    static constexpr int flashSectorSize = 4096;

    /** "calibration flash block": the unit's 32-byte calibration block. */
    juce::Result getCalibrationFlashBlock (void* block);
    /** Reads the calibration block and, when its CRC and text are valid, keeps the stored name. */
    juce::Result readCalibrationBlock();
    static constexpr int calibrationBlockSize = 32;

private:
    DriverHandle getHandle() const;
    ModuleChannel findChannel (int channel, int (QVMModule::*countOf)() const) const;

    juce::Result getByte (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint8& value, const juce::String& name);
    juce::Result setByte (juce::uint8 entityId, juce::uint8 selector, int channel, int value, const juce::String& name);
    juce::Result getWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint32& value, const juce::String& name);
    juce::Result setWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint32 value, const juce::String& name);
    juce::Result getSignedWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::int32& value, const juce::String& name);
    juce::Result getFlag (juce::uint8 entityId, juce::uint8 selector, int channel, bool& on, const juce::String& name);

    juce::Result readNibblePair (juce::uint8 selector, const juce::String& name, juce::Array<int>& nibbles);

    juce::Result moduleTypesRead = juce::Result::ok();
    std::unique_ptr<UnitRegisterLock> registerLock;
    const int driverIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMXUInterfaceWindows)
};
