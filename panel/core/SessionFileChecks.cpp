// The check of a session tree before it is applied: every value a load would apply,
// against what the selected unit takes, without a request.
#include "Session.h"

#include "IdentifierTable.h"

#include "session/ValueReaders.h"

namespace
{

/** "Invalid <key>[ of <where>]: '<value>'", as VeltoCLI words a refused value. */
juce::String invalidValue (const juce::Identifier& key, const juce::var& value, const juce::String& where = {})
{
    return "Invalid " + key.toString() + (where.isNotEmpty() ? " of " + where : juce::String()) + ": '" + value.toString() + "'";
}

/** A refusal with the text the user sees; why names the value for the log. */
juce::Result refuse (const juce::String& text, juce::String& why, const juce::String& reason)
{
    why = reason;
    return juce::Result::fail (text);
}

bool isFlag (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return !tree.hasProperty (key) || velto::session::readFlag (tree[key]).has_value();
}
} // namespace

//==============================================================================
juce::Result Session::checkSource (const juce::ValueTree& source, juce::String& why)
{
    auto result = checkRootValues (source, why);

    if (result.wasOk())
        result = checkInputs (source, why);

    if (result.wasOk())
        result = checkModules (source, why);

    if (result.wasOk())
        result = checkZTQSettings (source, why);

    return result;
}

juce::Result Session::checkRootValues (const juce::ValueTree& source, juce::String& why)
{
    const auto& ids = getIdentifierTable();
    const auto size = velto::session::readWholeNumber (source[ids.ASIOBufferSize]);

    switch (checkBufferSize (size.value_or (0)))
    {
        case BufferSizeCheck::notListed:
            return refuse ("ASIO buffer size out of range", why, invalidValue (ids.ASIOBufferSize, source[ids.ASIOBufferSize]));

        case BufferSizeCheck::listed:
            if (!isFlag (source, ids.ASIOSafeMode))
                return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (ids.ASIOSafeMode, source[ids.ASIOSafeMode]));
            break;

        case BufferSizeCheck::noList: // the size is not applied
        default:
            break;
    }

    if (!isFlag (source, ids.WASAPIEnabled))
        return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (ids.WASAPIEnabled, source[ids.WASAPIEnabled]));

    const auto clock = velto::session::readWholeNumber (source[ids.ClockSource]);

    if (!clock || !isClockSourceOffered (*clock))
        return refuse ("Invalid file format - unsupported clock source", why, invalidValue (ids.ClockSource, source[ids.ClockSource]));

    return juce::Result::ok();
}

bool Session::isClockSourceOffered (int clock) const
{
    // The unit refuses a source it does not offer (a module's clock without that module),
    // and offers some beyond 1 to 4 (a ZTQ unit's word clock, 5). Without a unit nothing
    // is sent: any of the four.
    const auto unit = getSelectedUnit();

    if (unit == nullptr)
        return clock >= 1 && clock <= 4;

    for (const auto& offered : unit->getClockSources())
        if (offered.id == clock)
            return true;

    return false;
}

juce::Result Session::checkInputs (const juce::ValueTree& source, juce::String& why) const
{
    const auto& ids = getIdentifierTable();
    const auto ownInputs = tree.getChildWithName (ids.Inputs);
    const auto fileInputs = source.getChildWithName (ids.Inputs);

    // Only what a load applies: inputs the unit has, values the tree has for them too.
    for (int i = 0; i < juce::jmin (ownInputs.getNumChildren(), fileInputs.getNumChildren()); ++i)
    {
        const auto own = ownInputs.getChild (i);
        const auto fromFile = fileInputs.getChild (i);
        const auto where = "input " + juce::String (i + 1);
        const auto applied = [&] (const juce::Identifier& key)
        { return own.hasProperty (key) && fromFile.hasProperty (key); };

        if (applied (ids.MicGain))
        {
            const auto code = velto::session::readGainCode (fromFile[ids.MicGain]);

            if (!code || !isGainCodeTaken (i, *code))
                return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (ids.MicGain, fromFile[ids.MicGain], where));
        }

        for (const auto& key : {ids.ConstantCurrent, ids.DCCoupling})
            if (applied (key) && !isFlag (fromFile, key))
                return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (key, fromFile[key], where));
    }

    return juce::Result::ok();
}

bool Session::isGainCodeTaken (int unitChannel, int code) const
{
    const auto unit = getSelectedUnit();

    // Without a unit only the tree changes: any gain code will do.
    if (unit == nullptr)
        return true;

    const auto address = findInputChannel (unitChannel);
    QVMModule* module = nullptr;

    for (auto* candidate : unit->getModules())
        if (candidate->getSlotIndex() == address.moduleSlot)
            module = candidate;

    if (module == nullptr || module->isValidInputGain (address.moduleChannel, code))
        return true;

    // Some inputs have a gain control but take no gain code at all (a combination
    // module's): a file saved from the unit holds the code such an input has.
    for (int any = 0; any < 256; ++any)
        if (module->isValidInputGain (address.moduleChannel, any))
            return false;

    return velto::session::readGainCode (getInputTree (address)[getIdentifierTable().MicGain]) == code;
}

juce::Result Session::checkModules (const juce::ValueTree& source, juce::String& why) const
{
    // By position; slots beyond the unit's and slots without settings take nothing.
    const auto modules = source.getChildWithName (getIdentifierTable().Modules);

    for (int slot = 0; slot < juce::jmin (modules.getNumChildren(), moduleConfigurations.size()); ++slot)
        if (const auto configuration = moduleConfigurations[slot])
            if (auto checked = configuration->checkTree (modules.getChild (slot)); checked.failed())
                return refuse (ModuleSessionConfiguration::invalidFileFormat, why, checked.getErrorMessage());

    return juce::Result::ok();
}

juce::Result Session::checkZTQSettings (const juce::ValueTree& source, juce::String& why) const
{
    const auto& ids = getIdentifierTable();
    const auto fromFile = source.getChildWithName (ids.VeltoZTQ);

    // The session's own settings are not applied to themselves.
    if (source == tree || !isZTQUnit() || !tree.getChildWithName (ids.VeltoZTQ).isValid() || !fromFile.isValid())
        return juce::Result::ok();

    if (fromFile.hasProperty (ids.DigitalIOMode))
    {
        const auto mode = velto::session::readWholeNumber (fromFile[ids.DigitalIOMode]);

        if (!mode || *mode > 1)
            return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (ids.DigitalIOMode, fromFile[ids.DigitalIOMode]));
    }

    for (const auto& key : {ids.WordClockTerminated, ids.ImpedanceMode})
        if (!isFlag (fromFile, key))
            return refuse (ModuleSessionConfiguration::invalidFileFormat, why, invalidValue (key, fromFile[key]));

    return juce::Result::ok();
}
