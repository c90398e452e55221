#include "MakerLink.h"

#ifndef VELTO_MAKER_LINK_TEXT
    #define VELTO_MAKER_LINK_TEXT "www.velto.example"
#endif

#ifndef VELTO_MAKER_LINK_URL
    #define VELTO_MAKER_LINK_URL "https://www.velto.example/"
#endif

juce::String getMakerLinkText()
{
    // fromUTF8 reads the macro's bytes as UTF-8, so a non-ASCII text set at build time shows
    // correctly.
    return juce::String::fromUTF8 (VELTO_MAKER_LINK_TEXT);
}

juce::URL getMakerLinkURL()
{
    return juce::URL (VELTO_MAKER_LINK_URL);
}

void setUpMakerLink (juce::HyperlinkButton& link)
{
    link.setButtonText (getMakerLinkText());
    link.setURL (getMakerLinkURL());
    // With false, toString leaves out the URL's parameters.
    link.setTooltip (getMakerLinkURL().toString (false));
}

juce::String getMakerNotice (int year)
{
    return "Copyright " + juce::String::fromUTF8 ("\xc2\xa9 ") + juce::String (year) + " Velto";
}
