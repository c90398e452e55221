#pragma once

#include "AuxComponent.h"

#include "core/Heartbeat.h"
#include "core/ZTQAnalogSessionConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The page of the ZTQ unit's analog module ("AUX"): the AUX panel of the
    combination page with four lines, bit 0 in the leftmost column.

    The outputs are bound to AUX_OUTPUT of the ZTQAnalogModule subtree and written to
    the unit at once through the configuration ("ZTQ AUX out"; a failure goes to the
    Session's message value and the switches keep the user's setting). The inputs are
    read from the unit every 100 ms on the heartbeat ("ZTQ AUX in").

    The unit panel owns the page. Message thread only; the page reaches the unit only
    through its configuration.
*/
class ZTQAnalogModuleComponent : public juce::Component,
                                 private juce::ValueTree::Listener,
                                 public ScopedHeartbeatListener
{
public:
    /** The AUX panel, with four lines here. */
    using AuxComponent = ::AuxComponent;
    using AuxBitToggle = ::AuxBitToggle;
    using AuxBitLabel = ::AuxBitLabel;

    /** The page of the configuration's module; it uses the Controller's heartbeat, which
        must outlive it.
    */
    ZTQAnalogModuleComponent (ZTQAnalogSessionConfiguration::Ptr configuration, Controller& controller);

    ~ZTQAnalogModuleComponent() override;

    /** Reads the AUX inputs from the unit (a failed read keeps the last reading) and shows them. */
    void refreshReadouts();

    /** On every beat: reads the inputs when 100 ms have passed since the last accepted beat
        (then returns true).
    */
    bool heartbeat (juce::RelativeTime elapsed) override;

    AuxComponent& getAuxPanel() noexcept { return auxPanel; }

    //==============================================================================
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    ZTQAnalogSessionConfiguration::Ptr configuration;
    juce::ValueTree configTree;
    const int pollIntervalMs = 100;
    AuxComponent auxPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZTQAnalogModuleComponent)
};
