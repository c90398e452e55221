#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    The input gain combo box of an input strip, with the conversions between its items
    and linear gains for the channel's kind:
    - kind 0 (QVM analog inputs): "0 dB", "+20 dB", "+40 dB", whose item ids are the
      linear gains 1, 10 and 100;
    - kinds 8 and 9 (ZTQ analog inputs): "0 dB" to "+40 dB" in 10 dB steps, whose item
      ids are the decibel gain plus 1 (linear gains 1, 3.1623, 10, 31.623, 100);
    - any other kind: no items, and the three conversions are empty.

    Message thread only.
*/
class GainCombo : public juce::ComboBox
{
public:
    /** Fills the items and sets the conversions for an input kind code. */
    explicit GainCombo (int inputKind);

    /** The linear gain of the selected item. */
    std::function<float()> getGain;

    /** Selects the item matching a linear gain, without a change notification. */
    std::function<void (float)> setGain;

    /** The selected gain in decibels. */
    std::function<float()> getGainDecibels;

    /** True when the kind has gain items (kinds 0, 8 and 9). */
    bool hasGains() const noexcept { return getNumItems() > 0; }

    /** An item's text: the decibel value as a whole number and " dB", "+" in front above 0 dB. */
    static juce::String makeItemText (float decibels);

private:
    void makeDecadeGains();
    void makeDecibelGains();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainCombo)
};
