/*
 * Checks isQuitRequest against a table of texts, each paired with whether it must count as a
 * request to quit. Going by the table, the application name must appear with its exact case. One
 * whole argument, which may be quoted, must be quit or exit in any case with up to two dashes, or
 * shutdown in lower case. A word inside a path or a longer word does not count.
 */
#include "panel/core/QuitRequest.h"

#include <gtest/gtest.h>

namespace
{
// Matched with its exact case, so "velto control panel/quit" is refused.
const juce::String applicationName ("Velto Control Panel");

struct QuitCase
{
    const char* text;
    bool quits;
};

// A second start hands over "<name>/<command line>"; other programs send any text.
const QuitCase quitCases[] = {
    {"Velto Control Panel/quit", true},
    {"Velto Control Panel/QUIT", true},
    {"Velto Control Panel/eXit", true},
    {"Velto Control Panel/--exit", true},
    {"Velto Control Panel/-Quit", true},
    {"Velto Control Panel/shutdown", true},
    {"Velto Control Panel/--shutdown", true},
    {"Velto Control Panel/SHUTDOWN", false},
    {"Velto Control Panel/Shutdown", false},
    {"Velto Control Panel/", false},
    {"Velto Control Panel/--minimised", false},
    {"Velto Control Panel//home/lab/exit/session.qvmsession", false},
    {"Velto Control Panel/\"/home/lab/my exit/quit.qvmsession\"", false},
    {"Velto Control Panel/exit-plan.qvmsession", false},
    {"Velto Control Panel/---exit", false},
    {"Velto Control Panel/\"quit\"", true},
    {"Velto Control Panel/--verbose quit", true},
    {"please quit, Velto Control Panel", false}, // "quit," is no argument "quit"
    {"please quit Velto Control Panel", true},
    {"quit", false},
    {"Velto QVM control change", false},
    {"velto control panel/quit", false},
    {"Velto Control Panel/quitting", false},
};
} // namespace

// The failing text is streamed into each failure, so the message shows which row failed.
TEST (QuitRequest, NeedsTheNameAndAQuitArgument)
{
    for (const auto& quitCase : quitCases)
        EXPECT_EQ (isQuitRequest (quitCase.text, applicationName), quitCase.quits) << quitCase.text;
}
