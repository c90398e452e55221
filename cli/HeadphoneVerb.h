#pragma once

#include "ParametricModuleVerb.h"

namespace velto::cli
{

/** The headphone command: selects which output of a headphone module (QVM-H),
    left or right, is connected to the impedance measurement.

    Without --slot the command uses slot 1 when it holds a QVM-H, else slot 2.
*/
class HeadphoneVerb : public ParametricModuleVerb
{
public:
    HeadphoneVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    /** Succeeds when the slot holds a QVM-H; else "QVM-H module not found for <slot>". */
    juce::Result findModule (int slotCode) override;

private:
    static OptionList createOptions (HeadphoneVerb& verb);

    juce::Result selectDefaultSlot (Option& option);
    juce::Result applyChannel (const Option& option);
};

} // namespace velto::cli
