#include "ZTQAnalogSessionConfiguration.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

#include "device/ZTQAnalogRegisterMap.h"

ZTQAnalogSessionConfiguration::ZTQAnalogSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue)
    : ModuleSessionConfiguration (coreContext, moduleSlot, messageValue, createDefaultTree())
{
}

void ZTQAnalogSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet)
{
    ModuleSessionConfiguration::buildTreeFromHardware (unit, parent, quiet);
    readAuxIn();

    if (unit == nullptr)
        return;

    juce::uint8 outputs = 0;

    if (unit->getAuxOut (outputs).wasOk())
        auxOutMask = outputs;

    storeMask();
}

void ZTQAnalogSessionConfiguration::applyTree (const juce::ValueTree& loaded)
{
    if (!loaded.isValid() || loaded.getType() != getIdentifierTable().ZTQAnalogModule)
    {
        setMessage (invalidFileFormat);
        return;
    }

    copyPropertiesExactly (getTree(), loaded);

    // The loaded lines are what the unit gets and what the session keeps from now on,
    // so the tree, the mask and the unit agree (a missing value counts as no line on).
    auxOutMask = (int) (readWholeNumber (getTree()[getIdentifierTable().AUX_OUTPUT]) & 0xFF);
    storeMask();

    if (auto unit = getSelectedUnit())
        setMessage (unit->setAuxOut (auxOutMask).getErrorMessage());
}

juce::ValueTree ZTQAnalogSessionConfiguration::getDefaultTree() const
{
    return createDefaultTree();
}

juce::ValueTree ZTQAnalogSessionConfiguration::createDefaultTree()
{
    const auto& ids = getIdentifierTable();
    return juce::ValueTree (ids.ZTQAnalogModule).setProperty (ids.AUX_OUTPUT, 255, nullptr);
}

void ZTQAnalogSessionConfiguration::setAuxOutBit (int bit, bool on)
{
    if (bit < 0 || bit > 7)
    {
        jassertfalse;
        return;
    }

    auxOutMask = ZTQAnalogRegisterMap::withLine (auxOutMask, bit, on);
    storeMask();

    if (auto unit = getSelectedUnit())
        setMessage (unit->setAuxOut (auxOutMask & 0xFF).getErrorMessage());
}

bool ZTQAnalogSessionConfiguration::getAuxOutBit (int bit) const
{
    return ZTQAnalogRegisterMap::isLineOn (auxOutMask, bit);
}

bool ZTQAnalogSessionConfiguration::getAuxInBit (int bit) const
{
    return ZTQAnalogRegisterMap::isLineOn (auxInBits, bit);
}

void ZTQAnalogSessionConfiguration::readAuxIn()
{
    if (auto unit = getSelectedUnit())
    {
        juce::uint8 inputs = 0;

        if (unit->getAuxIn (inputs).wasOk())
            auxInBits = inputs;
    }
}

void ZTQAnalogSessionConfiguration::storeMask()
{
    getTree().setProperty (getIdentifierTable().AUX_OUTPUT, auxOutMask, nullptr);
}
