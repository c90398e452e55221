// The unit's named controls: audio and clock controls (entity 161), meters, module
// types, the model name, and the ZTQ controls (entity 176).
#include "QVMXUInterfaceWindows.h"

#include "LittleEndian.h"
#include "QVMModule.h"

namespace
{
// Unit entity for audio, clock, meter and module-type controls.
constexpr juce::uint8 unitEntity = 161;
// Entity for the ZTQ controls, the I2C bridge and device status.
constexpr juce::uint8 ztqEntity = 176;

namespace Selector
{
    // Selectors on entity 161. These numbers overlap those on entity 176 (145 is actualModuleTypes
    // here and clearAmpAlarm there), so a selector always goes with its entity.
    constexpr juce::uint8 moduleStatus = 129, micGain = 130, constantCurrent = 131, ampGain = 132, teds = 133,
                          moduleTypes = 138, clockSource = 139, lockStatus = 141, headphoneMonitor = 143,
                          actualModuleTypes = 145, outputPeaks = 160, inputPeaks = 161,
                          outputMeanSquares = 162, inputMeanSquares = 163;

    // Selectors on entity 176.
    constexpr juce::uint8 i2cSetup = 16, i2cData = 17, calibrationSignal = 34, dcCoupling = 48, inputMode = 49,
                          inputCalibration = 50, analogOutputMode = 64, auxOut = 112, auxIn = 113,
                          serialNumber = 128, deviceStatus = 144, clearAmpAlarm = 145,
                          wordClockTermination = 146, digitalIOMode = 147, impedanceMode = 148;
} // namespace Selector

// Firmware versions at or above this get mean-square meters and the actualModuleTypes selector.
constexpr juce::uint32 meanSquareFirmware = 0x4820;
// Below this firmware version, module types come from the module status bits instead of the type
// nibbles.
constexpr juce::uint32 moduleTypesFirmware = 112;
// From this firmware version, ZTQ units report the fixed ZTQ types without being asked.
constexpr juce::uint32 fixedZTQTypesFirmware = 0x6000;
// Firmware families below this have no clock controls; the clock getters report fixed values and
// setClockSource does nothing.
constexpr juce::uint16 clockControlFamily = 0x3000;

// Builds the control's label, e.g. named ("MIC gain ", 3) gives "MIC gain 3"; the label only
// travels with the request.
juce::String named (const char* text, int number) { return text + juce::String (number); }

juce::Result channelOutOfRange (int channel)
{
    return juce::Result::fail ("Channel " + juce::String (channel) + " out of range");
}

// Range of one wire byte, used for channels and I2C module selects.
bool isByte (int value) { return value >= 0 && value <= 255; }

// Fixed type codes reported for a ZTQ: 14 for slot 0 and 15 for slot 1.
juce::Array<int> ztqModuleTypes() { return {14, 15}; }
} // namespace

//==============================================================================
// Channel numbers are 8-bit on the wire: a larger one is refused rather than
// wrapped onto another channel.
juce::Result QVMXUInterfaceWindows::getByte (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint8& value, const juce::String& name)
{
    if (!isByte (channel))
        return channelOutOfRange (channel);

    return getControl (entityId, selector, static_cast<juce::uint8> (channel), &value, 1, name);
}

juce::Result QVMXUInterfaceWindows::setByte (juce::uint8 entityId, juce::uint8 selector, int channel, int value, const juce::String& name)
{
    if (!isByte (channel))
        return channelOutOfRange (channel);

    // Only the low 8 bits of value are sent, so 256 goes out as 0 and -1 as 255.
    const auto byte = static_cast<juce::uint8> (value & 0xff);
    return setControl (entityId, selector, static_cast<juce::uint8> (channel), &byte, 1, name);
}

juce::Result QVMXUInterfaceWindows::getWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint32& value, const juce::String& name)
{
    if (!isByte (channel))
        return channelOutOfRange (channel);

    juce::uint8 bytes[4] = {};
    const auto result = getControl (entityId, selector, static_cast<juce::uint8> (channel), bytes, sizeof (bytes), name);

    // value is left untouched when the read fails.
    if (result.wasOk())
        value = LittleEndian::read (bytes, 4);

    return result;
}

juce::Result QVMXUInterfaceWindows::setWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::uint32 value, const juce::String& name)
{
    if (!isByte (channel))
        return channelOutOfRange (channel);

    juce::uint8 bytes[4];
    LittleEndian::write (value, bytes, 4);
    return setControl (entityId, selector, static_cast<juce::uint8> (channel), bytes, sizeof (bytes), name);
}

juce::Result QVMXUInterfaceWindows::getSignedWord32 (juce::uint8 entityId, juce::uint8 selector, int channel, juce::int32& value, const juce::String& name)
{
    juce::uint32 word = 0;
    const auto result = getWord32 (entityId, selector, channel, word, name);

    // The 32-bit word is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
    if (result.wasOk())
        value = static_cast<juce::int32> (word);

    return result;
}

juce::Result QVMXUInterfaceWindows::getFlag (juce::uint8 entityId, juce::uint8 selector, int channel, bool& on, const juce::String& name)
{
    // Cleared first, so a failed read reports false.
    on = false;
    juce::uint8 byte = 0;
    const auto result = getByte (entityId, selector, channel, byte, name);

    if (result.wasOk())
        on = byte != 0;

    return result;
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::getInputGain (int channel, juce::uint8& gainCode)
{
    return getByte (unitEntity, Selector::micGain, channel, gainCode, named ("MIC gain ", channel));
}

juce::Result QVMXUInterfaceWindows::setInputGain (int channel, int gainCode)
{
    return setByte (unitEntity, Selector::micGain, channel, gainCode, named ("MIC gain ", channel));
}

juce::Result QVMXUInterfaceWindows::getConstantCurrentState (int channel, bool& on)
{
    return getFlag (unitEntity, Selector::constantCurrent, channel, on, named ("CCP ", channel));
}

juce::Result QVMXUInterfaceWindows::setConstantCurrentState (int channel, bool on)
{
    return setByte (unitEntity, Selector::constantCurrent, channel, on ? 1 : 0, named ("CCP ", channel));
}

juce::Result QVMXUInterfaceWindows::setAmpGain (int channel)
{
    // Without a gain code, 0xff is sent.
    return setAmpGain (channel, 0xff);
}

juce::Result QVMXUInterfaceWindows::setAmpGain (int channel, int gainCode)
{
    return setByte (unitEntity, Selector::ampGain, channel, gainCode, named ("AMP gain ", channel));
}

juce::Result QVMXUInterfaceWindows::getAmpGain (int channel, juce::uint8& gainCode)
{
    return getByte (unitEntity, Selector::ampGain, channel, gainCode, named ("AMP gain ", channel));
}

juce::Result QVMXUInterfaceWindows::readTEDS (int channel, juce::MemoryBlock& image)
{
    if (!isByte (channel))
        return channelOutOfRange (channel);

    // The image is sized before the read and keeps that size even if the read fails.
    image.setSize (tedsImageSize);
    return getControl (unitEntity, Selector::teds, static_cast<juce::uint8> (channel), image.getData(), tedsImageSize, named ("TEDS ", channel));
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::getClockSource (juce::uint8& source)
{
    if (getFirmwareFamily() < clockControlFamily)
    {
        // Older families always report source 1 ("Internal" in getClockSources) without asking the
        // unit.
        source = 1;
        return juce::Result::ok();
    }

    // The name carries what the caller's byte held before the read (views preset 255).
    return getByte (unitEntity, Selector::clockSource, 0, source, named ("clock source ", source));
}

juce::Result QVMXUInterfaceWindows::setClockSource (int source)
{
    // On older families the request is dropped and reported as done.
    if (getFirmwareFamily() < clockControlFamily)
        return juce::Result::ok();

    return setByte (unitEntity, Selector::clockSource, 0, source, named ("clock source ", source));
}

juce::Result QVMXUInterfaceWindows::getLockStatus (juce::uint8& locked)
{
    if (getFirmwareFamily() < clockControlFamily)
    {
        // Older families always report locked.
        locked = 1;
        return juce::Result::ok();
    }

    return getByte (unitEntity, Selector::lockStatus, 0, locked, "lock status");
}

ClockSourceList QVMXUInterfaceWindows::getClockSources() const
{
    ClockSourceList sources;
    // "Internal" always comes first. USB is offered only on non-ZTQ units with clock controls, and
    // Word Clock only on a ZTQ. Each module's own sources are then appended in module order under
    // the unit lock.
    sources.add ({1, "Internal"});

    if (getFirmwareFamily() >= clockControlFamily && !isZTQ())
        sources.add ({2, "USB"});

    if (isZTQ())
        sources.add ({5, "Word Clock"});

    const juce::ScopedLock scopedLock (getLock());

    for (auto* module : modules)
        sources.addArray (module->getClockSources());

    return sources;
}

juce::Result QVMXUInterfaceWindows::getHeadphoneMonitor (int channel, int& mode)
{
    mode = 0;
    juce::uint8 byte = 0;
    const auto result = getByte (unitEntity, Selector::headphoneMonitor, channel, byte, "headphone monitor");

    // A zero byte reads as mode 1 and any other byte as mode 2; mode stays 0 on failure.
    if (result.wasOk())
        mode = byte == 0 ? 1 : 2;

    return result;
}

juce::Result QVMXUInterfaceWindows::setHeadphoneMonitor (int channel, int mode)
{
    // Mode 1 sends 0, and any other mode sends 1.
    return setByte (unitEntity, Selector::headphoneMonitor, channel, mode == 1 ? 0 : 1, "headphone monitor");
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::readPeakMeters (juce::uint32* outputPeaks, juce::uint32* inputPeaks)
{
    const auto outputs = static_cast<juce::uint16> (getNumOutputChannels());
    const auto inputs = static_cast<juce::uint16> (getNumInputChannels());

    // Each peak is 4 bytes, so these checks refuse 65 or more channels (4 * 65 = 260), while 64
    // channels (256 bytes) pass.
    if (4 * outputs >= 260)
        return juce::Result::fail ("Output peaks buffer too small");

    if (4 * inputs >= 260)
        return juce::Result::fail ("Input peaks buffer too small");

    // Inputs are read only after the outputs succeed; after an output failure the input buffer is
    // untouched.
    auto result = getControl (unitEntity, Selector::outputPeaks, 0, outputPeaks, static_cast<juce::uint16> (4 * outputs), "output peak meters");

    if (result.wasOk())
        result = getControl (unitEntity, Selector::inputPeaks, 0, inputPeaks, static_cast<juce::uint16> (4 * inputs), "input peak meters");

    return result;
}

juce::Result QVMXUInterfaceWindows::readMeanSquareMeters (juce::uint64* outputMeanSquares, juce::uint64* inputMeanSquares)
{
    const auto outputs = getNumOutputChannels();
    const auto inputs = getNumInputChannels();

    if (outputs > maxMeterChannels)
        return juce::Result::fail ("Output mean squares buffer too small");

    if (inputs > maxMeterChannels)
        return juce::Result::fail ("Input mean squares buffer too small");

    // Both buffers must hold maxMeterChannels entries, because old firmware zero-fills them whole
    // before failing; otherwise each channel takes 8 bytes.
    if (getFirmwareVersion() < meanSquareFirmware)
    {
        std::fill (outputMeanSquares, outputMeanSquares + maxMeterChannels, juce::uint64 (0));
        std::fill (inputMeanSquares, inputMeanSquares + maxMeterChannels, juce::uint64 (0));
        return juce::Result::fail ("RMS meters not supported");
    }

    auto result = getControl (unitEntity, Selector::outputMeanSquares, 0, outputMeanSquares, static_cast<juce::uint16> (8 * outputs), "mean square meters");

    if (result.wasOk())
        result = getControl (unitEntity, Selector::inputMeanSquares, 0, inputMeanSquares, static_cast<juce::uint16> (8 * inputs), "mean square meters");

    return result;
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::readNibblePair (juce::uint8 selector, const juce::String& name, juce::Array<int>& nibbles)
{
    nibbles.clear();
    juce::uint8 byte = 0;
    const auto result = getByte (unitEntity, selector, 0, byte, name);

    // The low nibble comes first: byte 0x5E gives {14, 5}.
    if (result.wasOk())
        nibbles = {byte & 0x0f, byte >> 4};

    return result;
}

juce::Array<int> QVMXUInterfaceWindows::readModuleTypes()
{
    juce::Array<int> typeCodes;
    // The result is dropped; a failed read yields an empty array, since the overload clears it
    // first.
    readModuleTypes (typeCodes);
    return typeCodes;
}

juce::Result QVMXUInterfaceWindows::readModuleTypes (juce::Array<int>& typeCodes)
{
    typeCodes.clear();

    if (isZTQ())
    {
        // A ZTQ always reports the fixed pair without a read.
        typeCodes = ztqModuleTypes();
        return juce::Result::ok();
    }

    if (getFirmwareVersion() < moduleTypesFirmware)
    {
        juce::uint8 status = 0;
        const auto result = getByte (unitEntity, Selector::moduleStatus, 0, status, "module status");

        // A set bit marks an empty slot: bit 1 for slot 0, bit 0 for slot 1.
        if (result.wasOk())
            typeCodes = {(status & 2) == 0 ? 1 : 0, (status & 1) == 0 ? 1 : 0};

        return result;
    }

    return readNibblePair (Selector::moduleTypes, "module types", typeCodes);
}

juce::Array<int> QVMXUInterfaceWindows::readActualModuleTypes()
{
    juce::Array<int> typeCodes;
    // The result is dropped; a failed read yields an empty array.
    readActualModuleTypes (typeCodes);
    return typeCodes;
}

juce::Result QVMXUInterfaceWindows::readActualModuleTypes (juce::Array<int>& typeCodes)
{
    typeCodes.clear();

    // A unit without modules reports an empty list.
    if (hasNoModules())
        return juce::Result::ok();

    const auto firmware = getFirmwareVersion();

    // The fixed ZTQ answer is kept for ZTQ units only: a QVM unit whose firmware
    // reaches 0x6000 still has its own modules, so it is asked like any other.
    if (firmware >= fixedZTQTypesFirmware && isZTQ())
    {
        typeCodes = ztqModuleTypes();
        return juce::Result::ok();
    }

    // Newer firmware reports the actual types, and older firmware the module-types nibbles.
    const auto result = firmware >= meanSquareFirmware ? readNibblePair (Selector::actualModuleTypes, "actual module types", typeCodes)
                                                       : readNibblePair (Selector::moduleTypes, "module types", typeCodes);

    // When slot 0 reports a ZTQ type, the answer is taken from readModuleTypes instead, which
    // gives the fixed pair for a ZTQ and otherwise reads again.
    if (result.wasOk() && (typeCodes[0] == 14 || typeCodes[0] == 15))
        return readModuleTypes (typeCodes);

    return result;
}

juce::String QVMXUInterfaceWindows::getModelName() const
{
    const juce::ScopedLock scopedLock (getLock());

    // With no modules known the bare prefix "QVM-" is returned.
    if (modules.isEmpty())
        return "QVM-";

    // A missing module reads as type 0, the code for an empty slot.
    auto* m0 = modules[0];
    auto* m1 = modules[1];
    const int type0 = m0 != nullptr ? m0->getType() : 0;
    const int type1 = m1 != nullptr ? m1->getType() : 0;

    // A ZTQ type in either slot names the unit, checked before any QVM naming.
    if (type0 == 14)
        return "ZTQ";

    if (type1 == 15)
        return "ZTQ-SPDIF";

    // A module's letter is the last character of its name.
    auto letterOf = [] (const QVMModule* module)
    { return juce::String::charToString (module->getName().getLastCharacter()); };

    if (type0 == 0 && type1 == 0)
        return "QVM";

    // One empty slot gives the other module's letter and "1", e.g. "QVM-A1"; two equal types give
    // "QVM-A2". Differing types list every module's letter in order, except that "QVM-AM" becomes
    // "QVM-M1".
    if (type0 == 0 || type1 == 0)
        return "QVM-" + letterOf (type0 != 0 ? m0 : m1) + "1";

    if (type0 == type1)
        return "QVM-" + letterOf (m0) + "2";

    juce::String name ("QVM-");

    for (auto* module : modules)
        name << letterOf (module);

    return name == "QVM-AM" ? juce::String ("QVM-M1") : name;
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::getZTQSerialNumber (juce::uint32& serialNumber)
{
    return getWord32 (ztqEntity, Selector::serialNumber, 0, serialNumber, "ZTQ Serial Number");
}

juce::Result QVMXUInterfaceWindows::getAnalogOutputMode (int channel, juce::int32& mode)
{
    return getSignedWord32 (ztqEntity, Selector::analogOutputMode, channel, mode, named ("Analog output mode ", channel));
}

juce::Result QVMXUInterfaceWindows::setAnalogOutputMode (int channel, int mode)
{
    return setWord32 (ztqEntity, Selector::analogOutputMode, channel, static_cast<juce::uint32> (mode), named ("Analog output mode ", channel));
}

juce::Result QVMXUInterfaceWindows::getDCCoupling (int channel, bool& on)
{
    return getFlag (ztqEntity, Selector::dcCoupling, channel, on, named ("DC Coupling ", channel));
}

juce::Result QVMXUInterfaceWindows::setDCCoupling (int channel, bool on)
{
    return setByte (ztqEntity, Selector::dcCoupling, channel, on ? 1 : 0, named ("DC Coupling ", channel));
}

juce::Result QVMXUInterfaceWindows::getAuxOut (juce::uint8& value)
{
    return getByte (ztqEntity, Selector::auxOut, 0, value, "ZTQ AUX out");
}

juce::Result QVMXUInterfaceWindows::setAuxOut (int value)
{
    return setByte (ztqEntity, Selector::auxOut, 0, value, "ZTQ AUX out");
}

juce::Result QVMXUInterfaceWindows::getAuxIn (juce::uint8& value)
{
    return getByte (ztqEntity, Selector::auxIn, 0, value, "ZTQ AUX in");
}

juce::Result QVMXUInterfaceWindows::getDeviceStatus (DeviceStatus& status)
{
    juce::uint8 bytes[8] = {};
    // The 8-byte reply holds one flag byte per amplifier in bytes 0 and 1 (bit 0 overheat, bits 1
    // and 2 overcurrent) and the word clock rate in bytes 4 to 7. status is untouched on failure.
    const auto result = getControl (ztqEntity, Selector::deviceStatus, 0, bytes, sizeof (bytes), "device status");

    if (result.failed())
        return result;

    for (int i = 0; i < 2; ++i)
    {
        status.amplifiers[i].overheat = (bytes[i] & 1) != 0;
        status.amplifiers[i].overcurrent1 = (bytes[i] & 2) != 0;
        status.amplifiers[i].overcurrent2 = (bytes[i] & 4) != 0;
    }

    status.wordClockRate = LittleEndian::read (bytes + 4, 4);
    return result;
}

juce::Result QVMXUInterfaceWindows::clearAmpAlarm (int amplifier)
{
    // The amplifier number is sent as the value on channel 0.
    return setByte (ztqEntity, Selector::clearAmpAlarm, 0, amplifier, named ("Clear Alarm AMP", amplifier));
}

juce::Result QVMXUInterfaceWindows::getWordClockTermination (bool& terminated)
{
    return getFlag (ztqEntity, Selector::wordClockTermination, 0, terminated, " word clock termination");
}

juce::Result QVMXUInterfaceWindows::setWordClockTermination (bool terminated)
{
    return setByte (ztqEntity, Selector::wordClockTermination, 0, terminated ? 1 : 0, " word clock termination");
}

juce::Result QVMXUInterfaceWindows::getDigitalIOMode (juce::uint8& mode)
{
    return getByte (ztqEntity, Selector::digitalIOMode, 0, mode, "digital IO mode");
}

juce::Result QVMXUInterfaceWindows::setDigitalIOMode (int mode)
{
    return setByte (ztqEntity, Selector::digitalIOMode, 0, mode, "digital IO mode");
}

juce::Result QVMXUInterfaceWindows::getImpedanceMode (int& mode)
{
    // mode stays 0 on failure.
    mode = 0;
    juce::uint8 byte = 0;
    const auto result = getByte (ztqEntity, Selector::impedanceMode, 0, byte, "Impedance mode");

    if (result.wasOk())
        mode = byte;

    return result;
}

juce::Result QVMXUInterfaceWindows::setImpedanceMode (int mode)
{
    return setByte (ztqEntity, Selector::impedanceMode, 0, mode, "Impedance mode");
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::i2cSetup (int deviceAddress, int registerAddress, int addressSize)
{
    // Six bytes: device address, a zero, register address low and then high byte, address size,
    // and a zero; each value keeps only its low 8 bits.
    const juce::uint8 bytes[6] = {static_cast<juce::uint8> (deviceAddress & 0xff), 0, static_cast<juce::uint8> (registerAddress & 0xff), static_cast<juce::uint8> ((registerAddress >> 8) & 0xff), static_cast<juce::uint8> (addressSize & 0xff), 0};
    return setControl (ztqEntity, Selector::i2cSetup, 0, bytes, sizeof (bytes), "I2C setup");
}

juce::Result QVMXUInterfaceWindows::i2cRead (int moduleSelect, void* buffer, int length)
{
    // The module select travels as the channel byte, and the length must fit the 16-bit length
    // field.
    if (!isByte (moduleSelect))
        return channelOutOfRange (moduleSelect);

    if (length < 0 || length > 0xffff)
        return juce::Result::fail ("Invalid I2C length " + juce::String (length));

    return getControl (ztqEntity, Selector::i2cData, static_cast<juce::uint8> (moduleSelect), buffer, static_cast<juce::uint16> (length), "I2C read");
}

juce::Result QVMXUInterfaceWindows::i2cWrite (int moduleSelect, const void* buffer, int length)
{
    if (!isByte (moduleSelect))
        return channelOutOfRange (moduleSelect);

    if (length < 0 || length > 0xffff)
        return juce::Result::fail ("Invalid I2C length " + juce::String (length));

    return setControl (ztqEntity, Selector::i2cData, static_cast<juce::uint8> (moduleSelect), buffer, static_cast<juce::uint16> (length), "I2C write");
}

juce::Result QVMXUInterfaceWindows::getCalibrationSignal (juce::uint8& on)
{
    return getByte (ztqEntity, Selector::calibrationSignal, 0, on, "Device calibration signal");
}

juce::Result QVMXUInterfaceWindows::setCalibrationSignal (int on)
{
    return setByte (ztqEntity, Selector::calibrationSignal, 0, on, "Device calibration signal");
}

juce::Result QVMXUInterfaceWindows::getInputCalibration (int channel, juce::uint8& on)
{
    // The per-channel enable byte is returned as read.
    return getByte (ztqEntity, Selector::inputCalibration, channel, on, named ("calibration enable ", channel));
}

juce::Result QVMXUInterfaceWindows::setInputCalibration (int channel, int value)
{
    return setByte (ztqEntity, Selector::inputCalibration, channel, value, named ("Input calibration ", channel));
}

juce::Result QVMXUInterfaceWindows::getInputMode (int channel, juce::int32& mode)
{
    return getSignedWord32 (ztqEntity, Selector::inputMode, channel, mode, named ("Input mode ", channel));
}

juce::Result QVMXUInterfaceWindows::setInputMode (int channel, int mode)
{
    return setWord32 (ztqEntity, Selector::inputMode, channel, static_cast<juce::uint32> (mode), named ("Input mode ", channel));
}
