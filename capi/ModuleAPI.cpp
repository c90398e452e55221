/*
 * Gives each module slot a parameter object chosen by module type. The base class answers
 * QVM_ERROR_NOT_SUPPORTED to every call, and the analog class answers QVM_ERROR_INVALID_PARAMETER
 * to channel calls. The headphone class maps one module parameter onto the unit's monitor control
 * for its slot. createModuleAPI picks the class from the low byte of a type code and hands the
 * caller sole ownership of the object.
 */
#include "ModuleAPI.h"

#include "ComboModuleAPI.h"
#include "TModuleAPI.h"
#include "capi/VeltoAPI.h"

namespace velto::api
{

//==============================================================================
ModuleAPI::ModuleAPI (UnitPtr unitToUse, juce::String* lastErrorText, juce::uint8 slotIndex, bool* changedFlag)
    : unit (std::move (unitToUse)), lastError (lastErrorText), slot (slotIndex), changed (changedFlag)
{
}

ModuleAPI::~ModuleAPI() = default;

// Module types without a class of their own keep these answers, which leave *value unset.
int ModuleAPI::getModuleIntParameter (int, int*) { return QVM_ERROR_NOT_SUPPORTED; }
int ModuleAPI::setModuleIntParameter (int, int) { return QVM_ERROR_NOT_SUPPORTED; }
int ModuleAPI::getModuleDoubleParameter (int, double*) { return QVM_ERROR_NOT_SUPPORTED; }
int ModuleAPI::setModuleDoubleParameter (int, double) { return QVM_ERROR_NOT_SUPPORTED; }
int ModuleAPI::getChannelIntParameter (int, int, int*) { return QVM_ERROR_NOT_SUPPORTED; }
int ModuleAPI::setChannelIntParameter (int, int, int) { return QVM_ERROR_NOT_SUPPORTED; }

//==============================================================================
AnalogModuleAPI::AnalogModuleAPI (UnitPtr unitToUse, juce::String* lastErrorText, juce::uint8 slotIndex, bool* changedFlag, int type)
    : ModuleAPI (std::move (unitToUse), lastErrorText, slotIndex, changedFlag), moduleType (type)
{
}

// Channel calls on an analog module are refused as invalid rather than unsupported, with *value
// cleared first.
int AnalogModuleAPI::getChannelIntParameter (int, int, int* value)
{
    *value = 0;
    return QVM_ERROR_INVALID_PARAMETER;
}

int AnalogModuleAPI::setChannelIntParameter (int, int, int)
{
    return QVM_ERROR_INVALID_PARAMETER;
}

//==============================================================================
namespace
{
    constexpr int headphoneModuleType = 9;
}

HeadphoneModuleAPI::HeadphoneModuleAPI (UnitPtr unitToUse, juce::String* lastErrorText, juce::uint8 slotIndex, bool* changedFlag)
    : AnalogModuleAPI (std::move (unitToUse), lastErrorText, slotIndex, changedFlag, headphoneModuleType)
{
}

int HeadphoneModuleAPI::getModuleIntParameter (int parameterId, int* value)
{
    *value = 0;

    if (parameterId != QVMParameter::HeadphoneImpedanceSelect)
        return QVM_ERROR_INVALID_PARAMETER;

    // The unit's monitor control is addressed by the slot, and reads 1 or 2 already.
    int mode = 0;

    // A failed request is reported as an invalid parameter, and its error text is not kept.
    if (unit->getHeadphoneMonitor (slot, mode).failed())
        return QVM_ERROR_INVALID_PARAMETER;

    *value = mode;
    return 0;
}

int HeadphoneModuleAPI::setModuleIntParameter (int parameterId, int value)
{
    if (parameterId != QVMParameter::HeadphoneImpedanceSelect)
        return QVM_ERROR_INVALID_PARAMETER;

    // The value goes to the unit unchecked; the change is recorded only when the unit accepted it.
    if (unit->setHeadphoneMonitor (slot, value).failed())
        return QVM_ERROR_INVALID_PARAMETER;

    markChanged();
    return 0;
}

//==============================================================================
std::unique_ptr<ModuleAPI> createBaseModuleAPI (UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed)
{
    return std::make_unique<ModuleAPI> (std::move (unit), lastError, slot, changed);
}

std::unique_ptr<ModuleAPI> createModuleAPI (int typeCode, UnitPtr unit, juce::String* lastError, juce::uint8 slot, bool* changed)
{
    // Only the low byte selects the class: a code of 0x0107 gives 7 and so a combination module
    // object.
    const int type = typeCode & 0xff;

    switch (type)
    {
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 13:
            // The masked type is passed on, not the full code.
            return std::make_unique<AnalogModuleAPI> (std::move (unit), lastError, slot, changed, type);

        case 6:
        case 11:
            return std::make_unique<TModuleAPI> (std::move (unit), lastError, slot, changed);

        case 7:
            return std::make_unique<ComboModuleAPI> (std::move (unit), lastError, slot, changed);

        case headphoneModuleType:
            return std::make_unique<HeadphoneModuleAPI> (std::move (unit), lastError, slot, changed);

        case 10:
            return {}; // a Bluetooth module's slot holds no object at all

        // Any other type, such as 0, 3 or 5, gets a base object, so the slot holds an object and
        // its calls answer QVM_ERROR_NOT_SUPPORTED.
        default:
            return createBaseModuleAPI (std::move (unit), lastError, slot, changed);
    }
}

} // namespace velto::api
