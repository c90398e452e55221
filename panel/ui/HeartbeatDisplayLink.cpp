#include "HeartbeatDisplayLink.h"

HeartbeatDisplayLink::HeartbeatDisplayLink (juce::Component& componentToFollow, Heartbeat& heartbeatToDrive)
    : juce::ComponentMovementWatcher (&componentToFollow),
      heartbeat (heartbeatToDrive)
{
    follow (componentToFollow.getPeer());
}

HeartbeatDisplayLink::~HeartbeatDisplayLink()
{
    follow (nullptr);
}

void HeartbeatDisplayLink::componentPeerChanged()
{
    follow (getComponent() != nullptr ? getComponent()->getPeer() : nullptr);
}

void HeartbeatDisplayLink::follow (juce::ComponentPeer* newPeer)
{
    // A new window may take the address of one that went away, so the id tells them apart.
    const auto newPeerId = newPeer != nullptr ? newPeer->getUniqueID() : 0;
    if (newPeer == peer && newPeerId == peerId)
        return;

    if (peer != nullptr)
    {
        // A window that went away has taken its listeners with it.
        if (juce::ComponentPeer::isValidPeer (peer) && peer->getUniqueID() == peerId)
            peer->removeVBlankListener (this);

        heartbeat.removeDisplayDriver();
    }

    peer = newPeer;
    peerId = newPeerId;

    if (peer != nullptr)
    {
        peer->addVBlankListener (this);
        heartbeat.addDisplayDriver();
    }
}

void HeartbeatDisplayLink::onVBlank()
{
    heartbeat.displayRefreshed();
}
