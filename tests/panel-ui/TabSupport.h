#pragma once

#include "panel/ui/ChannelsTabComponent.h"

#include "driver/EmulatorControl.h"
#include "helpers/RequestLog.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace velto::test
{

/** The channels tab of the selected unit, sized and built as the unit panel does it. */
struct BuiltTab
{
    explicit BuiltTab (Controller& controller, int width = 1000, int height = 600) : tab (controller)
    {
        tab.setSize (width, height);
        tab.rebuild();
    }

    ChannelsTabContentComponent& content() { return tab.getContent(); }

    /** The strip of a unit channel, of the given strip class; throws when there is none. */
    template <typename Strip = ChannelComponent>
    Strip& strip (bool input, int unitChannel)
    {
        for (auto* group : input ? content().getInputGroups() : content().getOutputGroups())
            for (auto* s : group->getChannels())
                if (s->getAddress().unitChannel == unitChannel)
                    if (auto* found = dynamic_cast<Strip*> (s))
                        return *found;

        throw std::runtime_error ("no strip for unit channel " + std::to_string (unitChannel));
    }

    ChannelsTabComponent tab;
};

} // namespace velto::test
