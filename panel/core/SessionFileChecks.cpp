// The check of a session tree before it is applied: every value a load would apply,
// against what the selected unit takes, without a request. The check itself is the one
// VeltoCLI makes too; this side describes the unit to it.
#include "Session.h"

#include "IdentifierTable.h"

#include "session/SessionFileCheck.h"
#include "session/ValueReaders.h"

namespace
{
using Description = velto::session::UnitDescription;
using Check = velto::session::SessionFileCheck;

/** The module kind a slot's configuration keeps settings for, told by its subtree's type. */
Description::ModuleKind kindOf (const ModuleSessionConfiguration* configuration)
{
    if (configuration == nullptr)
        return Description::ModuleKind::none;

    const auto& ids = getIdentifierTable();
    const auto type = configuration->getTree().getType();

    if (type == ids.TDM)
        return Description::ModuleKind::tdm;

    if (type == ids.ComboModule)
        return Description::ModuleKind::combination;

    if (type == ids.HeadphoneModule)
        return Description::ModuleKind::headphone;

    if (type == ids.ZTQAnalogModule)
        return Description::ModuleKind::ztqAnalog;

    return Description::ModuleKind::none;
}

/** The first line of a refusal, as the user has always been told what kind it is. */
juce::String headlineFor (Check::Problem problem)
{
    switch (problem)
    {
        case Check::Problem::bufferSize:
            return "ASIO buffer size out of range";
        case Check::Problem::clockSource:
            return "Invalid file format - unsupported clock source";
        case Check::Problem::none:
        case Check::Problem::value:
        case Check::Problem::unitRead:
        default:
            return ModuleSessionConfiguration::invalidFileFormat;
    }
}
} // namespace

//==============================================================================
juce::Result Session::checkSource (const juce::ValueTree& source)
{
    const auto& clockSource = getIdentifierTable().ClockSource;
    auto problem = Check::Problem::none;
    auto checked = Check::check (source, describeUnit (source), &problem);

    // The panel always sets the clock: a file without one is no session of a unit.
    if (checked.wasOk() && !source.hasProperty (clockSource))
    {
        problem = Check::Problem::clockSource;
        checked = juce::Result::fail ("Invalid " + clockSource.toString() + ": ''");
    }

    if (checked.wasOk())
        return checked;

    const auto headline = headlineFor (problem);
    juce::Logger::writeToLog (headline + ": " + checked.getErrorMessage());
    return juce::Result::fail (headline + "\n" + checked.getErrorMessage());
}

velto::session::UnitDescription Session::describeUnit (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    Description unit;

    // The unit refuses a source it does not offer (a module's clock without that module),
    // and offers some beyond 1 to 4 (a ZTQ unit's word clock, 5). Without a unit nothing
    // is sent: any of the four.
    if (const auto selected = getSelectedUnit())
    {
        for (const auto& offered : selected->getClockSources())
            unit.clockSources.push_back (offered.id);
    }
    else
    {
        unit.clockSources = {1, 2, 3, 4};
    }

    // The session's own inputs hold a value for each control the input has.
    const auto ownInputs = tree.getChildWithName (ids.Inputs);

    for (int i = 0; i < ownInputs.getNumChildren(); ++i)
    {
        const auto own = ownInputs.getChild (i);
        Description::Input input;
        input.hasGainControl = own.hasProperty (ids.MicGain);
        input.hasConstantCurrentControl = own.hasProperty (ids.ConstantCurrent);
        input.hasDCCoupling = own.hasProperty (ids.DCCoupling);

        if (input.hasGainControl)
            input.gainCodes = getGainCodesTaken (i);

        unit.inputs.push_back (std::move (input));
    }

    unit.readFixedGainCode = [ownInputs] (int input, int& code)
    {
        code = velto::session::readGainCode (ownInputs.getChild (input)[getIdentifierTable().MicGain]).value_or (-1);
        return juce::Result::ok();
    };

    for (auto* configuration : moduleConfigurations)
        unit.modules.push_back (kindOf (configuration));

    // The session's own settings are not applied to themselves.
    unit.hasZTQSettings = source != tree && isZTQUnit() && tree.getChildWithName (ids.VeltoZTQ).isValid();

    // Without a list from the driver the buffer size is left as it is.
    if (checkBufferSize (0) != BufferSizeCheck::noList)
        unit.isBufferSizeListed = [this] (int size)
        { return checkBufferSize (size) == BufferSizeCheck::listed; };

    // A module subtree without a range or frame length gives the module the defaults
    // (range 0, 256 bits), as the description has them when it has no readers.
    return unit;
}

std::vector<int> Session::getGainCodesTaken (int unitChannel) const
{
    std::vector<int> codes;
    const auto unit = getSelectedUnit();
    const QVMModule* module = nullptr;
    const auto address = findInputChannel (unitChannel);

    if (unit != nullptr)
        for (auto* candidate : unit->getModules())
            if (candidate->getSlotIndex() == address.moduleSlot)
                module = candidate;

    // Without a unit (or its module) only the tree changes: any gain code will do.
    for (int code = 0; code < 256; ++code)
        if (module == nullptr || module->isValidInputGain (address.moduleChannel, code))
            codes.push_back (code);

    return codes;
}
