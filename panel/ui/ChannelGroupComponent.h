#pragma once

#include "ChannelComponent.h"
#include "ExpandButton.h"
#include "MouseWatcher.h"

//==============================================================================
/**
    One group of the channels tab: the inputs or the outputs of one module, under a
    header with the group's name and a chevron that opens and closes the group.

    The chevron's state is the Expanded property of the group's tree in the settings
    (UserInterface / ChannelsTab / InputGroups or OutputGroups / Modules / child
    [module index]), so it survives rebuilds and restarts. The group owns its strips;
    the channels tab lays them out. Its component name is the group's title.

    Message thread only.
*/
class ChannelGroupComponent : public juce::Component
{
public:
    /** Makes an empty group whose chevron follows the Expanded property of state. */
    explicit ChannelGroupComponent (const juce::ValueTree& state);

    /** Deletes the strips, the last first. */
    ~ChannelGroupComponent() override;

    /** Adds a strip as a visible child; the group takes ownership. */
    void addChannel (std::unique_ptr<ChannelComponent> channel);

    /** The strips in layout order. */
    const juce::OwnedArray<ChannelComponent>& getChannels() const noexcept { return channels; }

    /** The chevron; its toggle state is the group's Expanded setting. */
    ExpandButton& getExpandButton() noexcept { return expandButton; }

    /** The group's tree in the settings. */
    const juce::ValueTree& getState() const noexcept { return state; }

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

private:
    ExpandButton expandButton;
    juce::OwnedArray<ChannelComponent> channels;
    juce::ValueTree state;
    MouseWatcher mouseWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelGroupComponent)
};
