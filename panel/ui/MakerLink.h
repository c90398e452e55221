#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/*
    The maker's web site as the settings page and the About dialog link to it. Its text
    and address are one build setting (VELTO_MAKER_LINK_TEXT and VELTO_MAKER_LINK_URL,
    see panel/CMakeLists.txt), so a deployment changes both places at once.
*/

/** The text the link shows. */
juce::String getMakerLinkText();

/** The address the link opens. */
juce::URL getMakerLinkURL();

/** Gives a hyperlink button the maker's text and address; its tooltip shows the address. */
void setUpMakerLink (juce::HyperlinkButton& link);

/** The maker's one-line notice with a year, e.g. "Copyright © 2026 Velto". */
juce::String getMakerNotice (int year);
