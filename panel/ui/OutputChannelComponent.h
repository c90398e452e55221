#pragma once

#include "ChannelComponent.h"

#include "device/QVMXUInterfaceWindows.h"

#include <memory>

//==============================================================================
/**
    The strip of one output channel: the base strip plus, on the ZTQ unit's analog
    outputs, the output-mode buttons and the amplifier alarm.

    The first two analog outputs (kind 17) get "LINE", "AMP" and "HP" (no "HP" on the
    first output while the unit measures impedance), which set the channel's analog
    output mode through the Session and scale the meter to the mode. The other analog
    outputs (kind 19) show a lit "AMP" that does nothing.

    While "AMP" is lit, the unit's amplifier status handed to updateLevelsAndStatus
    can raise an alarm: a StatusComponent over the strip reading "OVERCURRENT" or
    "HIGH TEMPERATURE" with a "Clear" button. An alarm stays (latched) until cleared.

    Message thread only.
*/
class OutputChannelComponent : public ChannelComponent
{
public:
    /** The meter scale of each analog output mode: 0 line, 1 amplifier, 2 headphone. */
    static float getModeScale (int mode) noexcept;

    /** The base strip's arguments, but a list of full-scale levels (the strip keeps them)
        and a range top that serves the base as both its full-scale level and its range
        top. sessionState is the channel's Output tree; the controller must outlive the
        strip.
    */
    OutputChannelComponent (const ChannelAddress& address,
                            int channelType,
                            const juce::ValueTree& sessionState,
                            const juce::ValueTree& uiState,
                            const juce::Array<UnitLevel>& fullScaleLevels,
                            UnitLevel rangeTop,
                            const juce::String& name,
                            Controller* controller);

    ~OutputChannelComponent() override;

    //==============================================================================
    /** True exactly when the strip has an "AMP" button (kinds 17 and 19). */
    bool needsDoubleHeight() const override;

    /** As the base, and the mode buttons show only while expanded. */
    void setExpanded (bool shouldBeExpanded) override;

    /** Takes one meter poll as setLevels does, then decides on the alarm from the unit's
        device status (null when it was not read, or its read failed: no alarm then).
        Only a strip with "AMP" lit and no alarm shown yet looks at the status: an
        over-current of its own channel shows "OVERCURRENT", else an over-temperature
        of its amplifier "HIGH TEMPERATURE".
    */
    virtual void updateLevelsAndStatus (juce::int32 peak, juce::uint64 meanSquare, bool hasMeanSquare, const QVMXUInterfaceWindows::DeviceStatus* deviceStatus);

    /** Sets the mode through the Session (tree and unit), lights its button and scales
        the meter to the mode now stored.
    */
    void setOutputMode (int mode);

    /** Lights the button of a mode and puts the others out, without notification. */
    void showOutputMode (int mode);

    /** Scales the meter to the analog output mode stored in the channel's Output tree. */
    void updateLevelScale();

    /** The action of "Clear": asks the unit to clear the amplifier's alarm and removes
        the display. A failing request keeps the display and queues its error text as a
        warning box; with no unit selected the display goes and nothing is sent.
    */
    void clearAmplifierAlarm();

    //==============================================================================
    juce::TextButton* getLineButton() const noexcept { return lineButton.get(); }
    juce::TextButton* getAmpButton() const noexcept { return ampButton.get(); }
    juce::TextButton* getHPButton() const noexcept { return hpButton.get(); }
    const juce::Array<UnitLevel>& getFullScaleLevels() const noexcept { return fullScaleLevels; }

    /** The alarm display over the strip: a message and a "Clear" button. */
    class StatusComponent : public juce::Component
    {
    public:
        StatusComponent (OutputChannelComponent& owner, const juce::String& message);

        const juce::String& getMessage() const noexcept { return message; }
        juce::TextButton& getClearButton() noexcept { return clearButton; }
        bool isLatched() const noexcept { return latched; }

        /** @internal */
        void paint (juce::Graphics&) override;
        /** @internal */
        void resized() override;

    private:
        juce::String message;
        juce::TextButton clearButton{"Clear"};
        OutputChannelComponent& owner;
        bool latched = true;
        const juce::Drawable* icon;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComponent)
    };

    /** The alarm on display, or null. */
    StatusComponent* getStatusComponent() const noexcept { return statusComponent.get(); }

    //==============================================================================
    /** @internal */
    void resized() override;
    /** @internal */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    std::unique_ptr<juce::TextButton> makeModeButton (const juce::String& text, int mode);
    void showStatus (const juce::String& message);
    void removeStatus();

    std::unique_ptr<juce::TextButton> lineButton, ampButton, hpButton;
    juce::Array<UnitLevel> fullScaleLevels;
    std::unique_ptr<StatusComponent> statusComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputChannelComponent)
};
