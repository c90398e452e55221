// Arbitrary bytes as a session file: parse, then check and plan the load for a QVM and a ZTQ unit.
// Every planned write must hold a value the unit's rules allow.
#include "SessionReader.h"

#include "session/ModuleSettingChecks.h"
#include "session/SessionText.h"

#include "capi/VeltoAPI.h"

#include <cstdlib>

using velto::cli::SessionReader;
using velto::session::ModuleSettingChecks;

namespace
{
// Only codes 1, 10 and 100 are valid QVM gains, and each maps to itself. Any other code gives -1,
// so 31 becomes -1.
int qvmGain (int code)
{
    return code == 1 || code == 10 || code == 100 ? code : -1;
}

// The five ZTQ codes map in order to values 0, 10, 20, 30 and 40. For example, code 31 gives 30.
// Any other code gives -1.
int ztqGain (int code)
{
    switch (code)
    {
        case 1:
            return 0;
        case 3:
            return 10;
        case 10:
            return 20;
        case 31:
            return 30;
        case 100:
            return 40;
        default:
            return -1;
    }
}

/** A unit whose slots hold the modules the file's first two subtrees configure, so that
    every module check is reached.
*/
SessionReader::UnitFacts makeFacts (const juce::ValueTree& session, bool ztq, int range, int bitsPerFrame)
{
    using Kind = SessionReader::ModuleKind;
    SessionReader::UnitFacts facts;
    auto& unit = facts.unit;
    // Selecting the gain map by unit kind lets the planner turn a code into a value. The same file
    // text is then judged by QVM rules in one pass and ZTQ rules in another.
    facts.gainCodeToValue = ztq ? ztqGain : qvmGain;
    // Sources 1 to 4 are the same range that checkPlanned accepts for clockSource steps.
    unit.clockSources = {1, 2, 3, 4};
    unit.hasZTQSettings = ztq;

    for (int channel = 0; channel < 16; ++channel)
    {
        velto::session::UnitDescription::Input input;
        input.hasGainControl = input.hasConstantCurrentControl = input.hasDCCoupling = true;

        // The last four take no gain code: they keep code 1.
        if (channel < 12)
            input.gainCodes = ztq ? std::vector<int>{1, 3, 10, 31, 100} : std::vector<int>{1, 10, 100};

        unit.inputs.push_back (input);
    }

    // A missing Modules child or slot child has a type that matches none of the names, so that
    // slot is given Kind::none.
    const auto modules = session.getChildWithName ("Modules");

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto type = modules.getChild (slot).getType().toString();
        unit.modules.push_back (type == "TDM" ? Kind::tdm : type == "ComboModule"   ? Kind::combination
                                                        : type == "HeadphoneModule" ? Kind::headphone
                                                        : type == "ZTQAnalogModule" ? Kind::ztqAnalog
                                                                                    : Kind::none);
    }

    // Every fixed-gain read reports code 1, which is the code kept by the four inputs without gain
    // codes.
    unit.readFixedGainCode = [] (int, int& code)
    { code = 1; return juce::Result::ok(); };
    unit.readCurrentRange = [range] (int, int& value)
    { value = range; return juce::Result::ok(); };
    // A frame size of 0 makes this read fail, so one of the three units follows the planner's
    // failure path.
    unit.readBitsPerFrame = [bitsPerFrame] (int, int& value)
    {
        value = bitsPerFrame;
        return bitsPerFrame == 0 ? juce::Result::fail ("Invalid API parameter") : juce::Result::ok();
    };
    return facts;
}

void require (bool condition)
{
    if (!condition)
        std::abort();
}

void checkPlanned (const std::vector<SessionReader::Step>& steps)
{
    using Kind = SessionReader::Step::Kind;

    for (const auto& step : steps)
    {
        switch (step.kind)
        {
            case Kind::clockSource:
                require (step.intValue >= 1 && step.intValue <= 4);
                break;
            case Kind::constantCurrent:
                require (step.intValue == 0 || step.intValue == 1);
                break;
            case Kind::inputGain:
                require (step.intValue >= 0 && step.intValue <= 100);
                break;
            case Kind::moduleDouble:
                // The upper bound is the threshold limit for current range 3, which is the range
                // the ZTQ unit reports.
                require (step.doubleValue >= 0.0 && step.doubleValue <= ModuleSettingChecks::getThresholdLimitAmperes (3));
                break;
            case Kind::moduleInt:
                if (step.parameterId == QVMParameter::TARGET_MILLIVOLTS)
                    require (step.intValue >= 600 && step.intValue <= 5000);
                if (step.parameterId == QVMParameter::BitsPerFrame)
                    require (step.intValue == 64 || step.intValue == 128 || step.intValue == 256);
                if (step.parameterId == QVMParameter::HeadphoneImpedanceSelect)
                    require (step.intValue == 1 || step.intValue == 2);
                break;
            default:
                break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto session = velto::session::parse (data, size);

    if (!session.isValid())
        return 0;

    // Three units are tried: a QVM with range 0 and 64 bits per frame, a ZTQ with range 3 and 256
    // bits, and a QVM whose bits-per-frame read fails.
    for (const auto& facts : {makeFacts (session, false, 0, 64), makeFacts (session, true, 3, 256), makeFacts (session, false, 0, 0)})
    {
        std::vector<SessionReader::Step> steps;

        // A successful plan must hold only allowed values. A failed plan must leave the step list
        // empty.
        if (SessionReader::plan (session, facts, steps).wasOk())
            checkPlanned (steps);
        else
            require (steps.empty());
    }

    return 0;
}
