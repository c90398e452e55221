#pragma once

#include "driver/EmulatorControl.h"

#include <vector>

namespace velto::test
{

/** The requests of one control in the emulator's log, SET or GET. */
inline std::vector<velto::emu::RequestRecord> requestsOf (velto::emu::Emulator& emulator, int entity, int selector, bool isSet)
{
    std::vector<velto::emu::RequestRecord> found;
    for (const auto& r : emulator.requestLog())
        if (r.isSet == isSet && r.entity == entity && r.selector == selector)
            found.push_back (r);
    return found;
}

} // namespace velto::test
