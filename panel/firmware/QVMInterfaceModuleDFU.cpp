#include "QVMInterfaceModuleDFU.h"

QVMInterfaceModuleDFU::QVMInterfaceModuleDFU (TaskQueue& queue, QVMXUInterfaces& unitList)
    : DFUBase (queue),
      units (unitList)
{
}

void QVMInterfaceModuleDFU::revertToFactory (Completion completion)
{
    juce::ignoreUnused (units);

    if (completion)
        completion (getNotAvailableText());
}
