/*
 * Shows a four-line AUX panel bound to the ZTQ analog configuration. The constructor reads the
 * inputs once. It then feeds every property already in the tree through valueTreePropertyChanged
 * so the outputs start in step, and only then registers as a listener. After that, tree edits
 * repaint the page and refresh the outputs, and heartbeat beats poll the inputs at the set
 * interval.
 */
#include "ZTQAnalogModuleComponent.h"

#include "core/Controller.h"
#include "core/IdentifierTable.h"

namespace
{
constexpr int ztqAuxBits = 4;
// Bit 0 in the leftmost column, labelled "1".
constexpr AuxComponent::Columns ztqAuxColumns{102, 35};
} // namespace

ZTQAnalogModuleComponent::ZTQAnalogModuleComponent (ZTQAnalogSessionConfiguration::Ptr configurationToUse, Controller& controller)
    : ScopedHeartbeatListener (controller.getHeartbeat()),
      configuration (std::move (configurationToUse)),
      configTree (configuration->getTree()),
      auxPanel (std::make_unique<ConfigurationAuxLines<ZTQAnalogSessionConfiguration>> (configuration), ztqAuxBits, ztqAuxColumns)
{
    addAndMakeVisible (auxPanel);
    refreshReadouts();

    // The replay runs before addListener, so the existing values are shown without waiting for a
    // change.
    for (int i = 0; i < configTree.getNumProperties(); ++i)
        valueTreePropertyChanged (configTree, configTree.getPropertyName (i));

    configTree.addListener (this);
}

ZTQAnalogModuleComponent::~ZTQAnalogModuleComponent() = default;

void ZTQAnalogModuleComponent::refreshReadouts()
{
    configuration->readAuxIn();
    auxPanel.showInputs();
}

bool ZTQAnalogModuleComponent::heartbeat (juce::RelativeTime elapsed)
{
    // Beats that hasElapsed does not accept return false and leave the readouts as they are.
    if (!hasElapsed (elapsed, pollIntervalMs))
        return false;

    refreshReadouts();
    return true;
}

void ZTQAnalogModuleComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    repaint();

    if (property == getIdentifierTable().AUX_OUTPUT)
        auxPanel.showOutputs();
}

void ZTQAnalogModuleComponent::enablementChanged()
{
    // A disabled page is drawn at half opacity.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void ZTQAnalogModuleComponent::resized()
{
    auxPanel.setBounds (10, 10, getWidth() / 2, 500);
}
