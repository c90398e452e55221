#pragma once

#include "AuxComponent.h"

#include "core/ComboSessionConfiguration.h"
#include "core/Heartbeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The page of a combination I/O module ("QVM-C"): the DC power panel (5 V and
    variable supplies, target and measured voltage, measured current, current range,
    over-current threshold and indicator), the AUX panel (eight inputs and outputs),
    the PTH panel (pressure, temperature, humidity) and a footer with the module's
    firmware version and serial number.

    Every control is bound to a key of the module's ComboModule subtree: a user
    action sets the key and writes the module register at once through the
    configuration, whose result text goes to the Session's message value. The
    readouts come from the configuration's register cache, which the page has renewed
    every 100 ms on the heartbeat (a change of current range lets the next beat pass
    unless 500 ms have gone by). The page is disabled, and drawn at half alpha, while
    a module's register read is under way (Updating in the task queue's state tree).

    The unit panel owns the page. Message thread only; the page reaches the unit only
    through its configuration.
*/
class ComboModuleComponent : public juce::Component,
                             private juce::ValueTree::Listener,
                             public ScopedHeartbeatListener
{
public:
    /** The AUX panel, with eight lines here. */
    using AuxComponent = ::AuxComponent;
    using AuxBitToggle = ::AuxBitToggle;
    using AuxBitLabel = ::AuxBitLabel;

    //==============================================================================
    /** The DC supplies, their measurements and the over-current protection. The page
        sets the controls from the subtree; the controls set the subtree.
    */
    class DCPowerComponent : public juce::Component
    {
    public:
        explicit DCPowerComponent (ComboSessionConfiguration::Ptr configuration);
        ~DCPowerComponent() override;

        /** Fits the threshold slider to the current range: 0 to 4080 steps in the range's
            units, with the subtree's threshold.
        */
        void updateThresholdSlider();

        /** @internal */
        void lookAndFeelChanged() override;
        /** @internal */
        void paint (juce::Graphics& g) override;
        /** @internal */
        void resized() override;

        // The controls, in the order they are made; the page and tests reach them directly.
        juce::ToggleButton dc5VToggle{"Enabled"};
        juce::ToggleButton variableDCToggle{"Enabled"};
        juce::Slider targetVoltageSlider;
        juce::Label measuredVoltageLabel;
        juce::Label measuredCurrentLabel;
        juce::ComboBox currentRangeBox;
        juce::Slider thresholdSlider;
        juce::TextButton overButton{"OVER", "Overcurrent Detected"};

    private:
        ComboSessionConfiguration::Ptr configuration;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DCPowerComponent)
    };

    //==============================================================================
    /** The readings of the module's pressure, temperature and humidity sensor. */
    class PTHComponent : public juce::Component
    {
    public:
        PTHComponent();
        ~PTHComponent() override;

        /** @internal */
        void lookAndFeelChanged() override;
        /** @internal */
        void paint (juce::Graphics& g) override;
        /** @internal */
        void resized() override;

        juce::Label pressureLabel;
        juce::Label temperatureLabel;
        juce::Label humidityLabel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PTHComponent)
    };

    //==============================================================================
    /** The page of the configuration's module; it uses the Controller's heartbeat and
        task queue, which must outlive it.
    */
    ComboModuleComponent (ComboSessionConfiguration::Ptr configuration, Controller& controller);

    ~ComboModuleComponent() override;

    /** Fills every readout from the configuration's register cache. */
    void refreshReadouts();

    /** On every beat: renews the register cache, and the readouts while the page and
        its parents are visible, when at least the poll interval has passed since the
        last accepted beat (then returns true), and sets the interval back to 100 ms
        either way.
    */
    bool heartbeat (juce::RelativeTime elapsed) override;

    /** The milliseconds the next poll waits for: 100, or 500 right after a range change. */
    int getPollIntervalMs() const noexcept { return pollIntervalMs; }

    DCPowerComponent& getDCPowerPanel() noexcept { return dcPowerPanel; }
    AuxComponent& getAuxPanel() noexcept { return auxPanel; }
    PTHComponent& getPTHPanel() noexcept { return pthPanel; }

    //==============================================================================
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void visibilityChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;

private:
    bool isVisibleWithItsParents() const;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void updateEnablement();

    ComboSessionConfiguration::Ptr configuration;
    juce::ValueTree configTree;
    juce::ValueTree taskQueueTree;
    int pollIntervalMs = 100;
    DCPowerComponent dcPowerPanel;
    AuxComponent auxPanel;
    PTHComponent pthPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboModuleComponent)
};
