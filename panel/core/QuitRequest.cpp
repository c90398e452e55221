/*
 * Decides whether a broadcast text asks the panel to quit: the text must name the application, and
 * one of its command-line tokens, with quotes and one or two leading dashes removed, must be a
 * quit word.
 */
#include "QuitRequest.h"

namespace
{
bool isQuitArgument (juce::String argument)
{
    argument = argument.unquoted();

    // "--" is tested first: testing "-" first would turn "--exit" into "-exit", which matches
    // nothing.
    if (argument.startsWith ("--"))
        argument = argument.substring (2);
    else if (argument.startsWith ("-"))
        argument = argument.substring (1);

    return argument.equalsIgnoreCase ("exit") || argument.equalsIgnoreCase ("quit") || argument == "shutdown";
}
} // namespace

bool isQuitRequest (const juce::String& text, const juce::String& applicationName)
{
    if (!text.contains (applicationName))
        return false;

    const auto handOverPrefix = applicationName + "/";
    const auto arguments = text.startsWith (handOverPrefix) ? text.substring (handOverPrefix.length()) : text;

    for (const auto& argument : juce::StringArray::fromTokens (arguments, true))
        if (isQuitArgument (argument))
            return true;

    return false;
}
