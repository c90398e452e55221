/*
 * Maps a channel type code to the four skin keys that colour its strip, choosing among the digital
 * input, digital output, analog output and analog input families.
 */
#include "ChannelColours.h"

#include "core/IdentifierTable.h"

ChannelColourKeys getChannelColourKeys (int channelType)
{
    const auto& id = getIdentifierTable();

    switch (channelType)
    {
        case 1:
        case 4:
        case 10:
            return {id.DigitalMeterOutlineColor, id.DigitalInMeterStartColor, id.DigitalInMeterEndColor, id.DigitalInLabelColor};
        case 7:
        case 12:
        case 13:
        case 16:
        case 18:
            return {id.DigitalMeterOutlineColor, id.DigitalOutMeterStartColor, id.DigitalOutMeterEndColor, id.DigitalOutLabelColor};
        default:
            break;
    }

    // Code 10 is caught by the digital input case above, so only the other codes of 11 and over
    // reach this test.
    if (channelType > 10)
        return {id.AnalogMeterOutlineColor, id.AnalogOutMeterStartColor, id.AnalogOutMeterEndColor, id.AnalogOutLabelColor};

    return {id.AnalogMeterOutlineColor, id.AnalogInMeterStartColor, id.AnalogInMeterEndColor, id.AnalogInLabelColor};
}
