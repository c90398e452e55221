#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

//==============================================================================
/**
    The headphone module ("QVM-H", type code 9) has no module register: its one
    setting, the headphone output on which it measures impedance, is the unit
    control "headphone monitor" (entity 161, selector 143, channel = the module's
    slot index, one byte). The selection is 1 for the left and 2 for the right output
    (`HeadphoneImpedanceSelect`).
*/
namespace HeadphoneRegisterMap
{
/** The address of the "headphone monitor" control; its channel is the module's slot index. */
constexpr juce::uint8 entityId = 161;
constexpr juce::uint8 controlSelector = 143;
constexpr int numBytes = 1;
constexpr const char* controlName = "headphone monitor";

/** The impedance selections. */
enum ImpedanceSelect
{
    leftOutput = 1,
    rightOutput = 2
};

/** The selection a control byte stands for: 0 the left output, any other byte the right. */
constexpr int decodeImpedanceSelect (juce::uint8 byte) noexcept { return byte == 0 ? leftOutput : rightOutput; }

/** The control byte for a selection: 0 for the left output, 1 for any other value. */
constexpr juce::uint8 encodeImpedanceSelect (int selection) noexcept { return selection == leftOutput ? 0 : 1; }

/** A selection limited to 1..2, as the control panel sends it (0 or less is left, 3 or more right). */
constexpr int limitImpedanceSelect (int selection) noexcept { return std::clamp (selection, (int) leftOutput, (int) rightOutput); }

} // namespace HeadphoneRegisterMap
