#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The settings page's "Firmware" row: the unit's firmware version text with the
    buttons "Update" and "Revert", which run the Commander's commands "Download
    firmware" and "Revert firmware". The command manager enables each button as its
    command's state says, and gives it a tooltip.

    Message thread only.
*/
class FirmwarePropertyComponent : public juce::TextPropertyComponent
{
public:
    /** The x positions of the two buttons and their width. */
    static constexpr int updateButtonX = 400, revertButtonX = 475, buttonWidth = 70;

    /** A row showing text, whose buttons invoke commands through the command manager,
        which must outlive the row.
    */
    FirmwarePropertyComponent (const juce::Value& text, juce::ApplicationCommandManager& commandManager);

    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getRevertButton() noexcept { return revertButton; }

    void resized() override;

private:
    juce::TextButton updateButton{"Update"}, revertButton{"Revert"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwarePropertyComponent)
};
