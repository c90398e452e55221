#include "DeviceVerb.h"

namespace velto::cli
{

DeviceVerb::DeviceVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), { "device", "qvm", "unit", "i2c" }, "Device-level configuration", commandArguments, {}, true)
{
}

void DeviceVerb::getHelpText() const
{
}

} // namespace velto::cli
