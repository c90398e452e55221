#pragma once

#include "ChannelDescriptors.h"
#include "ChannelGroupComponent.h"

#include "device/QVMXUInterfaceWindows.h"

#include <optional>

class ChannelsTabComponent;

//==============================================================================
/**
    The content of the channels tab: one group of strips for the inputs and one for
    the outputs of each module of the selected unit, laid out one above the other on
    narrow widths and as two columns (outputs left, inputs right) on wide ones.

    Which strips a module gets, with which names and level ranges, comes from the
    channel descriptors of its actual type. A strip's channel on the unit is its
    module's first channel plus its channel in the module, so a module without strips
    (the combination module) never shifts the strips after it onto its own channels,
    and a module gets no strip for a channel it lacks.

    The content listens to the session tree: a new digital I/O mode dims the "DIGITAL"
    groups at once; a new impedance mode rebuilds the strips through a posted call,
    which does nothing once the content is gone.

    Message thread only.
*/
class ChannelsTabContentComponent : public juce::Component,
                                    private juce::ValueTree::Listener
{
public:
    /** An empty content of 700 x 600 that listens to the Session's tree. Both arguments
        must outlive it.
    */
    ChannelsTabContentComponent (Controller& controller, ChannelsTabComponent& owner);
    ~ChannelsTabContentComponent() override;

    /** Deletes and recreates every group and strip for the selected unit; with no
        unit selected, the groups stay as they are.
    */
    void rebuild();

    /** One meter poll: reads the peak meters (and the mean squares, from firmware
        0x4820) and hands each strip the words of its unit channel. deviceStatus is the
        unit's amplifier status for the output strips, null when it was not read or its
        read failed. A failed meter read changes no strip.
    */
    void readMeters (const QVMXUInterfaceWindows::DeviceStatus* deviceStatus = nullptr);

    /** Lays the groups out for a width; returns the height they need. */
    int layoutGroups (int width);

    /** Lays one group out at the top of area, moving area's top below it; largest is the
        widest strip name so far.
    */
    void layoutGroup (ChannelGroupComponent& group, juce::Rectangle<int>& area, float& largest);

    /** On a ZTQ unit, enables the "DIGITAL" groups at full opacity in digital I/O mode 0
        and disables them at half opacity otherwise.
    */
    void updateDigitalGroups();

    const juce::OwnedArray<ChannelGroupComponent>& getInputGroups() const noexcept { return inputGroups; }
    const juce::OwnedArray<ChannelGroupComponent>& getOutputGroups() const noexcept { return outputGroups; }
    /** True when the unit's firmware reads mean-square meters (0x4820 on). */
    bool readsMeanSquares() const noexcept { return meanSquareMeters; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    std::unique_ptr<ChannelGroupComponent> makeGroup (const juce::ValueTree& state);
    void clearGroups();
    void addGroups (QVMXUInterfaceWindows& unit, const juce::Array<ModuleChannelDescriptors>& descriptors, bool inputs);
    std::unique_ptr<ChannelComponent> makeStrip (const QVMModule& module, const ChannelAddress& address, const LevelRanges& ranges, bool input);

    Controller& controller;
    ChannelsTabComponent& owner;
    juce::OwnedArray<ChannelGroupComponent> outputGroups, inputGroups;
    bool meanSquareMeters = false;
    juce::ValueTree sessionTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelsTabContentComponent)
};

//==============================================================================
/**
    The "Channels" tab of the unit panel: a viewport over the channel groups, which
    scrolls vertically when they are taller than the tab.

    The unit panel builds it, calls rebuild() once, and calls the content's
    readMeters() on every heartbeat. Message thread only.
*/
class ChannelsTabComponent : public juce::Viewport
{
public:
    /** Builds the viewport and its (still empty) content; the controller must outlive it. */
    explicit ChannelsTabComponent (Controller& controller);
    ~ChannelsTabComponent() override;

    /** Rebuilds the content, lays the tab out and repaints it. */
    void rebuild();

    /** The content with the groups. */
    ChannelsTabContentComponent& getContent() noexcept { return *content; }

    /** Lays the groups out for the tab's width (less the scroll bar) and sizes the content. */
    void resized() override;

private:
    std::unique_ptr<ChannelsTabContentComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelsTabComponent)
};

/** Reads a unit's "device status" into a zeroed record: none when the read fails, so
    a failed read never replays an older record's alarm flags.
*/
std::optional<QVMXUInterfaceWindows::DeviceStatus> readDeviceStatus (QVMXUInterfaceWindows& unit);
