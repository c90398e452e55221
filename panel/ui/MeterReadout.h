#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The label a meter writes its readings into: a juce::Label that costs less per
    reading, as readouts change on every meter poll.

    - A Label keeps its text in a Value it listens to, so every new text would post a
      message that comes back only to find the text unchanged. The readout's text is
      only ever set through setText, so its Value keeps the text without telling
      anyone.
    - It paints what the look and feel's label drawing paints (background, text fitted
      into the area inside the border, outline), with the colours looked up once when
      they change and the text laid out once per new text.

    Use it on the message thread.
*/
class MeterReadout : public juce::Label
{
public:
    MeterReadout();

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void colourChanged() override;
    /** @internal */
    void lookAndFeelChanged() override;

private:
    void updateColours();

    juce::Colour background, text, outline;
    juce::GlyphArrangement layout;
    juce::String layoutText;
    juce::Font layoutFont;
    juce::Rectangle<int> layoutArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterReadout)
};
