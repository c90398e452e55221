#pragma once

#include "ChannelComponent.h"
#include "GainCombo.h"

//==============================================================================
/**
    The strip of one input channel: the base strip plus, on analog inputs, a gain
    combo, a "TEDS" button that reads the microphone's TEDS memory and opens the TEDS
    viewer, a "CC" button for constant-current (IEPE) power and, on the ZTQ unit's
    analog inputs, a "DC" button for DC coupling.

    Only input kinds 0 (QVM analog), 8 and 9 (ZTQ analog) get controls. Every control
    writes through the Session, and the strip follows the channel's Input tree, so a
    change made elsewhere (a session file, another program) shows in the controls. The
    gain scales the meter: its range step and its full-scale factor (1 / gain).

    On a ZTQ unit with impedance measurement on, the third and fourth analog inputs
    are the monitors "VMON" and "IMON" and carry only the gain combo. The strip reads
    the impedance mode once; the channels tab builds new strips when it changes.

    Message thread only.
*/
class InputChannelComponent : public ChannelComponent
{
public:
    /** The base strip's arguments; sessionState is the channel's Input tree. The
        controller must outlive the strip.
    */
    InputChannelComponent (const ChannelAddress& address,
                           int channelType,
                           const juce::ValueTree& sessionState,
                           const juce::ValueTree& uiState,
                           UnitLevel fullScale,
                           UnitLevel rangeTop,
                           const juce::String& name,
                           Controller* controller);

    ~InputChannelComponent() override;

    //==============================================================================
    /** True exactly when the strip has the gain combo (kinds 0, 8 and 9). */
    bool needsDoubleHeight() const override;

    /** As the base, and the controls show only while expanded. */
    void setExpanded (bool shouldBeExpanded) override;

    /** Reads the TEDS memory of the channel and opens the viewer beside the "TEDS"
        button in a call-out box on the desktop, which owns it. A failed read queues
        its error text as a warning box and opens nothing. The read blocks the message
        thread for as long as the driver takes (at most its 1000 ms time-out).
    */
    void showTEDS();

    /** The meter's range step (0.1 from a gain of 64, 0.25 from 20, else 1.0) and
        full-scale factor (1 / gain) for a linear gain, then its range.
    */
    void updateMeterScale (float gain);

    //==============================================================================
    GainCombo& getGainCombo() noexcept { return gainCombo; }
    juce::TextButton& getTEDSButton() noexcept { return tedsButton; }
    juce::TextButton& getCCButton() noexcept { return ccButton; }
    juce::TextButton& getDCButton() noexcept { return dcButton; }

    /** The viewer opened last by showTEDS(), while its box is open; for tests. */
    juce::Component* getOpenViewer() const noexcept { return openViewer.getComponent(); }

    //==============================================================================
    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void resized() override;
    /** @internal */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    bool hasControls() const noexcept;
    void addControls();
    void gainChanged();
    bool readImpedanceMode() const;
    juce::ValueTree getInputTree() const;

    juce::TextButton tedsButton{"TEDS"};
    GainCombo gainCombo;
    juce::TextButton ccButton{"CC"};
    juce::TextButton dcButton{"DC"};
    bool impedanceMode = false;
    juce::Component::SafePointer<juce::Component> openViewer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputChannelComponent)
};
