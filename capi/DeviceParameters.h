#pragma once

#include "ChangeNotifier.h"
#include "UnitPtr.h"

namespace velto::api
{

//==============================================================================
/**
    The unit-level parameters of the library state: the clock source and the
    device calibration signal, addressed by parameter identifier.

    A successful set asks the state's change announcement to wait 1000 ms. The
    last-error text is never changed here; a failed read answers
    QVM_ERROR_INVALID_PARAMETER, a failed write QVM_ERROR_USB_COMMAND_FAILED.
*/
class DeviceParameters
{
public:
    /** A record on the state's unit (may be null), last-error text and change record. */
    DeviceParameters (UnitPtr unit, juce::String* lastError, ChangeNotifier* changeNotifier);

    /** Sets a unit parameter; see QVM_setDeviceIntParameter. */
    int setIntParameter (int parameterId, int value);

    /** Reads a unit parameter into *value (never null here); see QVM_getDeviceIntParameter. */
    int getIntParameter (int parameterId, int* value);

    /** Drops the unit reference: the first step of the state's destruction. */
    void releaseUnit() { unit = nullptr; }

private:
    UnitPtr unit;
    juce::String* lastError;
    ChangeNotifier* changeNotifier;
};

} // namespace velto::api
