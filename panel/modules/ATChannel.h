#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    The line traffic of a Bluetooth module's AT commands, as views see it: one
    callback for each line sent to the module and one for each line received from it.

    This is only the interface views hold (reference-counted, so a view and whatever
    carries the lines can share it): nothing here reaches a module. Whatever sends and
    receives the lines reports them through lineSent() and lineReceived(), on the
    message thread. The two numbers of a callback are the transport's own (say, the
    slot and a line number); the log view ignores them.
*/
class ATChannel : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ATChannel>;

    /** Called with the two numbers and the line, without its line end. */
    using LineCallback = std::function<void (int, int, const juce::String& line)>;

    ~ATChannel() override = default;

    /** Called on the message thread for every line sent; may be empty. */
    LineCallback onLineSent;

    /** Called on the message thread for every line received; may be empty. */
    LineCallback onLineReceived;

    /** Reports a sent line to onLineSent, when set. Message thread only. */
    void lineSent (int first, int second, const juce::String& line)
    {
        if (onLineSent)
            onLineSent (first, second, line);
    }

    /** Reports a received line to onLineReceived, when set. Message thread only. */
    void lineReceived (int first, int second, const juce::String& line)
    {
        if (onLineReceived)
            onLineReceived (first, second, line);
    }
};
