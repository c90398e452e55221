// The Session's traffic with the selected unit: the tree listener, the per-channel
// setters, unit writes, logged reads, the driver's sample rate and ASIO settings,
// and the Values the settings and module pages edit.
#include "Session.h"

#include "IdentifierTable.h"
#include "SessionValues.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// The only bit writeASIOBufferSize sends as the set call's flags for safe mode, and the bit
// readASIOSettings tests in the instance record's flags.
constexpr juce::uint32 asioSafeModeFlag = 0x10000;
// readASIOSettings replaces a preferred size below this with fallbackBufferSize. That includes the
// 0 it starts with when the driver cannot be read, so a reported 16 also ends up as 512.
constexpr int smallestPreferredBufferSize = 32;
constexpr int fallbackBufferSize = 512;
// getASIOBufferSizes drops listed sizes below this: a listed 64 is not offered, while 128 is.
constexpr int smallestOfferedBufferSize = 128;
// readSampleRate returns this only when a unit is selected but reports no rate of at least 1.
constexpr int fallbackSampleRate = 48000;

/** A gain with at most six significant digits and no trailing zeros (20, 100.7). */
juce::String formatGain (double gain)
{
    char text[32];
    // %g drops trailing zeros: 20.0 prints as "20" and 100.7 as "100.7". snprintf never writes
    // past the 32 bytes.
    std::snprintf (text, sizeof (text), "%g", gain);
    return text;
}

juce::String flagText (bool on) { return on ? "1" : "0"; }

/** "Set channel <n><middle><v>", with " error '<e>'" on failure. */
void logChannelWrite (const ChannelAddress& address, const char* middle, const juce::String& value, const juce::Result& result)
{
    // For unitChannel 3, middle " mic gain: " and value "20", this gives "Set channel 3 mic gain:
    // 20".
    auto line = "Set channel " + juce::String (address.unitChannel) + middle + value;

    // The error text is appended only on failure, so a successful write logs just the value.
    if (result.failed())
        line << " error '" << result.getErrorMessage() << "'";

    juce::Logger::writeToLog (line);
}

/** "Get channel <n><middle><v>", or the failure middle and the error text. */
void logChannelRead (const ChannelAddress& address, const char* middle, const char* failureMiddle, const juce::String& value, const juce::Result& result)
{
    // On failure the value is dropped and failureMiddle precedes the error text, as in "Get
    // channel 2 mic gain error: <message>".
    juce::Logger::writeToLog ("Get channel " + juce::String (address.unitChannel) + (result.wasOk() ? middle + value : failureMiddle + result.getErrorMessage()));
}

/** "<prefix><v>", or the prefix and the error text. */
void logUnitValue (const char* prefix, const juce::String& value, const juce::Result& result)
{
    juce::Logger::writeToLog (prefix + (result.wasOk() ? value : result.getErrorMessage()));
}

/** Reads the driver's ASIO instance 0; the caller holds the unit list's lock. */
bool readASIOInstance (Thesycon* driver, DriverAsioInstanceInfo& info)
{
    // The record is cleared before any check, so on a false return it holds zeros rather than
    // whatever the caller passed in.
    info = {};
    // A missing driver or entry point counts as failure, like a status other than driverStatusOk.
    // The short-circuit keeps a null function pointer from being called.
    return driver != nullptr && driver->TUSBAUDIO_GetASIOInstanceInfo != nullptr
           && driver->TUSBAUDIO_GetASIOInstanceInfo (0, &info) == driverStatusOk;
}

/** The buffer sizes the driver lists for ASIO instance 0, at most as many as the
    record holds; false when the driver gives no list.
*/
bool readListedBufferSizes (Thesycon* driver, juce::Array<juce::uint32>& sizes)
{
    DriverAsioInstanceInfo info;
    // Emptied before the driver is read, so on failure the caller never sees an earlier list.
    sizes.clearQuick();

    if (!readASIOInstance (driver, info))
        return false;

    // The driver's count is clamped to the record's array length, so an oversized count reads only
    // the entries the record holds.
    const auto count = juce::jmin (info.bufferSizeCount, (juce::uint32) driverAsioMaxBufferSizes);

    for (juce::uint32 i = 0; i < count; ++i)
        sizes.add (info.bufferSizes[i]);

    // A driver that lists zero sizes also gives false, just as a failed read does.
    return !sizes.isEmpty();
}
} // namespace

//==============================================================================
void Session::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // The callback also fires when a property is removed. With nothing left to send, it returns
    // without marking the session changed.
    if (!changedTree.hasProperty (property))
        return;

    const auto& ids = getIdentifierTable();
    const auto& value = changedTree[property];

    // Either ASIO property sends both values, read from the same tree, because the driver takes
    // the size and the safe-mode flag in one call.
    if (property == ids.ASIOBufferSize || property == ids.ASIOSafeMode)
    {
        const auto size = readSessionInt (changedTree[ids.ASIOBufferSize]);

        // A size below 1 sends nothing and leaves the session unmarked.
        if (size < 1)
            return;

        writeASIOBufferSize (size, readSessionFlag (changedTree[ids.ASIOSafeMode]));
    }
    else if (property == ids.WASAPIEnabled)
    {
        writeWASAPIEnabled (readSessionFlag (value));
    }
    else if (property == ids.ClockSource)
    {
        writeClockSource (readSessionInt (value));
    }
    else if (property == ids.DigitalIOMode)
    {
        const auto mode = readSessionInt (value);

        // Without a digital input the word clock input is terminated; the unit does that itself.
        if ((mode & 0xff) == 0)
            changedTree.setPropertyExcludingListener (this, ids.WordClockTerminated, true, nullptr);

        // The termination flag was set without notifying this listener, so only the mode goes to
        // the unit; no separate termination write follows.
        writeDigitalIOMode (mode);
    }
    else if (property == ids.WordClockTerminated)
    {
        writeWordClockTerminated (readSessionFlag (value));
    }
    else if (property == ids.ImpedanceMode)
    {
        // The flag is sent as 1 or 0, and the result is neither shown nor logged.
        if (auto unit = getSelectedUnit())
            unit->setImpedanceMode (readSessionFlag (value) ? 1 : 0);
    }
    else
    {
        // Properties not handled here return before markChanged, so other edits to the tree do not
        // mark the session changed.
        return;
    }

    // Reached for every handled property, whether or not a unit is selected to receive the write.
    markChanged();
}

//==============================================================================
bool Session::isValidGainCode (double gain) noexcept
{
    // NaN, infinities and negatives fail. 255.9 passes and is cut to 255 by setMicGain's int cast,
    // while 256 fails.
    return std::isfinite (gain) && gain >= 0.0 && gain < 256.0;
}

void Session::setMicGain (const ChannelAddress& address, float gain)
{
    if (!isValidGainCode (gain))
    {
        // In a release build an invalid gain is dropped without touching the tree or the unit.
        jassertfalse; // a caller offered a gain that is no gain code
        return;
    }

    // The tree takes the gain before the unit write and keeps it if that write fails, so
    // getMicGain reports the requested gain.
    getInputTree (address).setProperty (getIdentifierTable().MicGain, (double) gain, nullptr);

    if (auto unit = getSelectedUnit())
    {
        // The cast truncates: 20.7 is sent as 20, while the tree and the log keep 20.7.
        const auto result = unit->setInputGain (address.unitChannel, (int) gain);
        // On success juce::Result's message is empty, so the call passes an empty text.
        setMessageText (result.getErrorMessage());
        logChannelWrite (address, " mic gain: ", formatGain (gain), result);
    }

    markChanged();
}

void Session::setConstantCurrent (const ChannelAddress& address, bool on)
{
    const auto& ids = getIdentifierTable();
    auto input = getInputTree (address);
    input.setProperty (ids.ConstantCurrent, on, nullptr);

    // Constant current and DC coupling exclude each other in the tree. DC coupling is cleared only
    // if the input already has it, so no property is added; the unit gets only the constant
    // current write.
    if (on && input.hasProperty (ids.DCCoupling))
        input.setProperty (ids.DCCoupling, false, nullptr);

    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setConstantCurrentState (address.unitChannel, on);
        setMessageText (result.getErrorMessage());
        logChannelWrite (address, " constant current: ", flagText (on), result);
    }

    markChanged();
}

void Session::setDCCoupling (const ChannelAddress& address, bool on)
{
    const auto& ids = getIdentifierTable();
    auto input = getInputTree (address);
    input.setProperty (ids.DCCoupling, on, nullptr);

    // Unlike setConstantCurrent, this sets ConstantCurrent to false even on an input that lacks
    // the property.
    if (on)
        input.setProperty (ids.ConstantCurrent, false, nullptr);

    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setDCCoupling (address.unitChannel, on);
        setMessageText (result.getErrorMessage());
        logChannelWrite (address, " DC coupling: ", flagText (on), result);
    }

    markChanged();
}

void Session::setAnalogOutputMode (const ChannelAddress& address, int mode)
{
    // The tree and the log keep the full mode, but the unit gets only its low byte, addressed by
    // moduleChannel: a mode of 0x102 sends 2.
    getOutputTree (address).setProperty (getIdentifierTable().AnalogOutputMode, mode, nullptr);

    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setAnalogOutputMode (address.moduleChannel, mode & 0xff);
        setMessageText (result.getErrorMessage());
        logChannelWrite (address, " analog out mode: ", juce::String (mode), result);
    }

    markChanged();
}

//==============================================================================
void Session::writeWordClockTerminated (bool on)
{
    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setWordClockTermination (on);
        setMessageText (result.getErrorMessage());
        logUnitValue ("Set word clock terminated: ", flagText (on), result);
    }
}

void Session::writeDigitalIOMode (int mode)
{
    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setDigitalIOMode (mode);
        setMessageText (result.getErrorMessage());
        logUnitValue ("Set digital I/O mode: ", juce::String (mode), result);
    }
}

void Session::writeClockSource (int source)
{
    // Failures reach the message text, but nothing is logged.
    if (auto unit = getSelectedUnit())
        setMessageText (unit->setClockSource (source).getErrorMessage());
}

void Session::writeWASAPIEnabled (bool on)
{
    // The result is discarded: a failed write sets no message and writes no log line.
    if (auto unit = getSelectedUnit())
        unit->setWASAPIEnabled (on);
}

void Session::writeAmpGain (const ChannelAddress& address)
{
    if (auto unit = getSelectedUnit())
    {
        const auto result = unit->setAmpGain (address.unitChannel);
        setMessageText (result.getErrorMessage());
        // The log always shows 255, since setAmpGain takes only the channel.
        logChannelWrite (address, " amp gain: ", "255", result);
    }
}

void Session::writeASIOBufferSize (int size, bool safeMode)
{
    // juce's ScopedLock works on a re-entrant CriticalSection. The tree write below reaches this
    // method again through the listener and relocks without blocking; with the value unchanged,
    // that nested write raises no further callback.
    const juce::ScopedLock hold (context.unitList.getLock());
    const auto driver = context.unitList.getThesycon();

    // Returns before the tree is touched, so an invalid size or a missing driver leaves the stored
    // size as it was.
    if (size < 1 || driver == nullptr || driver->TUSBAUDIO_GetASIOInstanceInfo == nullptr || driver->TUSBAUDIO_SetASIOBufferPreferredSize == nullptr)
        return;

    DriverAsioInstanceInfo info;

    // If the instance cannot be read, nothing is sent and no message is set, yet the tree still
    // takes the size.
    if (readASIOInstance (driver.get(), info)
        && driver->TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId, (juce::uint32) size, safeMode ? asioSafeModeFlag : 0) != driverStatusOk)
        setMessageText ("Unable to set ASIO buffer size");

    // A change runs the tree listener at once, which sends the tree's values again.
    tree.setProperty (getIdentifierTable().ASIOBufferSize, size, nullptr);
}

//==============================================================================
void Session::readImpedanceMode (int& mode)
{
    if (auto unit = getSelectedUnit())
    {
        // The read starts from the current mode, and a failure leaves mode unchanged. The log then
        // shows the kept value next to the error.
        int read = mode;
        const auto result = unit->getImpedanceMode (read);

        if (result.wasOk())
            mode = read;

        setMessageText (result.getErrorMessage());
        logUnitValue ("Get impedance mode: ", juce::String (mode), result);
    }
}

void Session::readWordClockTerminated (bool& on)
{
    if (auto unit = getSelectedUnit())
    {
        bool terminated = false;
        const auto result = unit->getWordClockTermination (terminated);
        // Unlike the other reads, a failure sets on to false rather than leaving it as it was.
        on = result.wasOk() && terminated;
        setMessageText (result.getErrorMessage());
        logUnitValue ("Get word clock terminated: ", flagText (on), result);
    }
}

void Session::readDigitalIOMode (int& mode)
{
    if (auto unit = getSelectedUnit())
    {
        // The unit reports one byte, so on success mode lies in 0 to 255.
        juce::uint8 read = 0;
        const auto result = unit->getDigitalIOMode (read);

        if (result.wasOk())
            mode = read;

        setMessageText (result.getErrorMessage());
        logUnitValue ("Get digital I/O mode: ", juce::String (mode), result);
    }
}

void Session::readAnalogOutputMode (const ChannelAddress& address, juce::int32& mode)
{
    if (auto unit = getSelectedUnit())
    {
        juce::int32 read = 0;
        const auto result = unit->getAnalogOutputMode (address.unitChannel, read);

        if (result.wasOk())
            mode = read;

        setMessageText (result.getErrorMessage());
        // Both middles are the same, so a failure reads "Get channel n analog output mode:
        // <error>".
        logChannelRead (address, " analog output mode: ", " analog output mode: ", juce::String (mode), result);
    }
}

void Session::readDCCoupling (const ChannelAddress& address, bool& on)
{
    if (auto unit = getSelectedUnit())
    {
        bool read = false;
        const auto result = unit->getDCCoupling (address.unitChannel, read);

        if (result.wasOk())
            on = read;

        setMessageText (result.getErrorMessage());
        logChannelRead (address, " DC coupling: ", " DC coupling: ", flagText (on), result);
    }
}

void Session::readMicGain (const ChannelAddress& address, int& gain)
{
    if (auto unit = getSelectedUnit())
    {
        juce::uint8 read = 0;
        const auto result = unit->getInputGain (address.unitChannel, read);

        if (result.wasOk())
            gain = read;

        setMessageText (result.getErrorMessage());
        logChannelRead (address, " mic gain: ", " mic gain error: ", juce::String (gain), result);
    }
}

void Session::readConstantCurrent (const ChannelAddress& address, bool& on)
{
    if (auto unit = getSelectedUnit())
    {
        bool read = false;
        const auto result = unit->getConstantCurrentState (address.unitChannel, read);

        if (result.wasOk())
            on = read;

        setMessageText (result.getErrorMessage());
        logChannelRead (address, " constant current: ", " constant current error: ", flagText (on), result);
    }
}

void Session::readClockSource (int& source)
{
    if (auto unit = getSelectedUnit())
    {
        // The current source, clamped to 0 to 255, seeds the byte passed in: 300 becomes 255. A
        // failure leaves source untouched, and nothing is logged.
        auto read = (juce::uint8) juce::jlimit (0, 255, source);
        const auto result = unit->getClockSource (read);

        if (result.wasOk())
            source = read;

        setMessageText (result.getErrorMessage());
    }
}

//==============================================================================
int Session::readSampleRate()
{
    const auto unit = getSelectedUnit();

    if (unit == nullptr)
        return 0;

    int rate = 0;
    unit->getCurrentSampleRate (rate);
    return rate >= 1 ? rate : fallbackSampleRate;
}

bool Session::readWASAPIEnabled()
{
    bool enabled = false;

    if (auto unit = getSelectedUnit())
        if (unit->isWASAPIEnabled (enabled).failed())
            enabled = false;

    return enabled;
}

void Session::readASIOSettings (int& size, bool& safeMode)
{
    const juce::ScopedLock hold (context.unitList.getLock());
    DriverAsioInstanceInfo info;
    // Reset first, so a failed read ends as size 512 and safe mode off.
    size = 0;
    safeMode = false;

    if (readASIOInstance (context.unitList.getThesycon().get(), info))
    {
        // A preferred size beyond the int range becomes 0, and then the fallback below.
        size = info.preferredBufferSize <= (juce::uint32) std::numeric_limits<int>::max() ? (int) info.preferredBufferSize : 0;
        safeMode = (info.flags & asioSafeModeFlag) != 0;
    }

    if (size < smallestPreferredBufferSize)
        size = fallbackBufferSize;
}

juce::Array<int> Session::getASIOBufferSizes()
{
    const juce::ScopedLock hold (context.unitList.getLock());
    juce::Array<juce::uint32> listed;
    juce::Array<int> offered;
    // A failed read leaves listed empty, so an empty array is returned, with no separate failure
    // signal.
    readListedBufferSizes (context.unitList.getThesycon().get(), listed);

    // Sizes beyond the int range are entries the driver got wrong.
    for (auto size : listed)
        if (size >= (juce::uint32) smallestOfferedBufferSize && size <= (juce::uint32) std::numeric_limits<int>::max())
            offered.add ((int) size);

    return offered;
}

Session::BufferSizeCheck Session::checkBufferSize (int size)
{
    const juce::ScopedLock hold (context.unitList.getLock());
    juce::Array<juce::uint32> listed;

    if (!readListedBufferSizes (context.unitList.getThesycon().get(), listed))
        return BufferSizeCheck::noList;

    // A size of 0 or below counts as notListed even when a list exists; the unsigned cast happens
    // only after that check.
    return size > 0 && listed.contains ((juce::uint32) size) ? BufferSizeCheck::listed : BufferSizeCheck::notListed;
}

//==============================================================================
float Session::getMicGain (const ChannelAddress& address) const
{
    const auto gain = readSessionDouble (getInputTree (address)[getIdentifierTable().MicGain]);
    // A stored value outside the float range gives 0 rather than infinity. NaN also fails the
    // comparison and gives 0.
    return std::abs (gain) <= std::numeric_limits<float>::max() ? (float) gain : 0.0f;
}

bool Session::getConstantCurrent (const ChannelAddress& address) const
{
    return readSessionFlag (getInputTree (address)[getIdentifierTable().ConstantCurrent]);
}

bool Session::getDCCoupling (const ChannelAddress& address) const
{
    return readSessionFlag (getInputTree (address)[getIdentifierTable().DCCoupling]);
}

int Session::getAnalogOutputMode (const ChannelAddress& address) const
{
    return readSessionInt (getOutputTree (address)[getIdentifierTable().AnalogOutputMode]);
}

//==============================================================================
juce::Value Session::getASIOBufferSizeValue() { return tree.getPropertyAsValue (getIdentifierTable().ASIOBufferSize, nullptr); }
// A Value returned here writes the session tree's property when edited, which runs
// valueTreePropertyChanged and from there the unit write.
juce::Value Session::getASIOSafeModeValue() { return tree.getPropertyAsValue (getIdentifierTable().ASIOSafeMode, nullptr); }
juce::Value Session::getWASAPIEnabledValue() { return tree.getPropertyAsValue (getIdentifierTable().WASAPIEnabled, nullptr); }
juce::Value Session::getClockSourceValue() { return tree.getPropertyAsValue (getIdentifierTable().ClockSource, nullptr); }
// The listener does not handle SampleRate, so edits through this Value reach neither the unit nor
// the changed state.
juce::Value Session::getSampleRateValue() { return tree.getPropertyAsValue (getIdentifierTable().SampleRate, nullptr); }

juce::Value Session::getDigitalIOModeValue()
{
    const auto& ids = getIdentifierTable();
    // Digital I/O mode, word clock termination and impedance mode live on the VeltoZTQ child, not
    // on the session tree itself. The listener receives that child as changedTree.
    return tree.getChildWithName (ids.VeltoZTQ).getPropertyAsValue (ids.DigitalIOMode, nullptr);
}

juce::Value Session::getWordClockTerminatedValue()
{
    const auto& ids = getIdentifierTable();
    return tree.getChildWithName (ids.VeltoZTQ).getPropertyAsValue (ids.WordClockTerminated, nullptr);
}

juce::Value Session::getImpedanceModeValue()
{
    const auto& ids = getIdentifierTable();
    return tree.getChildWithName (ids.VeltoZTQ).getPropertyAsValue (ids.ImpedanceMode, nullptr);
}
