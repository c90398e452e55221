#pragma once

#include "DFUBase.h"

class QVMXUInterfaces;

//==============================================================================
/**
    The firmware-update strategy of the unit itself: downloads an interface image
    through the driver, or reverts the unit to its factory image.

    In this build it updates nothing: both operations complete with
    DFUBase::getNotAvailableText().
*/
class QVMInterfaceModuleDFU : public DFUBase
{
public:
    /** The strategy for the units of the given list; both must outlive it. */
    QVMInterfaceModuleDFU (TaskQueue& queue, QVMXUInterfaces& unitList);

    /** Reverts the selected unit to its factory firmware; the completion gets the result text. */
    void revertToFactory (Completion completion);

private:
    QVMXUInterfaces& units;
};
