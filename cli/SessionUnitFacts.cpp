#include "SessionUnitFacts.h"

#include "MicVerb.h"
#include "Verb.h"

#include <array>

namespace velto::cli
{

namespace
{
    using Description = velto::session::UnitDescription;

    constexpr int numSlots = 2;

    /** The inputs a module brings, by VeltoAPI's module type (as the device layer builds them). */
    int inputsOfModuleType (int moduleType)
    {
        switch (moduleType)
        {
            case QVM_MODULE_QVM_M:
            case QVM_MODULE_QVM_T:
                return 10;
            case QVM_MODULE_QVM_A:
            case QVM_MODULE_QVM_S:
            case QVM_MODULE_QVM_L:
            case QVM_MODULE_QVM_C:
            case QVM_MODULE_QVM_H:
                return 4;
            case QVM_MODULE_ZTQ_ANALOG:
                return 8;
            case QVM_MODULE_QVM_B:
            case QVM_MODULE_ZTQ_DIGITAL:
                return 2;
            case QVM_MODULE_NONE:
            default:
                return 0;
        }
    }

    /** The gain codes the mic command has a value for on a QVM or a ZTQ unit. */
    std::vector<int> gainCodesOfUnitKind (bool ztq)
    {
        std::vector<int> codes;

        for (int code = 0; code < 256; ++code)
            if ((ztq ? MicVerb::ztqGainCodeToDecibels (code) : MicVerb::qvmGainCodeToDecibels (code)) >= 0)
                codes.push_back (code);

        return codes;
    }

    /** The gain codes an input of a module type takes: none on the combination and
        speaker modules, whose inputs keep a fixed gain.
    */
    std::vector<int> gainCodesOf (int moduleType, bool ztqUnit)
    {
        switch (moduleType)
        {
            case QVM_MODULE_QVM_C:
            case QVM_MODULE_QVM_S:
                return {};
            case QVM_MODULE_ZTQ_ANALOG:
                return gainCodesOfUnitKind (true);
            case QVM_MODULE_QVM_A:
            case QVM_MODULE_QVM_L:
            case QVM_MODULE_QVM_H:
                return gainCodesOfUnitKind (false);
            default:
                return gainCodesOfUnitKind (ztqUnit);
        }
    }

    Description::ModuleKind kindOfSlot (Library& api, int slot)
    {
        if (api.QVM_hasTModule (slot) != 0)
            return Description::ModuleKind::tdm;

        if (api.QVM_hasComboModule (slot) != 0)
            return Description::ModuleKind::combination;

        switch (api.QVM_getModuleType (slot))
        {
            case QVM_MODULE_QVM_H:
                return Description::ModuleKind::headphone;
            case QVM_MODULE_ZTQ_ANALOG:
                return Description::ModuleKind::ztqAnalog;
            default:
                return Description::ModuleKind::none;
        }
    }

    /** The clock sources VeltoAPI can set on the unit: internal, USB on a QVM unit, and
        the TDM clock of a TDM module by its slot (3 for slot 1, 4 for slot 2).
    */
    std::vector<int> clockSourcesOf (Library& api, bool ztq)
    {
        std::vector<int> sources{1};

        if (!ztq)
            sources.push_back (2);

        for (int slot = 0; slot < numSlots; ++slot)
            if (api.QVM_getModuleType (slot) == QVM_MODULE_QVM_T)
                sources.push_back (3 + slot);

        return sources;
    }

    void describeInputs (Library& api, bool ztq, Description& unit)
    {
        const auto total = juce::jmax (0, api.QVM_getNumInputChannels());
        const std::array<int, numSlots> types{api.QVM_getModuleType (0), api.QVM_getModuleType (1)};
        const auto firstOfSecondSlot = inputsOfModuleType (types[0]);
        const auto placed = firstOfSecondSlot + inputsOfModuleType (types[1]) == total;

        for (int channel = 0; channel < total; ++channel)
        {
            const auto moduleType = placed ? types[channel < firstOfSecondSlot ? 0 : 1] : QVM_MODULE_NONE;
            Description::Input input;
            input.hasGainControl = api.QVM_hasInputGainControl (channel) != 0;
            input.hasConstantCurrentControl = api.QVM_hasConstantCurrentControl (channel) != 0;

            // Only a ZTQ analog module's inputs have DC coupling, and all of its inputs have controls.
            input.hasDCCoupling = input.hasGainControl && (placed ? moduleType == QVM_MODULE_ZTQ_ANALOG : ztq);

            if (input.hasGainControl)
                input.gainCodes = gainCodesOf (moduleType, ztq);

            unit.inputs.push_back (std::move (input));
        }
    }

    /** A reader of one integer parameter of the module in a slot. */
    std::function<juce::Result (int, int&)> moduleParameterReader (Library& api, int parameterId)
    {
        return [&api, parameterId] (int slot, int& value)
        {
            const auto code = api.QVM_getModuleIntParameter (slot, parameterId, &value);
            return code == 0 ? juce::Result::ok() : Verb::failureFor (code);
        };
    }
} // namespace

SessionReader::UnitFacts readSessionUnitFacts (Library& api)
{
    SessionReader::UnitFacts facts;
    auto& unit = facts.unit;
    const auto ztq = api.QVM_isZTQConnected() != 0;

    unit.clockSources = clockSourcesOf (api, ztq);
    describeInputs (api, ztq, unit);

    for (int slot = 0; slot < numSlots; ++slot)
        unit.modules.push_back (kindOfSlot (api, slot));

    // Not applied here, but checked as the control panel checks them, so that both
    // programs take or refuse a file alike. VeltoAPI lists no buffer sizes: the file's
    // size is then left alone by both.
    unit.hasZTQSettings = ztq;

    unit.readFixedGainCode = [&api] (int channel, int& code)
    {
        const auto result = api.QVM_getInputGain (channel, &code);
        return result == 0 ? juce::Result::ok() : Verb::failureFor (result);
    };

    unit.readCurrentRange = moduleParameterReader (api, QVMParameter::DC_CURRENT_RANGE);
    unit.readBitsPerFrame = moduleParameterReader (api, QVMParameter::BitsPerFrame);

    // Files store the unit's gain code; the mic command takes factors on QVM units
    // (which equal the codes) and decibels on ZTQ units.
    if (ztq)
        facts.gainCodeToValue = [] (int code)
        { return MicVerb::ztqGainCodeToDecibels (code); };
    else
        facts.gainCodeToValue = [] (int code)
        { return MicVerb::qvmGainCodeToDecibels (code) >= 0 ? code : -1; };

    return facts;
}

} // namespace velto::cli
