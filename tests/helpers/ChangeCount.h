#pragma once

#include <juce_events/juce_events.h>

namespace velto::test
{

/** Counts the change messages of a broadcaster while it exists (a Session's refreshes,
    a unit list's rescans). Message thread.
*/
struct ChangeCount : juce::ChangeListener
{
    explicit ChangeCount (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~ChangeCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace velto::test
