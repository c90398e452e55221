#pragma once

#include <juce_core/juce_core.h>

/** The rule by which a text on the broadcast bus ends the running control panel
    without offering to save: a second start with "quit" on its command line, or a
    request from another program of the user.

    The text must hold the application's name (case-sensitive), and one of its
    arguments must be "exit" or "quit" in any case, also with a leading "-" or "--",
    or "shutdown" in lower case. The arguments are what follows "<name>/" in a
    second start's hand-over, else the whole text split as a command line (a quoted
    part is one argument). A path that merely contains "exit" is no such argument.
*/
bool isQuitRequest (const juce::String& text, const juce::String& applicationName);
