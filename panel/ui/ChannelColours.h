#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The skin keys (of the skin's Channel child) that colour one channel: the meter's
    outline, the two ends of its gradient and the text of the channel's name and
    readout.

    The channel type code that the module reports decides the family: 1, 4 and 10
    are digital inputs; 7, 12, 13, 16 and 18 digital outputs; any other code above
    10 an analog output; any other up to 10 an analog input.
*/
struct ChannelColourKeys
{
    juce::Identifier meterOutline, meterStart, meterEnd, label;
};

/** The colour keys of a channel type's family. */
ChannelColourKeys getChannelColourKeys (int channelType);
