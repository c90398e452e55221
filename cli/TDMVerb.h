#pragma once

#include "ParametricModuleVerb.h"

namespace velto::cli
{

/** The tdm command: framing of a TDM module (QVM-T): logic level, clock mode,
    frame and word length, SCLK polarity, data shift, phase delays and FSYNC.

    One hardware setting serves two options each: the shift is the output shift in
    clock sink mode and the input shift in clock source mode, and the phase delay
    is the input delay in sink mode and the output delay in source mode. The clock
    mode those rules use is the one given on the command line, else the module's.

    VeltoAPI caches the module's registers, so the settings reach the module only
    when the program ends and the library shuts down; the program then reads them
    back and reports each one the module does not hold.
*/
class TDMVerb : public ParametricModuleVerb
{
public:
    TDMVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    /** Succeeds when the slot holds a QVM-T; else "QVM-T module not found for <slot>". */
    juce::Result findModule (int slotCode) override;

    /** The clock mode the mode rules follow: sink unless the clock mode option holds "source" or nothing. */
    bool isClockSink() const;

    /** Names by value of CLOCK_SINK (0 source, 1 sink). */
    const juce::StringArray clockModeNames{"source", "sink"};

    /** Names by value of LogicLevelToggle (0 = 1.8 V, 1 = 3.3 V). */
    const juce::StringArray logicLevelNames{"1.8", "3.3"};

private:
    static OptionList createOptions (TDMVerb& verb);

    juce::Result selectDefaultSlot (Option& option);
    juce::Result readModuleValue (int parameterId, int& value);
    juce::Result storeModuleNumber (int parameterId, Option& option);
    juce::Result storeClockMode (Option& option);
    juce::Result validateLogicLevel (const juce::String& text) const;
    juce::Result applyLogicLevel (const Option& option);
    juce::Result applyClockMode (const Option& option);
    juce::Result requireMode (bool sink, const juce::String& failureText) const;
    int getBitsPerFrame() const;

    static juce::String nameOf (const juce::StringArray& names, int value);
};

} // namespace velto::cli
