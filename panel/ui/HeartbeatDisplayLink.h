#pragma once

#include "core/Heartbeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Lets the refreshes of the window a component shows in drive the heartbeat.

    While the component is on a window, the window's refreshes tick the heartbeat
    (Heartbeat::addDisplayDriver): the views' polls then run in a refresh, and the
    repaints they ask for are drawn in that same refresh, so the program wakes no more
    often than the window itself does. Off a window the heartbeat's own timer ticks.

    Use it on the message thread; the heartbeat must outlive it.
*/
class HeartbeatDisplayLink : private juce::ComponentMovementWatcher,
                             private juce::ComponentPeer::VBlankListener
{
public:
    /** Follows the component's window from now on. */
    HeartbeatDisplayLink (juce::Component& componentToFollow, Heartbeat& heartbeatToDrive);

    /** Gives the ticks back to the heartbeat's own timer. */
    ~HeartbeatDisplayLink() override;

    /** True while a window's refreshes reach the heartbeat. */
    bool isLinked() const noexcept { return peer != nullptr; }

private:
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void componentMovedOrResized (bool, bool) override {}
    void onVBlank() override;
    void follow (juce::ComponentPeer* newPeer);

    Heartbeat& heartbeat;
    juce::ComponentPeer* peer = nullptr;
    juce::uint32 peerId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeartbeatDisplayLink)
};
