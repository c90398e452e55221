#pragma once

#include "Library.h"
#include "SessionReader.h"

namespace velto::cli
{

/** What a session load needs to know of the connected unit, read through VeltoAPI's
    exports: its clock sources, its inputs with their controls and the gain codes each
    takes, the module kind in each slot, and readers of the module values a file may
    leave open.

    VeltoAPI tells the module type of each slot but not which module an input belongs
    to, so the inputs are placed by the number each kind of module brings. When those
    numbers do not add up to the unit's inputs, every input with a gain control is taken
    to take the unit's gain codes, and the load finds a fixed one when it applies it.

    The description is read from VeltoAPI's state without a request; only its readers
    send one, and only when the check asks them.
*/
SessionReader::UnitFacts readSessionUnitFacts (Library& api);

} // namespace velto::cli
