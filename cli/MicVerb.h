#pragma once

#include "Verb.h"

namespace velto::cli
{

/** The mic command: gain, constant-current (IEPE) power, calibration signal and
    TEDS data of one MIC input.

    Inputs are numbered 1-8 over both slots ("flat addressing"), or 1-4 within the
    slot given with --slot. Gains are typed in dB (QVM units also take the factors
    1, 10 and 100) and cross VeltoAPI as linear gain codes.
*/
class MicVerb : public Verb
{
public:
    MicVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    //==============================================================================
    /** Sets an input's gain from a value as a user types it and prints
        "Set <label> gain to <dB> dB". Also used when a session file is loaded.

        The gain code goes through QVM_setInputGain on every unit, so the input's module
        decides whether it takes the code. When apiResult is given it receives that
        export's result code (0 when the export was not called).
    */
    static juce::Result setGain (Library& api, int channel, int gainValue, const juce::String& label, int* apiResult = nullptr);

    /** Switches an input's constant-current power and prints the confirmation.
        Also used when a session file is loaded.
    */
    static juce::Result setConstantCurrent (Library& api, int channel, int state, const juce::String& label);

    /** Gain code to dB and back by the fixed tables; -1 for anything not in them. */
    static int qvmGainCodeToDecibels (int code);
    static int ztqGainCodeToDecibels (int code);
    static int qvmDecibelsToGainCode (int decibels);
    static int ztqDecibelsToGainCode (int decibels);

    /** Turns the TEDS JSON text of VeltoAPI into the CSV table of a TEDS export
        (lines end with CR LF; fields that need it are quoted as RFC 4180 says).
    */
    static juce::Result tedsJSONToCSV (const juce::String& json, juce::String& csv, const juce::String& inputName);

    //==============================================================================
    /** The 0-based input channel that VeltoAPI is called with. */
    int getChannel() const;

    /** "MIC" and the channel number plus one. */
    juce::String getInputName() const;

    /** True when --slot was on the command line (a default stored for it does not count). */
    bool isSlotGiven() const;

    /** The --input value minus 1. */
    int getInputIndex() const;

private:
    static OptionList createOptions (MicVerb& verb);

    bool isZTQ() const;
    juce::Result checkChannel() const;
    juce::Result selectDefaultSlot (Option& option);
    juce::Result validateSlot (const juce::String& text);
    juce::Result querySlot() const;

    juce::Result queryGain();
    juce::Result queryConstantCurrent();
    juce::Result queryCalibrationSignal();
    juce::Result setCalibrationSignal (int on);

    juce::Result readTEDS (juce::String& json);
    juce::Result printTEDS();
    juce::Result exportTEDS (const Option& option);
};

} // namespace velto::cli
