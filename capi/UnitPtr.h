#pragma once

#include "device/QVMXUInterfaceWindows.h"

namespace velto::api
{

/** A counted reference to the library state's unit; null when no unit was found. */
using UnitPtr = juce::ReferenceCountedObjectPtr<QVMXUInterfaceWindows>;

} // namespace velto::api
