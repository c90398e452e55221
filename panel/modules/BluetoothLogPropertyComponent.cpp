/*
 * Shows a channel's AT traffic as a coloured, read-only text log. The constructor hooks the
 * channel's sent and received callbacks to appendLine(), and the destructor unhooks them.
 */
#include "BluetoothLogPropertyComponent.h"

BluetoothLogPropertyComponent::BluetoothLogPropertyComponent (ATChannel::Ptr channelToShow, const juce::String& propertyName, int height)
    : juce::PropertyComponent (propertyName, height),
      channel (std::move (channelToShow))
{
    editor.setMultiLine (true, false);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (true);
    // Orange and cyan need a dark ground to be read.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff202020));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff505050));
    addAndMakeVisible (editor);

    if (channel != nullptr)
    {
        // The lambdas capture this, which is why the destructor must clear them before the log is
        // gone.
        channel->onLineSent = [this] (int, int, const juce::String& line)
        { appendLine (line, juce::Colour (sentColour)); };
        channel->onLineReceived = [this] (int, int, const juce::String& line)
        { appendLine (line, juce::Colour (receivedColour)); };
    }
}

BluetoothLogPropertyComponent::~BluetoothLogPropertyComponent()
{
    if (channel != nullptr)
    {
        // The callbacks are cleared before the editor is destroyed, so a late line cannot reach a
        // deleted text view.
        channel->onLineSent = nullptr;
        channel->onLineReceived = nullptr;
    }
}

void BluetoothLogPropertyComponent::resized()
{
    editor.setBounds (getLocalBounds());
}

void BluetoothLogPropertyComponent::appendLine (const juce::String& text, juce::Colour colour)
{
    // The text colour is set just before the insert, so each inserted line keeps the colour it was
    // given.
    editor.setColour (juce::TextEditor::textColourId, colour);
    // The caret is moved to the end first, so a click inside the view cannot make a line land
    // mid-log.
    editor.moveCaretToEnd();
    editor.insertTextAtCaret (text + "\r\n");
}
