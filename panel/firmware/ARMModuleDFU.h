#pragma once

#include "DFUBase.h"

//==============================================================================
/** The firmware-update strategy of the modules with an ARM controller; in this build
    it updates nothing (see DFUBase).
*/
class ARMModuleDFU : public DFUBase
{
public:
    using DFUBase::DFUBase;
};
