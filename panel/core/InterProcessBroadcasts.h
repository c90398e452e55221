#pragma once

#include "platform/BroadcastBus.h"

#include <juce_events/juce_events.h>

//==============================================================================
/**
    The program's end of the broadcast bus (platform/BroadcastBus.h), which stands in
    for the framework's inter-process broadcast (a stub on Linux): a receiver opened
    at construction and read on the message thread whenever a text waits, through the
    framework's event loop, with no thread of its own.

    Each text goes to every registered juce::ActionListener, in the order they were
    added. Texts from other users never arrive: the bus drops them. The folder is the
    user's runtime folder ($XDG_RUNTIME_DIR/velto), so each test that sets its own
    runtime folder has a bus of its own.

    Message thread only.
*/
class InterProcessBroadcasts
{
public:
    /** Opens a receiver in the folder (empty: the user's runtime folder) and starts
        reading it from the message loop. Check isOpen().
    */
    explicit InterProcessBroadcasts (const juce::String& folder = {});

    /** Stops reading and closes the receiver; texts still waiting are lost. */
    ~InterProcessBroadcasts();

    /** True when the receiver could be opened. */
    bool isOpen() const noexcept { return receiver.isOpen(); }

    /** Why the receiver could not be opened; empty when it is open. */
    juce::String getError() const { return receiver.getError(); }

    //==============================================================================
    /** Adds a listener; its actionListenerCallback() gets every text, on the message thread. */
    void addListener (juce::ActionListener* listener);

    /** Removes a listener; also allowed while texts are being handed out. */
    void removeListener (juce::ActionListener* listener);

    /** Takes every text waiting now and hands each to the listeners. The event loop calls
        this when the receiver becomes readable; tests may call it directly.
    */
    void deliverWaitingTexts();

    //==============================================================================
    /** Sends a text to every listening process of the user (folder empty: the user's
        runtime folder). Returns the number of processes reached, or -1 when the folder
        is refused.
    */
    static int send (const juce::String& text, const juce::String& folder = {});

private:
    velto::BroadcastReceiver receiver;
    juce::ListenerList<juce::ActionListener> listeners;
    bool isWatched = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterProcessBroadcasts)
};
