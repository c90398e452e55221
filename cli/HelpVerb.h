#pragma once

#include "Verb.h"

namespace velto::cli
{

/** The help command: prints the list of commands, or the usage of one command.

    It is the dispatcher's default command, so it also answers an unknown or
    missing command word. It never calls VeltoAPI.
*/
class HelpVerb : public Verb
{
public:
    HelpVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    /** Prints the usage of the command asked about (the second argument), or the list. */
    juce::Result run() override;

    void getHelpText() const override;

    /** Prints the usage of the command with this word, as "help <word>" would. */
    static void showUsage (const juce::String& commandWord);

private:
    void printCommandList (const std::vector<std::unique_ptr<Verb>>& verbs) const;
};

} // namespace velto::cli
