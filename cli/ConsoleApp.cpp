/*
 * Turns the process arguments into a JUCE argument list, refusing any argument that is not valid
 * UTF-8. It then loads the library, registers every command with a JUCE ConsoleApplication and
 * runs the one named by the first argument. Each command's callback builds a fresh verb and
 * records a failure in a shared exit code. After dispatch the deferred module writes are
 * confirmed, which can also turn the exit code into a failure, and a first argument starting with
 * a dash stops the program before dispatch.
 */
#include "ConsoleApp.h"

#include "Commands.h"
#include "Verb.h"

#include "VeltoVersion.h"
#include "session/StrictUTF8.h"

#include <cstring>

namespace velto::cli
{

namespace
{
    constexpr int exitSuccess = 0;
    constexpr int exitFailure = 1;
    constexpr int exitFirstArgumentIsOption = -4;

    juce::String getCommandOption (const Command& command, const Library::Ptr& library)
    {
        // Help answers to "help" alone: its other aliases ("?", "-?") are no command words.
        if (command.isDefault)
            return "help";

        // A throwaway verb with empty arguments is built only to ask it for its command option.
        const juce::ArgumentList noArguments ("veltocli", juce::StringArray());
        return command.create (library, noArguments)->getCommandOption();
    }

    juce::String listCommandWords (const juce::ConsoleApplication& app)
    {
        juce::StringArray words;

        // Only the text before the first '|' is kept, which is the first alias of each command.
        for (const auto& command : app.getCommands())
            words.add (command.commandOption.upToFirstOccurrenceOf ("|", false, false));

        juce::String text;

        // Joins the words as a list: a, b and c give "a, b, or c", and a single word stands alone.
        for (int i = 0; i < words.size(); ++i)
        {
            if (i == words.size() - 1 && i > 0)
                text << "or ";

            text << words[i];

            if (i < words.size() - 1)
                text << ", ";
        }

        return text;
    }

    void printBanner()
    {
        Verb::printLine ({});
        Verb::printLine (juce::String ("Velto QVM Command-Line Interface ") + getVeltoVersionString() + " (x64)");
    }

    /** The argument with every byte outside printable ASCII written as \xNN. */
    juce::String escapedArgument (const char* argument)
    {
        juce::String text;

        // Example: a byte 0xC3 becomes \xc3, and a tab (0x09) becomes \x09, padded to two digits.
        for (auto* byte = reinterpret_cast<const juce::uint8*> (argument); *byte != 0; ++byte)
            text << (*byte >= 0x20 && *byte < 0x7f ? juce::String::charToString ((juce::juce_wchar) *byte)
                                                   : "\\x" + juce::String::toHexString ((int) *byte).paddedLeft ('0', 2));

        return text;
    }
} // namespace

int runConsoleApp (int argc, char* const* argv)
{
    juce::StringArray arguments;

    // argv[0] is skipped here; below it becomes the program name, or veltocli when argc is 0.
    for (int i = 1; i < argc; ++i)
    {
        // Converting such bytes would quietly make another text of them: another file
        // name to write or read, another value.
        if (!velto::session::isStrictUTF8 (reinterpret_cast<const juce::uint8*> (argv[i]), std::strlen (argv[i])))
        {
            printBanner();
            Verb::printLine ({});
            Verb::printLine ("Command line argument '" + escapedArgument (argv[i]) + "' is not valid UTF-8 text");
            return exitFailure;
        }

        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    return runConsoleApp (juce::ArgumentList (argc > 0 ? juce::String::fromUTF8 (argv[0]) : juce::String ("veltocli"), arguments),
                          new Library());
}

int runConsoleApp (const juce::ArgumentList& arguments, Library::Ptr library)
{
    printBanner();

    // A non-empty message from load means the library could not be used, so nothing is registered
    // or run.
    if (auto message = library->load(); message.isNotEmpty())
    {
        Verb::printLine ({});
        Verb::printLine (message);
        return exitFailure;
    }

    Verb::printLine ({});

    int exitCode = exitSuccess;
    juce::ConsoleApplication app;

    for (const auto& command : getCommands())
    {
        // The label serves as both descriptions; the callback captures exitCode by reference,
        // which is valid because findAndRunCommand runs before this function returns.
        juce::ConsoleApplication::Command registration{
            getCommandOption (command, library),
            command.label,
            command.label,
            {},
            [&command, library, &exitCode] (const juce::ArgumentList& args)
            {
                if (command.create (library, args)->run().failed())
                    exitCode = exitFailure;
            }};

        if (command.isDefault)
            app.addDefaultCommand (std::move (registration));
        else
            app.addCommand (std::move (registration));
    }

    // Checked after registration so the message can list the registered command words.
    if (arguments.size() > 0 && arguments[0].text.startsWithChar ('-'))
    {
        Verb::printLine ("The first argument needs to be one of the following commands: " + listCommandWords (app));
        return exitFirstArgumentIsOption;
    }

    app.findAndRunCommand (arguments, true);

    // Settings that VeltoAPI writes only when it shuts down are confirmed here, so a
    // write that failed there is not left reported as done.
    if (library->getDeferredWrites().confirm (*library).failed())
        exitCode = exitFailure;

    return exitCode;
}

} // namespace velto::cli
