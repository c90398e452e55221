#pragma once

#include "DFUBase.h"

//==============================================================================
/** The firmware-update strategy of the TDM module (QVM-T); in this build it updates
    nothing (see DFUBase).
*/
class TModuleDFU : public DFUBase
{
public:
    using DFUBase::DFUBase;
};
