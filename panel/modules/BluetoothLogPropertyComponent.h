#pragma once

#include "ATChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A log of a Bluetooth module's AT traffic for a property panel: a read-only,
    multi-line text view that fills the whole component, with the lines sent to the
    module in orange and the lines received from it in cyan, each followed by a line
    break.

    The log takes over both callbacks of the channel while it exists (one log per
    channel) and clears them when it is deleted. Message thread only, as the channel's
    callbacks are.
*/
class BluetoothLogPropertyComponent : public juce::PropertyComponent
{
public:
    /** The colour of sent lines. */
    static constexpr juce::uint32 sentColour = 0xffffa500;
    /** The colour of received lines. */
    static constexpr juce::uint32 receivedColour = 0xff00ffff;

    /** A log of the channel's lines, under a property name, height pixels tall in a property panel. */
    BluetoothLogPropertyComponent (ATChannel::Ptr channel, const juce::String& propertyName = "Log", int height = 200);

    /** Clears the channel's callbacks, then deletes the text view, then releases the channel. */
    ~BluetoothLogPropertyComponent() override;

    /** The text view takes the whole area. */
    void resized() override;

    /** Nothing to do: the log only grows by the channel's lines. */
    void refresh() override {}

    /** Appends a line in a colour, followed by a line break, at the end of the log. */
    void appendLine (const juce::String& text, juce::Colour colour);

    /** The text view, for tests. */
    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    ATChannel::Ptr channel;
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BluetoothLogPropertyComponent)
};
