#pragma once

#include "core/TDMSessionConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The page of a TDM module ("QVM-T"): clock direction, bits per frame and per word,
    SCLK polarity, bit shifts, half-bit delays, FSYNC position and width and the
    logic level of the TDM lines, with a timing diagram of the framing, the module's
    firmware version and the unit's clock rows.

    Every control is bound to a key of the ControlRegister or FsyncFormatRegister
    child of the module's TDM subtree, so an edit lands in the session at once; the
    page itself writes nothing to the module. "Update" runs the Commander's command
    "Update module settings" of the page's slot, which writes the registers, and pulses
    while the words the subtree gives differ from those last read from the module.
    Only the controls of the current clock direction show, as only their keys reach
    the control word.

    The unit panel owns the page. Message thread only; the page reaches the unit only
    through its configuration and the command.
*/
class TDMComponent : public juce::Component,
                     private juce::ValueTree::Listener,
                     private ModuleSessionConfiguration::Listener
{
public:
    //==============================================================================
    /**
        A command button that can pulse: while pulsing it alternates every 750 ms
        between the "on" colours (0xff6eecfc with black text) and its base colours (the
        skin's button base colour with white text). A disabled button shows the base
        colour at half alpha with half-transparent white text and never pulses.
    */
    class PulsingTextButton : public juce::TextButton,
                              public juce::Timer
    {
    public:
        /** The pulse period. */
        static constexpr int pulseMilliseconds = 750;

        explicit PulsingTextButton (const juce::String& buttonText);
        ~PulsingTextButton() override;

        /** Shows the on colours and starts the timer; nothing happens while disabled. */
        void startPulsing();

        /** Stops the timer and shows the base colours. */
        void stopPulsing();

        /** True while the timer runs. */
        bool isPulsing() const noexcept { return isTimerRunning(); }

        /** Sets the button and text colours for the phase (on or off) and the enabled state. */
        void setPulseColours (bool on);

        /** One pulse: flips between the two phases, unless the button is hidden or disabled. */
        void timerCallback() override;

    protected:
        /** @internal */
        void enablementChanged() override;
        /** The user pressed it (the command runs as well): the pulse stops. */
        void clicked() override;

    private:
        bool pulseOn = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulsingTextButton)
    };

    /** The FSYNC position slider: "Bit 5". */
    class PositionSlider : public juce::Slider
    {
    public:
        juce::String getTextFromValue (double value) override;
        double getValueFromText (const juce::String& text) override;
    };

    /** The FSYNC width slider: "1 bit", "3 bits". */
    class WidthSlider : public juce::Slider
    {
    public:
        juce::String getTextFromValue (double value) override;
    };

    //==============================================================================
    /** The page of the configuration's module. The Controller's Commander drives
        "Update"; the Controller must outlive the page.
    */
    TDMComponent (TDMSessionConfiguration::Ptr configuration, Controller& controller);

    ~TDMComponent() override;

    //==============================================================================
    /** Shows the controls of the subtree's clock direction, each shift box enabled only
        while its toggle is on.
    */
    void updateClockModeControls();

    /** Offers "24 bits/word" only for 256-bit frames, selects the subtree's word length and
        disables "Delay input" for 24-bit words.
    */
    void updateBitsPerWordChoices();

    /** Fits the FSYNC sliders to the frame: width 1 .. bits/2, position 0 .. bits - 1. */
    void updateFsyncRanges();

    /** Pulses "Update" while the subtree's words differ from those last read, else stops it. */
    void updatePulsing();

    //==============================================================================
    // The controls, for the unit panel's tests and this page's own.
    juce::ComboBox clockModeBox, bitsPerFrameBox, bitsPerWordBox;
    juce::ToggleButton invertSclkToggle{"Invert SCLK"}, advanceOutputToggle{"Advance output"};
    juce::ComboBox outputShiftBox;
    juce::ToggleButton delayInputToggle{"Delay input"};
    juce::ComboBox inputShiftBox;
    juce::ToggleButton delayFsyncToggle{"Delay FSYNC by 1/2 bit"}, delayFsyncAndInputToggle{"Delay FSYNC and INPUT by 1/2 bit"};
    juce::Label fsyncPositionLabel{{}, "FSYNC position"};
    PositionSlider fsyncPositionSlider;
    juce::Label fsyncWidthLabel{{}, "FSYNC width"};
    WidthSlider fsyncWidthSlider;
    PulsingTextButton updateButton{"Update"};
    juce::Label firmwareLabel;
    juce::PropertyPanel settingsPanel;

    /** The viewport that shows the timing diagram (and owns it). */
    juce::Viewport& getTimingViewport() noexcept { return timingViewport; }

    //==============================================================================
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void moduleRegistersChanged (ModuleSessionConfiguration& changed) override;

    void buildTimingDiagram();
    void buildFramingControls();
    void buildShiftAndDelayControls();
    void buildFsyncControls();
    void buildSettingsPanel (Controller& controller);
    juce::ValueTree getControlTree() const;
    juce::ValueTree getFsyncTree() const;

    TDMSessionConfiguration::Ptr configuration;
    juce::ValueTree tree;
    const juce::StringArray signalNames{"SCLK", "FSYNC", "OUT", "IN"};
    juce::Viewport timingViewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TDMComponent)
};
