#include "ChangeNotifier.h"

#include "platform/BroadcastBus.h"

#include <juce_core/juce_core.h>

namespace velto::api
{

ChangeNotifier::~ChangeNotifier()
{
    if (!changed)
        return;

    if (delayMs > 0)
        juce::Thread::sleep (delayMs);

    // Nobody listening is no failure: a control panel that is not running has nothing to re-read.
    velto::BroadcastBus::send (broadcastText);
}

} // namespace velto::api
