#pragma once

#include "panel/core/IdentifierTable.h"

/** The control panel's identifier table, under the short name every panel test uses
    (one definition, so test sources compiled together share it).
*/
inline const IdentifierTable& ids = getIdentifierTable();
