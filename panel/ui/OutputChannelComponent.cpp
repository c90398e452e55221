/*
 * Builds an output channel strip on top of ChannelComponent. The channel kind decides which mode
 * buttons exist. Mode clicks go through the Session, then restyle the buttons and rescale the
 * meter, and stored mode changes reach the buttons through valueTreePropertyChanged. Each meter
 * poll may also raise an amplifier alarm, shown as a StatusComponent until its Clear button asks
 * the unit to clear it. lineButton and hpButton are made together, so code that finds lineButton
 * set uses hpButton too.
 */
#include "OutputChannelComponent.h"

#include "IconSet.h"
#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"

#include <cmath>

namespace
{
constexpr int lineKind = 17;      // the first two analog outputs of the ZTQ analog module
constexpr int amplifierKind = 19; // its other analog outputs
} // namespace

//==============================================================================
float OutputChannelComponent::getModeScale (int mode) noexcept
{
    // Any mode other than 0 and 2, amplifier mode 1 included, leaves the meter at scale 1.
    switch (mode)
    {
        case 0:
            return 0.8380524516f; // bits 0x3F568A9B
        case 2:
            return 0.31426966f; // bits 0x3EA0E7F4
        default:
            return 1.0f;
    }
}

// The range top goes to the base twice, as its full-scale level and as its range top; the list of
// levels is only kept for getFullScaleLevels.
OutputChannelComponent::OutputChannelComponent (const ChannelAddress& channelAddress,
                                                int type,
                                                const juce::ValueTree& session,
                                                const juce::ValueTree& ui,
                                                const juce::Array<UnitLevel>& levels,
                                                UnitLevel rangeTop,
                                                const juce::String& channelName,
                                                Controller* owner)
    : ChannelComponent (channelAddress, type, session, ui, rangeTop, rangeTop, channelName, owner),
      fullScaleLevels (levels)
{
    // Without a controller, impedance mode counts as off, so every mode button shows.
    const auto impedanceMode = controller != nullptr && (bool) controller->getSession().getImpedanceModeValue().getValue();

    if (channelType == lineKind)
    {
        lineButton = makeModeButton ("LINE", 0);
        ampButton = makeModeButton ("AMP", 1);
        hpButton = makeModeButton ("HP", 2);

        addAndMakeVisible (*lineButton);
        addAndMakeVisible (*ampButton);
        // While impedance is measured, the first output drives the measurement.
        if (!impedanceMode || address.moduleChannel == 1)
            addAndMakeVisible (*hpButton);

        // LINE stays lit only until the replay below lights the stored mode, if the tree holds
        // one.
        lineButton->setToggleState (true, juce::dontSendNotification);
        updateLevelScale();
    }
    else if (channelType == amplifierKind)
    {
        ampButton = std::make_unique<juce::TextButton> ("AMP");
        ampButton->setToggleState (true, juce::dontSendNotification);
        // With no onClick and no toggling, this AMP stays lit and its clicks do nothing.
        ampButton->setClickingTogglesState (false);
        addAndMakeVisible (*ampButton);
    }

    // Replaying every stored property through this class's override sets the mode buttons from the
    // tree.
    for (int i = 0; i < sessionState.getNumProperties(); ++i)
        valueTreePropertyChanged (sessionState, sessionState.getPropertyName (i));
}

OutputChannelComponent::~OutputChannelComponent() = default;

std::unique_ptr<juce::TextButton> OutputChannelComponent::makeModeButton (const juce::String& text, int mode)
{
    auto button = std::make_unique<juce::TextButton> (text);
    // Clicking does not toggle; showOutputMode sets all three states, so only the chosen mode
    // stays lit.
    button->setClickingTogglesState (false);
    button->onClick = [this, mode]
    { setOutputMode (mode); };
    return button;
}

bool OutputChannelComponent::needsDoubleHeight() const
{
    return ampButton != nullptr;
}

void OutputChannelComponent::setExpanded (bool shouldBeExpanded)
{
    ChannelComponent::setExpanded (shouldBeExpanded);

    if (lineButton != nullptr)
    {
        lineButton->setVisible (shouldBeExpanded);
        hpButton->setVisible (shouldBeExpanded);
    }

    if (ampButton != nullptr)
        ampButton->setVisible (shouldBeExpanded);
}

//==============================================================================
void OutputChannelComponent::setOutputMode (int mode)
{
    // The Session is updated first so that updateLevelScale below reads the new mode; without a
    // controller nothing is stored and the scale follows the strip's own tree.
    if (controller != nullptr)
        controller->getSession().setAnalogOutputMode (address, mode);

    showOutputMode (mode);
    updateLevelScale();
}

void OutputChannelComponent::showOutputMode (int mode)
{
    lineButton->setToggleState (mode == 0, juce::dontSendNotification);
    ampButton->setToggleState (mode == 1, juce::dontSendNotification);
    hpButton->setToggleState (mode == 2, juce::dontSendNotification);
}

void OutputChannelComponent::updateLevelScale()
{
    const auto output = controller != nullptr ? controller->getSession().getOutputTree (address) : sessionState;
    // An absent mode property converts to 0, which gives the line scale.
    meter.setScale (getModeScale ((int) output[getIdentifierTable().AnalogOutputMode]));
}

// Only kind 17 strips react, since only they have lineButton, and showOutputMode needs all three
// buttons.
void OutputChannelComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The scale follows the mode at construction and on clicks, not here.
    if (property == getIdentifierTable().AnalogOutputMode && lineButton != nullptr)
        showOutputMode ((int) tree[property]);
}

//==============================================================================
void OutputChannelComponent::updateLevelsAndStatus (juce::int32 peak, juce::uint64 meanSquare, bool hasMeanSquare, const QVMXUInterfaceWindows::DeviceStatus* deviceStatus)
{
    // The meter is fed before any alarm check, so levels keep moving while an alarm shows.
    setLevels (peak, meanSquare, hasMeanSquare);

    // An alarm already shown is never replaced here, which is what latches it until Clear.
    if (ampButton == nullptr || !ampButton->getToggleState() || statusComponent != nullptr || deviceStatus == nullptr)
        return;

    // Two channels share each amplifier: module channel 3 gives amplifier 1 and, being odd, checks
    // overcurrent2.
    const auto amplifier = address.moduleChannel / 2;
    // Negative channels and amplifiers beyond the status array are ignored rather than read.
    if (amplifier < 0 || amplifier >= (int) std::size (deviceStatus->amplifiers))
        return;

    const auto& record = deviceStatus->amplifiers[amplifier];
    const auto isEven = address.moduleChannel % 2 == 0;

    // An over-current of this channel wins over the amplifier's shared overheat flag.
    if ((isEven && record.overcurrent1) || (!isEven && record.overcurrent2))
        showStatus ("OVERCURRENT");
    else if (record.overheat)
        showStatus ("HIGH TEMPERATURE");
}

void OutputChannelComponent::showStatus (const juce::String& message)
{
    statusComponent = std::make_unique<StatusComponent> (*this, message);
    addAndMakeVisible (*statusComponent);
    resized();
}

void OutputChannelComponent::clearAmplifierAlarm()
{
    const auto amplifier = address.moduleChannel / 2;

    if (auto unit = controller != nullptr ? controller->getSelectedUnit() : nullptr)
    {
        const auto result = unit->clearAmpAlarm (amplifier);
        if (result.failed())
        {
            // The alarm may still stand: keep showing it and say why it stays.
            controller->getTaskQueue().showMessageBox (result.getErrorMessage(), juce::MessageBoxIconType::WarningIcon);
            return;
        }
    }

    // This deletes the StatusComponent whose Clear click is running, so it must be the last step.
    removeStatus();
}

void OutputChannelComponent::removeStatus()
{
    statusComponent.reset();
    repaint();
}

//==============================================================================
void OutputChannelComponent::resized()
{
    const auto& id = getIdentifierTable();
    const auto x0 = getControlsX();
    const auto y = getSkinSize (id.ControlY);
    const auto height = getSkinSize (id.ControlHeight);

    if (lineButton != nullptr)
    {
        // The buttons are 40 pixels wide and 5 apart: LINE, then AMP, then HP; a kind 19 strip has
        // AMP alone in the middle slot.
        lineButton->setBounds (x0 + 5, y, 40, height);
        hpButton->setBounds (x0 + 95, y, 40, height);
    }

    if (ampButton != nullptr)
        ampButton->setBounds (x0 + 50, y, 40, height);

    if (statusComponent != nullptr)
    {
        // Right of the name column, so the alarm never hides which output it is on.
        const auto x = getSkinSize (id.LabelX) + (int) std::ceil (nameWidth);
        // The display spans the rest of the width and the full height.
        statusComponent->setBounds (x, 0, getWidth() - x, getHeight());
    }

    ChannelComponent::resized();
}

//==============================================================================
OutputChannelComponent::StatusComponent::StatusComponent (OutputChannelComponent& strip, const juce::String& text)
    : message (text),
      owner (strip),
      icon (getIconSet().amplifierWarning.get())
{
    setAlpha (0.95f);
    // The strip deletes this component from inside the click; nothing runs after it.
    clearButton.onClick = [&strip = owner]
    { strip.clearAmplifierAlarm(); };
    addAndMakeVisible (clearButton);
}

void OutputChannelComponent::StatusComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The frame is inset 5 pixels on each side, clamped so a tiny component gives an empty
    // rectangle rather than a negative one.
    const juce::Rectangle<float> frame (5.0f, 5.0f, (float) juce::jmax (width - 10, 0), (float) juce::jmax (height - 10, 0));

    // A translucent red fill lies under an opaque red outline 5 pixels thick.
    g.setColour (juce::Colour (0xffff0000).withAlpha ((juce::uint8) 0xbf));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (juce::Colour (0xffff0000));
    g.drawRoundedRectangle (frame, 5.0f, 5.0f);

    g.setColour (juce::Colour (0xffffff00));
    // The text is sized to 40% of the height and drawn in the same inset area as the frame.
    g.setFont ((float) height * 0.4f);
    g.drawText (message, juce::Rectangle<int> (5, 5, width - 10, height - 10), juce::Justification::centred, true);

    if (icon != nullptr)
    {
        const auto side = (float) height * 0.65f;
        // The icon is a square 65% of the height, centred a fifth of the way across and halfway
        // down.
        const auto area = juce::Rectangle<float> (side, side).withCentre ({(float) juce::roundToInt ((float) width * 0.2f), (float) height / 2.0f});
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }
}

void OutputChannelComponent::StatusComponent::resized()
{
    // Clear is 80 by 24 pixels, 20 pixels from the right edge and centred vertically.
    clearButton.setBounds (getWidth() - 100, (getHeight() - 24) / 2, 80, 24);
}
