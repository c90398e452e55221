/*
 * Maps a module configuration to a page kind by testing its dynamic type, and maps a kind back to
 * a page. makePage checks that the configuration really has the type the kind needs before it
 * builds the page with that typed pointer and the Controller. The kind strings are the single link
 * between the two functions, so a new page needs an entry in both.
 */
#include "ModulePages.h"

#include "ComboModuleComponent.h"
#include "TDMComponent.h"
#include "ZTQAnalogModuleComponent.h"

namespace
{
const juce::String tdmKind{"TDM"};
const juce::String comboKind{"QVM-C"};
const juce::String ztqAnalogKind{"AUX"};

template <typename Page, typename Configuration>
std::unique_ptr<juce::Component> makePage (ModuleSessionConfiguration::Ptr configuration, Controller& controller)
{
    // A failed cast returns nullptr rather than building a page around a configuration of the
    // wrong type.
    if (auto* typed = dynamic_cast<Configuration*> (configuration.get()))
        return std::make_unique<Page> (typename Configuration::Ptr (typed), controller);

    return nullptr;
}
} // namespace

// The checks run in this order and the first match wins, so a type that passes more than one check
// gets the earlier kind. A null pointer fails every cast and yields the empty kind.
juce::String getModulePageKind (const ModuleSessionConfiguration* configuration)
{
    if (dynamic_cast<const TDMSessionConfiguration*> (configuration) != nullptr)
        return tdmKind;
    if (dynamic_cast<const ComboSessionConfiguration*> (configuration) != nullptr)
        return comboKind;
    if (dynamic_cast<const ZTQAnalogSessionConfiguration*> (configuration) != nullptr)
        return ztqAnalogKind;

    return {};
}

std::unique_ptr<juce::Component> createModulePage (const juce::String& kind,
                                                   ModuleSessionConfiguration::Ptr configuration,
                                                   Controller& controller)
{
    // Kinds are compared exactly, so an empty or unlisted kind falls through to nullptr.
    if (kind == tdmKind)
        return makePage<TDMComponent, TDMSessionConfiguration> (std::move (configuration), controller);
    if (kind == comboKind)
        return makePage<ComboModuleComponent, ComboSessionConfiguration> (std::move (configuration), controller);
    if (kind == ztqAnalogKind)
        return makePage<ZTQAnalogModuleComponent, ZTQAnalogSessionConfiguration> (std::move (configuration), controller);

    return nullptr;
}
