#pragma once

#include "Verb.h"

namespace velto::cli
{

/** The ztq command: AUX lines, digital I/O mode, word-clock termination,
    impedance mode, the mode of each analog input and output, and a status report
    of the ZTQ unit.

    It addresses no module slot; inputs and outputs are chosen with --channel
    (channel 0 when it is not given).
*/
class ZTQVerb : public Verb
{
public:
    ZTQVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    void getHelpText() const override;

    /** Keyword parsers: the mode number, or -1 for an unknown word (compared lower-cased). */
    static int parseDigitalIOMode (const juce::String& text);
    static int parseInputMode (const juce::String& text);
    static int parseOutputMode (const juce::String& text);

    /** Display names of the modes; "Unknown" for any other value. */
    static juce::String getDigitalIOModeName (int mode);
    static juce::String getInputModeName (int mode);
    static juce::String getOutputModeName (int mode);

    /** The --channel value; 0 when it is absent or has no value. */
    int getChannel() const;

private:
    static OptionList createOptions (ZTQVerb& verb);

    juce::Result setAuxOut (const Option& option);
    juce::Result readAuxOut();
    juce::Result readAuxIn();
    juce::Result setDigitalIOMode (const Option& option);
    juce::Result readDigitalIOMode();
    juce::Result setSwitch (int (*Library::*set) (int), const Option& option, const juce::String& what);
    juce::Result readSwitch (int (*Library::*get) (int*), const juce::String& label);

    /** The analog inputs and outputs differ only in range, texts and exports. */
    struct ChannelModes
    {
        unsigned int lastChannel;
        const char* applyRangeFailure;
        const char* queryRangeFailure;
        const char* word; /**< "Input" or "Output" */
        int (*parse) (const juce::String&);
        juce::String (*name) (int);
        int (*Library::*set) (int channel, int mode);
        int (*Library::*get) (int channel, int* mode);
    };

    static const ChannelModes inputModes, outputModes;

    juce::Result setChannelMode (const ChannelModes& modes, const Option& option);
    juce::Result readChannelMode (const ChannelModes& modes);
    juce::Result printStatus();
};

} // namespace velto::cli
