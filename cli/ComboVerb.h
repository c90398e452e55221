#pragma once

#include "ParametricModuleVerb.h"

namespace velto::cli
{

/** The c command: configures a combination I/O module (QVM-C).

    AUX output and input pins, the variable DC supply (voltage and switch), the 5 V
    supply, the DC current measurement range and the over-current threshold. The
    options run in table order, so one command always writes the voltage before it
    switches the variable supply on, and the range before the threshold.

    Without --slot the command uses slot 2 when it holds a QVM-C, else slot 1.
*/
class ComboVerb : public ParametricModuleVerb
{
public:
    ComboVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    /** Succeeds when the slot holds a QVM-C; else "QVM-C module not found for <slot>". */
    juce::Result findModule (int slotCode) override;

private:
    static OptionList createOptions (ComboVerb& verb);

    juce::Result selectDefaultSlot (Option& option);
    juce::Result validateSlot (const juce::String& text);
    juce::Result storeRangeMaximum (Option& option);
    juce::Result applyRange (const Option& option);
    juce::Result queryThreshold();
    juce::Result applyThreshold (const Option& option);

    int getSlotIndex() const { return slotIndex (getSlot()); }
};

} // namespace velto::cli
