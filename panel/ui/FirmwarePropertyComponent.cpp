#include "FirmwarePropertyComponent.h"

#include "core/CommandIds.h"

FirmwarePropertyComponent::FirmwarePropertyComponent (const juce::Value& text, juce::ApplicationCommandManager& commandManager)
    : juce::TextPropertyComponent (text, "Firmware", 8, false, true)
{
    updateButton.setCommandToTrigger (&commandManager, CommandIds::downloadFirmware, true);
    revertButton.setCommandToTrigger (&commandManager, CommandIds::revertFirmware, true);

    // The text field stays child 0, which the property's own layout places.
    addAndMakeVisible (updateButton);
    addAndMakeVisible (revertButton);
}

void FirmwarePropertyComponent::resized()
{
    juce::TextPropertyComponent::resized();

    updateButton.setBounds (updateButtonX, 0, buttonWidth, getHeight());
    revertButton.setBounds (revertButtonX, 0, buttonWidth, getHeight());

    // The version text ends where the buttons begin, so they never cover it.
    if (auto* field = getChildComponent (0))
        field->setBounds (field->getBounds().withRight (juce::jmax (field->getX(), updateButtonX - 5)));
}
