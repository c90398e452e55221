/*
 * Connects a broadcast-bus receiver to the Linux event loop. The receiver's descriptor is
 * registered with a callback that drains waiting texts on the message thread and hands each text
 * to the listeners. The destructor undoes the registration only if it was made.
 */
#include "InterProcessBroadcasts.h"

InterProcessBroadcasts::InterProcessBroadcasts (const juce::String& folder)
    : receiver (folder.toStdString())
{
    if (receiver.isOpen())
    {
        juce::LinuxEventLoop::registerFdCallback (receiver.getDescriptor(), [this] (int)
                                                  { deliverWaitingTexts(); });
        isWatched = true;
    }
}

InterProcessBroadcasts::~InterProcessBroadcasts()
{
    if (isWatched)
        juce::LinuxEventLoop::unregisterFdCallback (receiver.getDescriptor());
}

void InterProcessBroadcasts::addListener (juce::ActionListener* listener)
{
    listeners.add (listener);
}

void InterProcessBroadcasts::removeListener (juce::ActionListener* listener)
{
    listeners.remove (listener);
}

void InterProcessBroadcasts::deliverWaitingTexts()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (std::string received; receiver.receive (received, 0);)
    {
        // The byte count is passed explicitly, so decoding does not depend on a terminating zero.
        const auto text = juce::String::fromUTF8 (received.data(), (int) received.size());
        listeners.call ([&text] (juce::ActionListener& listener)
                        { listener.actionListenerCallback (text); });
    }
}

int InterProcessBroadcasts::send (const juce::String& text, const juce::String& folder)
{
    return velto::BroadcastBus::send (text.toStdString(), folder.toStdString());
}
