#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Draws the TDM frame a TDM module subtree describes: the bit clock (SCLK), the
    frame sync (FSYNC), and the output and input data lines with their channel slots,
    with a stripe over bit 0 of every frame.

    It reads the subtree on every paint, so a repaint after an edit shows the edit.
    The TDM page puts it in a viewport, sizes it (TimingLayout::getDiagramWidth x
    TimingLayout::diagramHeight) and draws the row names beside it. The geometry
    lives in TimingLayout; this class only draws what that lays out.

    Message thread only.
*/
class TimingDiagram : public juce::Component
{
public:
    /** The diagram's colours. The defaults are those of the skin's TDM section;
        the TDM page passes that section's FirstBitColor, InputColor, OutputColor
        and OutlineColor here once it builds the diagram from the skin.
    */
    struct Colours
    {
        juce::Colour firstBit{0x804682b4};
        juce::Colour input{0xfffffd93};
        juce::Colour output{0xffb58eec};
        juce::Colour outline{0xffeeeeee};
    };

    /** Draws the TDM module subtree tdmTree (a TDM node with ControlRegister and
        FsyncFormatRegister children), keeping a handle on it, in the default colours.
    */
    explicit TimingDiagram (const juce::ValueTree& tdmTree);

    /** Draws tdmTree in the given colours. */
    TimingDiagram (const juce::ValueTree& tdmTree, const Colours& coloursToUse);

    /** Replaces the colours and repaints. */
    void setColours (const Colours& newColours);

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree tree;
    Colours colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimingDiagram)
};
