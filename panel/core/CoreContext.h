#pragma once

#include "device/QVMXUInterfaces.h"

class Settings;
class TaskQueue;

//==============================================================================
/**
    What the session model and the module configurations need of the program: the
    unit list (with the one lock that guards every unit), the settings store and the
    task queue with its state tree.

    The Controller owns all three and hands out one CoreContext that refers to them;
    tests build one over emulated units. A CoreContext must not outlive what it
    refers to.
*/
struct CoreContext
{
    QVMXUInterfaces& unitList;
    Settings& settings;
    TaskQueue& taskQueue;
};
