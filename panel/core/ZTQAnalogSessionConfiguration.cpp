/*
 * Keeps the ZTQ analog module's AUX output mask in step with its session subtree and the unit.
 * buildTreeFromHardware() and applyTree() set the mask, and setAuxOutBit() changes one line of it.
 * All three end in storeMask(), which mirrors the mask into AUX_OUTPUT. The latter two go through
 * writeMask(), which also sends the mask to the selected unit and rolls it back when the unit
 * refuses. Input lines are only read, into auxInBits, by readAuxIn().
 */
#include "ZTQAnalogSessionConfiguration.h"

#include "IdentifierTable.h"

#include "device/ZTQAnalogRegisterMap.h"
#include "session/SessionFileCheck.h"
#include "session/ValueReaders.h"

ZTQAnalogSessionConfiguration::ZTQAnalogSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue)
    : ModuleSessionConfiguration (coreContext, moduleSlot, messageValue, createDefaultTree())
{
}

void ZTQAnalogSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet)
{
    ModuleSessionConfiguration::buildTreeFromHardware (unit, parent, quiet);
    // Inputs come from the selected unit, so they are read even when the given unit is null.
    readAuxIn();

    if (unit == nullptr)
        return;

    juce::uint8 outputs = 0;

    // A failed read keeps the previous mask, which storeMask() then writes unchanged.
    if (unit->getAuxOut (outputs).wasOk())
        auxOutMask = outputs;

    storeMask();
}

void ZTQAnalogSessionConfiguration::applyTree (const juce::ValueTree& loaded)
{
    const auto& ids = getIdentifierTable();

    if (!loaded.isValid() || loaded.getType() != ids.ZTQAnalogModule || checkTree (loaded).failed())
    {
        setMessage (invalidFileFormat);
        return;
    }

    copyPropertiesExactly (getTree(), withValuesRead (loaded, {{ids.AUX_OUTPUT, ValueKind::wholeNumber}}));

    // The loaded lines are what the unit gets and what the session keeps from now on,
    // so the tree, the mask and the unit agree (a missing value counts as no line on).
    writeMask (velto::session::readWholeNumber (loaded[ids.AUX_OUTPUT]).value_or (0));
}

juce::Result ZTQAnalogSessionConfiguration::checkTree (const juce::ValueTree& loaded) const
{
    return velto::session::SessionFileCheck::checkModule (velto::session::UnitDescription::ModuleKind::ztqAnalog, loaded, getSlot());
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

    writeMask (ZTQAnalogRegisterMap::withLine (auxOutMask, bit, on));
    callEditListeners();
}

void ZTQAnalogSessionConfiguration::writeMask (int mask)
{
    // The switches follow the tree: they show the new lines at once, and the unit's
    // again when it does not take them.
    const auto unitMask = auxOutMask;
    auxOutMask = mask;
    storeMask();

    if (auto unit = getSelectedUnit())
    {
        // Only the low eight bits are sent.
        const auto result = unit->setAuxOut (auxOutMask & 0xFF);

        if (result.failed())
        {
            // Restores the mask from before this call, and storeMask() puts AUX_OUTPUT back to
            // match.
            auxOutMask = unitMask;
            storeMask();
        }

        // Runs on success too: the message then becomes empty text, clearing an earlier error.
        setMessage (result.getErrorMessage());
    }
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
