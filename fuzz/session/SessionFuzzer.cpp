// Arbitrary bytes as a session file: parse, then plan the load for a QVM and a ZTQ unit.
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
int qvmGain (int code)
{
    return code == 1 || code == 10 || code == 100 ? code : -1;
}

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

SessionReader::UnitFacts makeFacts (bool ztq, int range, int bitsPerFrame)
{
    SessionReader::UnitFacts facts;
    facts.gainCodeToValue = ztq ? ztqGain : qvmGain;
    facts.readCurrentRange = [range] (int, int& value)
    { value = range; return juce::Result::ok(); };
    facts.readBitsPerFrame = [bitsPerFrame] (int, int& value)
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
            case Kind::requireModule:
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

    for (const auto& facts : {makeFacts (false, 0, 64), makeFacts (true, 3, 256), makeFacts (false, -1, 0)})
    {
        std::vector<SessionReader::Step> steps;

        if (SessionReader::plan (session, facts, steps).wasOk())
            checkPlanned (steps);
        else
            require (steps.empty());
    }

    return 0;
}
