/*
 * Answers help by building every command afresh with an empty argument list. The help command only
 * reads the aliases, descriptions and usage of those commands. It then prints either one command's
 * usage or the whole table of commands.
 */
#include "HelpVerb.h"

#include "Commands.h"

namespace velto::cli
{

namespace
{
    constexpr int commandColumnWidth = 10;
}

HelpVerb::HelpVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), {"help", "?", "-?", "/?"}, "Show more information about a command", commandArguments, {}, false)
{
}

juce::Result HelpVerb::run()
{
    // The commands are built with no words, so none of them sees the arguments given to help.
    const juce::ArgumentList noArguments ("veltocli", juce::StringArray());
    const auto verbs = createVerbsInHelpOrder (getLibraryPointer(), noArguments);

    if (getArguments().size() > 1)
    {
        // Only the word after "help" is used; later words are ignored. It is lowercased before the
        // alias lookup, so "HP" finds the headphone command.
        const auto word = getArguments()[1].text;

        for (const auto& verb : verbs)
        {
            if (verb->getAliases().contains (word.toLowerCase()))
            {
                verb->printUsage();
                return juce::Result::ok();
            }
        }

        // An unknown word is reported, but help still succeeds.
        printLine ("Unrecognized command '" + word + "'");
        return juce::Result::ok();
    }

    printCommandList (verbs);
    return juce::Result::ok();
}

void HelpVerb::printCommandList (const std::vector<std::unique_ptr<Verb>>& verbs) const
{
    printLine ("veltocli <command> [option....]");
    printLine ({});
    printLine ("Command     Description");
    printLine ("-------     -----------");

    // Each row shows the command's first alias, padded to ten columns. For example, "headphone" (9
    // characters) gets one space, and a longer alias pushes its description to the right.
    for (const auto& verb : verbs)
        printLine (" " + verb->getAliases()[0].paddedRight (' ', commandColumnWidth) + " " + verb->getDescription());

    printLine ({});
    getHelpText();
}

void HelpVerb::getHelpText() const
{
    printLine ("'veltocli help <command>' will show the options for that command. For example:");
    printLine ({});
    printLine ("   veltocli help mic");
}

void HelpVerb::showUsage (const juce::String& commandWord)
{
    const juce::ArgumentList arguments ("veltocli", juce::StringArray ("help", commandWord));
    // It runs with a null library, which works because help never calls VeltoAPI.
    HelpVerb (nullptr, arguments).run();
}

} // namespace velto::cli
