/*
 * Handles the two unit-level parameters. Each call checks the value and the unit before asking the
 * unit, and a successful set records a unit change so that the announcement waits 1000 ms.
 */
#include "DeviceParameters.h"

#include "capi/VeltoAPI.h"

namespace velto::api
{

namespace
{
    bool isSelectableClockSource (int value) noexcept { return value >= 1 && value <= 4; }
} // namespace

DeviceParameters::DeviceParameters (UnitPtr unitToUse, juce::String* lastErrorText, ChangeNotifier* notifier)
    : unit (std::move (unitToUse)), lastError (lastErrorText), changeNotifier (notifier)
{
}

int DeviceParameters::setIntParameter (int parameterId, int value)
{
    juce::Result result = juce::Result::ok();

    // The value is checked before the unit, so an invalid source answers
    // QVM_ERROR_INVALID_PARAMETER even when there is no unit.
    if (parameterId == QVMParameter::ClockSource)
    {
        // The word clock (5) of a ZTQ unit is not offered here.
        if (!isSelectableClockSource (value))
            return QVM_ERROR_INVALID_PARAMETER;

        if (unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        // Units of the oldest firmware have no clock-source control: the accessor succeeds without a request.
        result = unit->setClockSource (value);
    }
    else if (parameterId == QVMParameter::DeviceCalibrationSignal)
    {
        if (unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        // Any nonzero value switches the signal on and is sent as 1.
        result = unit->setCalibrationSignal (value != 0 ? 1 : 0);
    }
    else
    {
        return QVM_ERROR_INVALID_PARAMETER;
    }

    // Only a write the unit refused arrives here as a failure; an unknown identifier or invalid
    // value has already returned.
    if (result.failed())
        return QVM_ERROR_USB_COMMAND_FAILED;

    changeNotifier->markDeviceChanged();
    return 0;
}

int DeviceParameters::getIntParameter (int parameterId, int* value)
{
    *value = 0;

    if (parameterId == QVMParameter::ClockSource)
    {
        if (unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        // The byte's value before the read names the control ("clock source 0").
        juce::uint8 source = 0;

        if (unit->getClockSource (source).failed())
            return QVM_ERROR_INVALID_PARAMETER;

        // A source outside 1 to 4, which isSelectableClockSource rejects, is answered as 0 with
        // success, not as an error.
        if (isSelectableClockSource (source))
            *value = source;

        return 0;
    }

    if (parameterId == QVMParameter::DeviceCalibrationSignal)
    {
        if (unit == nullptr)
            return QVM_ERROR_UNIT_NOT_FOUND;

        juce::uint8 on = 0;

        if (unit->getCalibrationSignal (on).failed())
            return QVM_ERROR_INVALID_PARAMETER;

        *value = on;
        return 0;
    }

    return QVM_ERROR_INVALID_PARAMETER;
}

} // namespace velto::api
