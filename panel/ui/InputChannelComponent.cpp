/*
 * Shows one input channel as a strip and keeps its gain, constant-current and DC-coupling controls
 * in step with the channel's Input tree in both directions. The constructor reads the impedance
 * mode, adds the controls for the channel kind, then replays every stored property so the controls
 * start from the saved state. User changes go out through the Session; tree changes come back
 * through valueTreePropertyChanged and are applied without notification, so they do not echo back.
 * The gain also drives the meter's scale, and showTEDS reads the sensor memory into a buffer and
 * hands a viewer to a call-out box.
 */
#include "InputChannelComponent.h"

#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "modules/TEDSComponent.h"

#include <cmath>

//==============================================================================
InputChannelComponent::InputChannelComponent (const ChannelAddress& channelAddress,
                                              int type,
                                              const juce::ValueTree& session,
                                              const juce::ValueTree& ui,
                                              UnitLevel fullScale,
                                              UnitLevel rangeTop,
                                              const juce::String& channelName,
                                              Controller* owner)
    : ChannelComponent (channelAddress, type, session, ui, fullScale, rangeTop, channelName, owner),
      gainCombo (type)
{
    // This must come before addControls, which uses it to decide whether the power buttons are
    // added.
    impedanceMode = readImpedanceMode();

    // Kinds without controls leave the combo and buttons unparented, which is what makes
    // needsDoubleHeight() false for them.
    if (hasControls())
        addControls();

    // Replays each property already present through the listener, so the combo and toggles show
    // the stored values without waiting for a change.
    for (int i = 0; i < sessionState.getNumProperties(); ++i)
        valueTreePropertyChanged (sessionState, sessionState.getPropertyName (i));
}

InputChannelComponent::~InputChannelComponent()
{
    // Detaches the combo from comboLookAndFeel; JUCE expects a look-and-feel to have no components
    // still using it when it is destroyed.
    gainCombo.setLookAndFeel (nullptr);
}

bool InputChannelComponent::hasControls() const noexcept
{
    return channelType == 0 || channelType == 8 || channelType == 9;
}

bool InputChannelComponent::readImpedanceMode() const
{
    // Without a controller the mode reads as off, so every power control is shown.
    return controller != nullptr && (bool) controller->getSession().getImpedanceModeValue().getValue();
}

void InputChannelComponent::addControls()
{
    // The monitors of a ZTQ unit measuring impedance carry only their gain.
    const auto powerControls = channelType == 8 || !impedanceMode;

    // The handlers are set even when the buttons are not added, so a button added later already
    // works.
    tedsButton.onClick = [this]
    { showTEDS(); };
    tedsButton.setTooltip ("Read TEDS data");

    ccButton.setClickingTogglesState (true);
    ccButton.onClick = [this]
    {
        // Clicking has already flipped the toggle before onClick runs, so the new state is what
        // gets written.
        if (controller != nullptr)
            controller->getSession().setConstantCurrent (address, ccButton.getToggleState());
    };
    ccButton.setTooltip ("Enable constant current power");

    // For example, kind 9 with impedance on adds no TEDS, CC or DC button and keeps only the
    // combo, while kind 8 always adds them.
    if (powerControls)
    {
        addAndMakeVisible (tedsButton);
        addAndMakeVisible (ccButton);
    }

    if (channelType == 8 || channelType == 9)
    {
        dcButton.setClickingTogglesState (true);
        dcButton.onClick = [this]
        {
            if (controller != nullptr)
                controller->getSession().setDCCoupling (address, dcButton.getToggleState());
        };
        dcButton.setTooltip ("Enable DC coupling");

        if (powerControls)
            addAndMakeVisible (dcButton);
    }

    // The look-and-feel is set before the combo is shown, so it is never drawn with the default
    // one.
    gainCombo.setLookAndFeel (&comboLookAndFeel);
    gainCombo.onChange = [this]
    { gainChanged(); };
    gainCombo.setTooltip ("Set input gain");
    addAndMakeVisible (gainCombo);
}

bool InputChannelComponent::needsDoubleHeight() const
{
    // The combo is parented only when addControls ran, so its parent serves as the controls flag.
    return gainCombo.getParentComponent() == this;
}

void InputChannelComponent::setExpanded (bool shouldBeExpanded)
{
    ChannelComponent::setExpanded (shouldBeExpanded);

    // Unparented controls stay off screen whatever their visibility, so a monitor strip shows only
    // its combo even when expanded.
    for (auto* control : std::initializer_list<juce::Component*>{&tedsButton, &gainCombo, &ccButton, &dcButton})
        control->setVisible (shouldBeExpanded);
}

//==============================================================================
void InputChannelComponent::gainChanged()
{
    const auto gain = gainCombo.getGain();

    if (controller != nullptr)
        controller->getSession().setMicGain (address, gain);

    updateMeterScale (gain);
}

void InputChannelComponent::updateMeterScale (float gain)
{
    // For example, a gain of 100 gives step 0.1 and factor 0.01, 32 gives 0.25 and 0.03125, and 1
    // gives 1.0 and 1.0.
    meter.setRangeStep (gain >= 64.0f ? 0.1f : gain >= 20.0f ? 0.25f
                                                             : 1.0f);
    meter.setFullScaleFactor (1.0f / gain);
    // The range is recomputed only after both the step and the factor are set, so it uses the new
    // values.
    meter.updateRange();
}

juce::ValueTree InputChannelComponent::getInputTree() const
{
    // Without a controller the strip reads the tree it was built with.
    return controller != nullptr ? controller->getSession().getInputTree (address) : sessionState;
}

void InputChannelComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto& id = getIdentifierTable();
    const auto input = getInputTree();

    if (property == id.MicGain)
    {
        // A missing property reads as 0, which the check below rejects; that check also keeps 1 /
        // gain finite.
        const auto gain = (float) (double) input[id.MicGain];
        // setGain is a callable member that may be empty, in which case the stored gain does not
        // reach the combo or the meter.
        if (gainCombo.setGain && gain >= 1.0f)
        {
            gainCombo.setGain (gain);
            updateMeterScale (gain);
        }
    }
    else if (property == id.ConstantCurrent)
    {
        // Without notification the button's onClick does not run, so a value arriving from the
        // tree is not written back to the Session.
        ccButton.setToggleState ((bool) input[id.ConstantCurrent], juce::dontSendNotification);
    }
    else if (property == id.DCCoupling)
    {
        dcButton.setToggleState ((bool) input[id.DCCoupling], juce::dontSendNotification);
    }
}

//==============================================================================
void InputChannelComponent::showTEDS()
{
    if (controller == nullptr)
        return;

    auto unit = controller->getSelectedUnit();
    if (unit == nullptr)
        return;

    juce::MemoryBlock image;
    // Every byte starts as 0xff, so any byte readTEDS does not write keeps that value.
    image.setSize (QVMXUInterfaceWindows::tedsImageSize);
    image.fillWith (0xff);

    const auto result = unit->readTEDS (address.unitChannel, image);
    if (result.failed())
    {
        // The warning goes through the task queue rather than opening a box here.
        controller->getTaskQueue().showMessageBox (result.getErrorMessage(), juce::MessageBoxIconType::WarningIcon);
        return;
    }

    auto viewer = std::make_unique<TEDSComponent> (image, controller->getSettingsTree());
    viewer->setName (name);
    viewer->setSize (TEDSComponent::defaultWidth, TEDSComponent::defaultHeight);
    // The pointer is taken before the move, after which viewer is empty; it becomes null once the
    // box deletes the viewer.
    openViewer = viewer.get();

    juce::CallOutBox::launchAsynchronously (std::move (viewer), tedsButton.getScreenBounds(), nullptr);
}

//==============================================================================
void InputChannelComponent::lookAndFeelChanged()
{
    ChannelComponent::lookAndFeelChanged();

    // Only module channels 2 and 3 are renamed; any other channel keeps its name.
    if (controller == nullptr || address.moduleChannel < 2 || address.moduleChannel > 3)
        return;

    auto unit = controller->getSelectedUnit();
    if (unit == nullptr || !unit->isZTQ())
        return;

    // This reads the current session value, not the impedanceMode cached at construction.
    const auto monitors = (bool) controller->getSession().getImpedanceModeValue().getValue();
    // For example, channel 2 is "VMON" with impedance mode on and "IN 3" with it off.
    if (address.moduleChannel == 2)
        name = monitors ? "VMON" : "IN 3";
    else
        name = monitors ? "IMON" : "IN 4";
}

void InputChannelComponent::resized()
{
    const auto& id = getIdentifierTable();
    const auto x0 = getControlsX();
    const auto y = getSkinSize (id.ControlY);
    const auto height = getSkinSize (id.ControlHeight);

    // The combo spans x0+5 to x0+55 and the TEDS button starts at x0+60; CC and DC chain from the
    // previous button's right edge plus 5, at x0+110 and x0+160. Unparented controls get bounds
    // too, with no effect.
    gainCombo.setBounds (x0 + 5, y, 50, height);
    tedsButton.setBounds (x0 + 60, y, 45, height);
    ccButton.setBounds (tedsButton.getRight() + 5, y, 45, height);
    dcButton.setBounds (ccButton.getRight() + 5, y, 45, height);

    ChannelComponent::resized();
}
