/*
 * Draws a channel group's header, made of its background, a highlight while the mouse is over it
 * and the group's title, and places its chevron; the channels tab places the strips.
 */
#include "ChannelGroupComponent.h"

#include "Skin.h"
#include "core/IdentifierTable.h"

ChannelGroupComponent::ChannelGroupComponent (const juce::ValueTree& groupState)
    : state (groupState)
{
    // Referring the toggle state to the tree's Expanded value makes each click write the setting
    // and each change of the setting move the chevron.
    expandButton.getToggleStateValue().referTo (state.getPropertyAsValue (getIdentifierTable().Expanded, nullptr));
    addAndMakeVisible (expandButton);
    mouseWatcher.watch (*this);

    // A group paints every pixel of itself, so a repaint inside it never has to look
    // at what lies behind it.
    setOpaque (getSkinColour (getSkin(), getIdentifierTable().ChannelsTab, getIdentifierTable().GroupBackgroundColor).isOpaque());
}

ChannelGroupComponent::~ChannelGroupComponent()
{
    channels.clear(); // the last strip first
}

void ChannelGroupComponent::addChannel (std::unique_ptr<ChannelComponent> channel)
{
    addAndMakeVisible (*channel);
    channels.add (channel.release());
}

void ChannelGroupComponent::paint (juce::Graphics& g)
{
    const auto& id = getIdentifierTable();
    const auto& skin = getSkin();

    g.fillAll (getSkinColour (skin, id.ChannelsTab, id.GroupBackgroundColor));

    // An empty group paints only its background, because the header's height and the title's
    // colour both come from the first strip.
    auto* first = channels.getFirst();
    if (first == nullptr)
        return;

    if (mouseWatcher.isMouseOver())
        g.fillAll (getSkinColour (skin, id.Channel, id.HighlightColor));

    const auto headerHeight = first->getY();
    const auto x = expandButton.getRight() + 5;
    g.setColour (first->getLabelColour());
    // The title's font height is 55 % of the header's height, which is the first strip's y: a
    // strip at y 24 gives 13.2.
    g.setFont (juce::Font (0.55f * (float) headerHeight, juce::Font::bold));
    g.drawText (getName(), x, 0, getWidth() - expandButton.getWidth() - expandButton.getX() - 5, headerHeight, juce::Justification::centredLeft, true);
}

void ChannelGroupComponent::resized()
{
    const auto size = (int) getSkin().getChildWithName (getIdentifierTable().ChannelsTab)[getIdentifierTable().GroupHeaderHeight];
    // The chevron is a square of GroupHeaderHeight pixels, 5 pixels from the left edge; the title
    // starts 5 pixels right of it.
    expandButton.setBounds (5, 0, size, size);
}
