/*
 * Fills the identifier table once, giving each member the text it is spelled as. The brace list
 * fills the members of Identifiers by position, so a key must be added, removed or moved in the
 * same place in both lists. A mismatch silently pairs a member with the wrong text, and if there
 * are too few strings, the last members are left as default identifiers.
 */
#include "Identifiers.h"

namespace velto::cli
{

namespace
{
    Identifiers buildIdentifiers()
    {
        // Aggregate initialisation goes by position: the first text goes to Modules, the
        // twenty-second to CLOCK_SINK and the last to ZTQStatus.
        return {
            "Modules",
            "ModuleSlot",
            "AnalogModule",
            "ComboModule",
            "AUX_OUTPUT",
            "AUX_INPUT",
            "DC5V_POWER_ENABLED",
            "VARIABLE_DC_POWER_ENABLED",
            "TARGET_MILLIVOLTS",
            "DC_CURRENT_RANGE",
            "DC_CURRENT_MAX_MILLIAMPS",
            "OVER_CURRENT_THRESHOLD_AMPERES",
            "OVER_CURRENT_THRESHOLD_MILLIAMPS",
            "TDM",
            "ControlRegister",
            "OutputShiftEnabled",
            "InputShiftEnabled",
            "OutputShiftBits",
            "InputShiftBits",
            "OutputPhaseDelay",
            "InputPhaseDelay",
            "CLOCK_SINK",
            "SCLK_POL",
            "BitsPerFrame",
            "BitsPerWord",
            "LogicLevelToggle",
            "FsyncFormatRegister",
            "WIDTH",
            "POSITION",
            "HeadphoneModule",
            "HeadphoneImpedanceSelect",
            "VeltoQVMSession",
            "LoadFile",
            "SaveFile",
            "OutputGroups",
            "OutputGroup",
            "InputGroups",
            "InputGroup",
            "Expanded",
            "QVMModel",
            "ClockSource",
            "ASIOBufferSize",
            "SampleRate",
            "WASAPIEnabled",
            "Inputs",
            "Input",
            "Outputs",
            "Output",
            "ConstantCurrent",
            "TEDS",
            "InputCalibrationSignal",
            "DeviceCalibrationSignal",
            "I2CModuleSelect",
            "I2CAddress",
            "I2CRegister16",
            "I2CRegister",
            "I2CValue",
            "I2CAddressLengthBytes",
            "I2CRead",
            "MicGain",
            "ZTQAuxOut",
            "ZTQAuxIn",
            "ZTQDigitalIOMode",
            "ZTQWordClockTerminated",
            "ZTQImpedanceMode",
            "ZTQAnalogInputMode",
            "ZTQAnalogOutputMode",
            "ZTQChannel",
            "ZTQStatus"};
    }
} // namespace

const Identifiers& getIdentifiers()
{
    // A function-local static is constructed exactly once, even with concurrent first calls.
    static const Identifiers identifiers = buildIdentifiers();
    // Callers may keep this reference for the rest of the program.
    return identifiers;
}

} // namespace velto::cli
