#pragma once

#include "core/ModuleSessionConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Controller;

//==============================================================================
/*
    The module pages of the unit panel, one per module slot whose configuration has a
    page: "TDM" (TDMComponent), "QVM-C" (ComboModuleComponent) and "AUX"
    (ZTQAnalogModuleComponent). The kind is the page's tab name.

    The unit panel asks for the kind of each slot's configuration and, for a kind it
    knows, creates the page and adds it as a tab of that name:

        if (auto kind = getModulePageKind (configuration.get()); kind.isNotEmpty())
            tabs.addTab (kind, tabColour, createModulePage (kind, configuration, controller).release(), true);
*/

/** The page kind of a configuration: "TDM", "QVM-C", "AUX", or empty for a
    configuration (or none) without a page.
*/
juce::String getModulePageKind (const ModuleSessionConfiguration* configuration);

/** A new page of the given kind for the configuration, built with the Controller (which
    must outlive it); nullptr when the kind is unknown or the configuration is not of
    that kind. Message thread only.
*/
std::unique_ptr<juce::Component> createModulePage (const juce::String& kind,
                                                   ModuleSessionConfiguration::Ptr configuration,
                                                   Controller& controller);
