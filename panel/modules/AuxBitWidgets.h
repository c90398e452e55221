#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    One AUX line drawn as a vertical slide switch: the knob up and "1" above it when
    on, down and "0" when off. A disabled switch (an input, which only shows a
    reading) draws grey, so only its knob and number tell its state.

    Message thread only.
*/
class AuxBitToggle : public juce::ToggleButton
{
public:
    /** A switch for the given bit number (0 for the first line). */
    explicit AuxBitToggle (int bitNumber);

    /** The bit it stands for. */
    int getBit() const noexcept { return bit; }

    /** The colour of the track when on, or of either state when disabled (grey). */
    juce::Colour getSwitchColour() const;

    /** @internal */
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    const int bit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBitToggle)
};

//==============================================================================
/**
    The number of an AUX line (bit number + 1) in a grey disc above its switches.

    Message thread only.
*/
class AuxBitLabel : public juce::Component
{
public:
    /** Shows the given number. */
    explicit AuxBitLabel (int numberToShow);

    /** The number shown. */
    int getNumber() const noexcept { return number; }

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    const int number;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBitLabel)
};
