/*
 * Ties a unit firmware procedure to its unit through the unit list. The device instance path and
 * its tokens are captured at construction, and findDriverIndex uses them to locate the unit even
 * after a rescan. startProcedure starts the driver call under the list's lock; readDfuStatus and
 * endDfuProcedure follow and close it. waitForReboot polls the list until a unit with a matching
 * path returns.
 */
#include "InterfaceModuleFirmwareThread.h"

// The path and its tokens are captured here, while the unit object is at hand; later lookups use
// them rather than the object.
InterfaceModuleFirmwareThread::InterfaceModuleFirmwareThread (const juce::String& taskTitle, QVMXUInterfaces& units, QVMXUInterfaceWindows::Ptr unit, Completion onCompletion)
    : FirmwareTask (taskTitle, unit, -1, std::move (onCompletion)),
      unitList (units),
      devicePath (unit != nullptr ? unit->getDeviceInstanceId() : juce::String()),
      devicePathTokens (unit != nullptr ? splitDevicePath (devicePath) : juce::StringArray())
{
    showWaitingForReboot();
}

void InterfaceModuleFirmwareThread::showWaitingForReboot()
{
    setStatusMessage ("Waiting for unit to reboot...");
    setProgress (0.0);
}

//==============================================================================
juce::StringArray InterfaceModuleFirmwareThread::splitDevicePath (const juce::String& path)
{
    juce::StringArray tokens;
    auto rest = path;

    for (;;)
    {
        const auto separator = rest.indexOfChar ('\\');

        if (separator < 0)
            break;

        tokens.add (rest.substring (0, separator));
        rest = rest.substring (separator + 1);
    }

    // The remainder is always added. "A\B\C" gives "A", "B", "C"; a path with no '\' gives one
    // token, and an empty path gives one empty token.
    tokens.add (rest);
    return tokens;
}

bool InterfaceModuleFirmwareThread::devicePathMatches (const juce::StringArray& storedTokens, const juce::String& path)
{
    // Without this check, an empty path would split into one empty token and match a unit whose
    // stored path was also empty.
    if (path.isEmpty())
        return false;

    const auto tokens = splitDevicePath (path);

    if (tokens.size() != storedTokens.size())
        return false;

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        const auto& stored = storedTokens[i];
        // Only the listed token's prefix is tested. For example, "VID_ABCD&PID_0011" matches a
        // stored "VID_ABCD&PID_0010", while every other token must be exactly equal.
        const auto matches = token.startsWith ("VID_") ? token.dropLastCharacters (1) == stored.dropLastCharacters (1)
                                                       : token == stored;

        if (!matches)
            return false;
    }

    return true;
}

//==============================================================================
bool InterfaceModuleFirmwareThread::waitForReboot()
{
    showWaitingForReboot();
    const auto start = millisecondsNow();

    if (threadShouldExit())
        return false;

    for (;;)
    {
        // The first look comes one poll after the start. pause is not cut short, so a cancel is
        // seen up to rebootPollMs later.
        pause (timings.rebootPollMs);

        if (auto returned = findReturnedUnit())
        {
            setUnit (std::move (returned));
            return true;
        }

        const auto elapsed = millisecondsNow() - start;

        if (elapsed >= timings.rebootLimitMs)
        {
            setResult ("Firmware operation timed out");
            return false;
        }

        // For example, 5000 ms of a 20000 ms limit gives 0.25; the jmax keeps the divisor at least
        // 1.
        setProgress (elapsed / juce::jmax (1, timings.rebootLimitMs));

        if (threadShouldExit())
            return false;
    }
}

QVMXUInterfaceWindows::Ptr InterfaceModuleFirmwareThread::findReturnedUnit() const
{
    const auto count = unitList.getNumUnits();

    for (int i = 0; i < count; ++i)
        if (auto unit = unitList.getUnit (i))
            if (devicePathMatches (devicePathTokens, unit->getDeviceInstanceId()))
                return unit;

    return nullptr;
}

//==============================================================================
int InterfaceModuleFirmwareThread::findDriverIndex() const
{
    const auto own = getUnit();

    if (own == nullptr)
        return -1;

    const auto count = unitList.getNumUnits();

    // Object identity is tried first. The fallback below compares the whole path exactly, unlike
    // the reboot match, which lets the VID token's last character differ.
    for (int i = 0; i < count; ++i)
        if (unitList.getUnit (i) == own)
            return own->getDriverIndex();

    // A rescan since the task was made replaces the unit objects: the unit is then the
    // listed one with the same device instance path.
    if (devicePath.isNotEmpty())
        for (int i = 0; i < count; ++i)
            if (auto listed = unitList.getUnit (i); listed != nullptr && listed->getDeviceInstanceId() == devicePath)
                return listed->getDriverIndex();

    return -1;
}

bool InterfaceModuleFirmwareThread::startProcedure (const std::function<bool (Thesycon&)>& beforeStart,
                                                    const std::function<DriverStatus (Thesycon&, juce::uint32)>& start,
                                                    const juce::String& startFailureText)
{
    // The binding is fetched before the lock; everything after this line runs in one hold of it.
    auto* binding = getBinding();
    const juce::ScopedLock scopedLock (unitList.getLock());
    const auto driverIndex = findDriverIndex();

    if (driverIndex < 0 || binding == nullptr)
    {
        setResult (noUnitText);
        return false;
    }

    // An empty beforeStart is skipped; one that returns false leaves the list untouched and its
    // own result in place.
    if (beforeStart && !beforeStart (*binding))
        return false;

    unitList.clear();

    if (start (*binding, juce::uint32 (driverIndex)) == driverStatusOk)
        return true;

    setResult (startFailureText);
    // The unit never left: list it again rather than wait for a plug-and-play event that will not come.
    unitList.rescan();
    return false;
}

//==============================================================================
InterfaceModuleFirmwareThread::DfuStatus InterfaceModuleFirmwareThread::readDfuStatus()
{
    DfuStatus status;
    auto* binding = getBinding();
    const juce::ScopedLock scopedLock (unitList.getLock());

    if (binding == nullptr || binding->TUSBAUDIO_GetDfuStatus == nullptr)
        return status;

    // Readable only means the entry point exists; the driver's call overwrites the preset values.
    status.readable = true;
    binding->TUSBAUDIO_GetDfuStatus (&status.state, &status.bytesDone, &status.bytesTotal, &status.completion);
    return status;
}

void InterfaceModuleFirmwareThread::endDfuProcedure (DriverStatus finalStatus, const juce::String& operation)
{
    auto* binding = getBinding();

    // A cancel takes priority over an error status; for example, the operation "download" gives
    // "Firmware download canceled".
    if (threadShouldExit())
        setResult ("Firmware " + operation + " canceled");
    else if (finalStatus != driverStatusOk && binding != nullptr)
        setResult ("Firmware " + operation + " error: " + binding->statusToResult (finalStatus).getErrorMessage()
                   + "\n\nPlease power cycle the QVM.");

    // Called whatever the result, and outside the list's lock, unlike the status read.
    if (binding != nullptr && binding->TUSBAUDIO_EndDfuProc != nullptr)
        binding->TUSBAUDIO_EndDfuProc();
}

Thesycon* InterfaceModuleFirmwareThread::getBinding() const
{
    return unitList.getThesycon().get();
}
