/*
 * Builds the channels tab from the selected unit and feeds it meter readings. rebuild reads the
 * unit's modules, gets their channel descriptors and makes one group per module and direction,
 * each holding a strip for every channel the module has. readMeters reads one poll of peak words,
 * and mean-square words when the firmware allows, and hands each strip the words of its unit
 * channel. layoutGroups stacks the groups in one column or in two side by side and gives every
 * strip the widest name width; ChannelsTabComponent is the viewport around the content and runs
 * that layout on each resize.
 */
#include "ChannelsTabComponent.h"

#include "InputChannelComponent.h"
#include "OutputChannelComponent.h"
#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"

#include <array>

namespace
{
// The unit's firmware version is compared with this value to decide whether mean-square meters are
// read.
constexpr juce::uint32 meanSquareFirmware = 0x4820;
// The strips of a closed group are 10 pixels high, with no gap between them.
constexpr int collapsedStripHeight = 10;

juce::ValueTree skinChild (const juce::Identifier& type)
{
    return getSkin().getChildWithName (type);
}

int channelsTabSize (const juce::Identifier& key)
{
    return (int) skinChild (getIdentifierTable().ChannelsTab)[key];
}

// The meter words of one poll, one per unit channel and direction.
struct MeterWords
{
    static constexpr int size = QVMXUInterfaceWindows::maxMeterChannels;

    // The arrays are zero-initialised, so when mean squares are not read every strip gets 0 for
    // them.
    std::array<juce::uint32, size> outputPeaks{}, inputPeaks{};
    std::array<juce::uint64, size> outputMeanSquares{}, inputMeanSquares{};
};
} // namespace

//==============================================================================
std::optional<QVMXUInterfaceWindows::DeviceStatus> readDeviceStatus (QVMXUInterfaceWindows& unit)
{
    // The status is returned only when the unit's call succeeds; a failure gives no value.
    QVMXUInterfaceWindows::DeviceStatus status{};
    if (unit.getDeviceStatus (status).failed())
        return std::nullopt;
    return status;
}

//==============================================================================
ChannelsTabContentComponent::ChannelsTabContentComponent (Controller& owningController, ChannelsTabComponent& tab)
    : controller (owningController),
      owner (tab),
      sessionTree (controller.getSession().getTree())
{
    setSize (700, 600);
    sessionTree.addListener (this);
    updateDigitalGroups();
}

ChannelsTabContentComponent::~ChannelsTabContentComponent()
{
    sessionTree.removeListener (this);
    clearGroups();
}

void ChannelsTabContentComponent::clearGroups()
{
    inputGroups.clear();
    outputGroups.clear();
}

std::unique_ptr<ChannelGroupComponent> ChannelsTabContentComponent::makeGroup (const juce::ValueTree& state)
{
    auto group = std::make_unique<ChannelGroupComponent> (state);
    // A chevron click lays out the whole tab again through its viewport, because opening or
    // closing a group moves every group below it.
    group->getExpandButton().onClick = [this]
    { owner.resized(); };
    return group;
}

void ChannelsTabContentComponent::rebuild()
{
    // Without a selected unit, the existing groups are kept as they are.
    auto unit = controller.getSelectedUnit();
    if (unit == nullptr)
        return;

    clearGroups();
    // This is decided once per rebuild, and readMeters reads mean squares only when it is true.
    meanSquareMeters = unit->getFirmwareVersion() >= meanSquareFirmware;

    auto& session = controller.getSession();
    TestSystemFlags testSystem;
    if (unit->isZTQ())
        testSystem = {true, (bool) session.getImpedanceModeValue().getValue()};

    const auto descriptors = getChannelDescriptors (unit->getModules(), testSystem);
    // Called before addGroups asks the settings for the group and channel trees.
    controller.getSettings().ensureUserInterfaceDefaults();

    // Inputs are added before outputs. Both lists keep module order, but a module without
    // descriptors in a direction gets no group there, so a group's index need not match its
    // module's index.
    addGroups (*unit, descriptors, true);
    addGroups (*unit, descriptors, false);
    updateDigitalGroups();
}

void ChannelsTabContentComponent::addGroups (QVMXUInterfaceWindows& unit, const juce::Array<ModuleChannelDescriptors>& descriptors, bool inputs)
{
    const auto& modules = unit.getModules();
    auto& settings = controller.getSettings();

    for (int m = 0; m < modules.size(); ++m)
    {
        const auto& module = *modules.getUnchecked (m);
        const auto& moduleDescriptors = inputs ? descriptors[m].inputs : descriptors[m].outputs;
        if (moduleDescriptors.isEmpty())
            continue;

        auto group = makeGroup (inputs ? settings.getInputGroupState (m) : settings.getOutputGroupState (m));
        const auto numChannels = inputs ? module.getNumInputs() : module.getNumOutputs();
        const auto firstChannel = inputs ? module.getFirstInputChannel() : module.getFirstOutputChannel();
        // moduleChannel counts across all of the module's descriptors: with a first input channel
        // of 8, descriptors of 2, 1 and 1 and only two inputs, strips go to unit channels 8 and 9,
        // and module channels 2 and 3 get none.
        int moduleChannel = 0;

        for (const auto& descriptor : moduleDescriptors)
        {
            // The group takes the label of its last descriptor as its title.
            group->setName (descriptor.label);

            // A strip's unit channel is its module's first channel plus its channel in
            // the module; a channel the module lacks gets no strip.
            for (int i = 0; i < descriptor.count; ++i, ++moduleChannel)
                if (moduleChannel < numChannels)
                    group->addChannel (makeStrip (module, {module.getSlotIndex(), moduleChannel, firstChannel + moduleChannel}, *descriptor.ranges, inputs));
        }

        // The group becomes a child of the content and is owned by inputGroups or outputGroups.
        addAndMakeVisible (*group);
        (inputs ? inputGroups : outputGroups).add (group.release());
    }
}

std::unique_ptr<ChannelComponent> ChannelsTabContentComponent::makeStrip (const QVMModule& module, const ChannelAddress& address, const LevelRanges& ranges, bool input)
{
    const auto& ids = getIdentifierTable();
    auto& session = controller.getSession();
    auto& settings = controller.getSettings();
    const auto channel = address.moduleChannel;

    // Outputs get every range's full-scale level and inputs only the first range's; both get the
    // largest meter top.
    if (!input)
        return std::make_unique<OutputChannelComponent> (address,
                                                         module.getOutputChannelType (channel),
                                                         session.getOutputTree (address),
                                                         settings.getChannelsTabChild (ids.Outputs, ids.Output, address.unitChannel),
                                                         ranges.getFullScaleLevels(),
                                                         ranges.getMaximumLevel(),
                                                         module.getOutputChannelName (channel),
                                                         &controller);

    auto strip = std::make_unique<InputChannelComponent> (address,
                                                          module.getInputChannelType (channel),
                                                          session.getInputTree (address),
                                                          settings.getChannelsTabChild (ids.Inputs, ids.Input, address.unitChannel),
                                                          ranges.getFullScaleLevel(),
                                                          ranges.getMaximumLevel(),
                                                          module.getInputChannelName (channel),
                                                          &controller);
    strip->lookAndFeelChanged(); // relabels the ZTQ monitors
    return strip;
}

//==============================================================================
void ChannelsTabContentComponent::readMeters (const QVMXUInterfaceWindows::DeviceStatus* deviceStatus)
{
    auto unit = controller.getSelectedUnit();
    if (unit == nullptr)
        return;

    MeterWords words;
    // A failed peak read leaves every strip showing its last reading.
    if (unit->readPeakMeters (words.outputPeaks.data(), words.inputPeaks.data()).failed())
        return;

    // A failed mean-square read drops the whole poll, peaks included.
    if (meanSquareMeters && unit->readMeanSquareMeters (words.outputMeanSquares.data(), words.inputMeanSquares.data()).failed())
        return;

    // Each strip takes the words of its own unit channel; the words are signed peaks.
    for (auto* group : outputGroups)
        for (auto* strip : group->getChannels())
            if (const auto channel = strip->getAddress().unitChannel; juce::isPositiveAndBelow (channel, MeterWords::size))
                if (auto* output = dynamic_cast<OutputChannelComponent*> (strip))
                    output->updateLevelsAndStatus ((juce::int32) words.outputPeaks[(size_t) channel], words.outputMeanSquares[(size_t) channel], meanSquareMeters, deviceStatus);

    // Input strips take only the words, while output strips also take the device status; on both
    // sides, unit channels outside the meter arrays are skipped.
    for (auto* group : inputGroups)
        for (auto* strip : group->getChannels())
            if (const auto channel = strip->getAddress().unitChannel; juce::isPositiveAndBelow (channel, MeterWords::size))
                strip->setLevels ((juce::int32) words.inputPeaks[(size_t) channel], words.inputMeanSquares[(size_t) channel], meanSquareMeters);
}

//==============================================================================
int ChannelsTabContentComponent::layoutGroups (int width)
{
    const auto& ids = getIdentifierTable();
    const auto margins = getSkinMargins (skinChild (ids.ChannelsTab));
    const auto gap = channelsTabSize (ids.OutputInputGap);
    float largest = 0.0f;
    int bottom = 0;

    // When the width is below MinSideBySideWidth, the output groups and then the input groups
    // stack in one column between the side margins.
    if (width < channelsTabSize (ids.MinSideBySideWidth))
    {
        juce::Rectangle<int> area (margins.getLeft(), margins.getTop(), width - margins.getRight() - margins.getLeft(), getHeight());

        for (auto* group : outputGroups)
            layoutGroup (*group, area, largest);
        for (auto* group : inputGroups)
            layoutGroup (*group, area, largest);

        bottom = area.getY();
    }
    else
    {
        // For a width of 800 and a gap of 20, half is 390: outputs fill the left column up to 390,
        // and inputs fill the right column from 410 to the right margin.
        const auto half = width / 2 - gap / 2;
        juce::Rectangle<int> left (margins.getLeft(), margins.getTop(), half - margins.getLeft(), getHeight());
        juce::Rectangle<int> right (half + gap, margins.getTop(), width - margins.getRight() - half - gap, getHeight());

        // Row r pairs the r-th input group with the r-th output group; when one side has no group
        // in that row, that column's y stays as it was.
        for (int row = 0; row < juce::jmax (inputGroups.size(), outputGroups.size()); ++row)
        {
            if (auto* group = inputGroups[row])
                layoutGroup (*group, right, largest);
            if (auto* group = outputGroups[row])
                layoutGroup (*group, left, largest);

            // The next row starts below the taller of the two, so rows line up.
            const auto y = juce::jmax (left.getY(), right.getY());
            left.setY (y);
            right.setY (y);
        }

        bottom = left.getY();
    }

    // layoutGroup gave each group only the widest name seen so far; this pass gives every strip
    // the widest name of the whole tab.
    for (auto* groups : {&inputGroups, &outputGroups})
        for (auto* group : *groups)
            for (auto* strip : group->getChannels())
                strip->setNameWidth (largest);

    return bottom + margins.getBottom();
}

void ChannelsTabContentComponent::layoutGroup (ChannelGroupComponent& group, juce::Rectangle<int>& area, float& largest)
{
    const auto& ids = getIdentifierTable();
    const auto margins = getSkinMargins (skinChild (ids.Channel));
    const auto& button = group.getExpandButton();
    // A group whose chevron is hidden is laid out open.
    const auto expanded = button.getToggleState() || !button.isVisible();
    const auto gap = expanded ? channelsTabSize (ids.ChannelGap) : 0;
    const auto channelHeight = channelsTabSize (ids.ChannelHeight);
    const auto& channels = group.getChannels();

    const auto x = margins.getLeft();
    const auto stripWidth = area.getWidth() - margins.getRight() - margins.getLeft();
    auto y = margins.getTop() + (group.getName().isNotEmpty() ? channelsTabSize (ids.GroupHeaderHeight) : 0);
    // height counts the strips and the gaps between them: with a top margin of 4, a header of 20
    // and two strips of 30 with a gap of 2, it comes to 24 + 30 + 2 + 30 = 86.
    auto height = y;

    for (auto* strip : channels)
    {
        if (!strip->isVisible())
            continue;

        // An open strip is ChannelHeight high, or twice that when it has a row of controls.
        const auto stripHeight = expanded ? (strip->needsDoubleHeight() ? 2 * channelHeight : channelHeight) : collapsedStripHeight;
        strip->setExpanded (expanded);
        strip->setBounds (x, y, stripWidth, stripHeight);
        y += stripHeight + gap;
        height += stripHeight + (strip == channels.getLast() ? 0 : gap);
        largest = juce::jmax (largest, strip->getNameWidth());
    }

    for (auto* strip : channels)
        strip->setNameWidth (largest);

    // The group spans the area's width and ends one bottom margin below its last strip.
    group.setBounds (area.getX(), area.getY(), area.getWidth(), height + margins.getBottom());
    // The area's top moves below this group plus GroupGap, ready for the next group in the same
    // column.
    area.setY (area.getY() + channelsTabSize (ids.GroupGap) + group.getHeight());
}

//==============================================================================
void ChannelsTabContentComponent::updateDigitalGroups()
{
    auto& session = controller.getSession();
    // Only ZTQ units have a digital I/O mode to follow.
    if (!session.isZTQUnit())
        return;

    const auto mode = (int) session.getDigitalIOModeValue().getValue();

    for (auto* groups : {&outputGroups, &inputGroups})
        for (auto* group : *groups)
            if (group->getName().startsWith ("DIGITAL"))
            {
                // Groups whose title starts with DIGITAL are usable only in mode 0 and fade to
                // half alpha in any other mode.
                group->setEnabled (mode == 0);
                group->setAlpha (mode == 0 ? 1.0f : 0.5f);
            }
}

void ChannelsTabContentComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    if (property == ids.DigitalIOMode)
    {
        updateDigitalGroups();
    }
    else if (property == ids.ImpedanceMode)
    {
        // Never rebuild inside the tree's notification: the strips being deleted may be
        // among its listeners.
        juce::Component::SafePointer<ChannelsTabContentComponent> content (this);
        juce::MessageManager::callAsync ([content]
                                         {
                                             if (content != nullptr)
                                             {
                                                 content->rebuild();
                                                 // After the rebuild, the viewport lays out the new
                                                 // groups.
                                                 content->owner.resized();
                                             } });
    }
}

//==============================================================================
ChannelsTabComponent::ChannelsTabComponent (Controller& controller)
    : content (std::make_unique<ChannelsTabContentComponent> (controller, *this))
{
    setViewedComponent (content.get(), false);
}

ChannelsTabComponent::~ChannelsTabComponent()
{
    // Detaching the content first keeps the viewport from pointing at content that has been
    // deleted.
    setViewedComponent (nullptr, false);
    content.reset();
}

void ChannelsTabComponent::rebuild()
{
    content->rebuild();
    resized();
    repaint();
}

void ChannelsTabComponent::resized()
{
    // The scrollbar's width is set aside, so a vertical scrollbar never covers the strips.
    const auto thickness = getLookAndFeel().getDefaultScrollbarWidth();
    const auto width = getWidth() - thickness;
    const auto needed = content->layoutGroups (width);

    // The content is at least as high as the viewport, so a short list still fills it.
    content->setSize (width, juce::jmax (getHeight(), needed));
    juce::Viewport::resized();
}
