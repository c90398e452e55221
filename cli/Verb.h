#pragma once

#include "Library.h"
#include "OptionType.h"

#include <functional>
#include <vector>

namespace velto::cli
{

/** One command of the command-line program (help, config, mic, tdm, combo,
    headphone, device, ztq).

    A verb owns a table of options. run() turns the command line into option
    values, checks them, runs the option handlers in table order and prints the
    one failure text that may come out; handlers print their own confirmations.
    The table order therefore decides which confirmation comes first and which
    failure wins when several options are wrong.

    Everything is written to standard output, one line per text.

    To add a command: derive from Verb (or ParametricModuleVerb), build its options
    in a static function that receives the verb (handlers capture it and reach
    VeltoAPI through getLibrary()), and add one line to the command table in
    Commands.cpp.
*/
class Verb
{
public:
    //==============================================================================
    /** Slot codes: how module commands carry a module slot. */
    static constexpr int slot1Code = 1000;
    static constexpr int slot2Code = 2000;
    static constexpr int noSlotCode = -1000;

    //==============================================================================
    /** One option of a verb: its key, texts, aliases and handlers, and the value
        parsed from the command line during the verb's one run.
    */
    struct Option
    {
        /** Runs for an option NOT on the command line; may store a default value, or fail. */
        using SetDefault = std::function<juce::Result (Option&)>;
        /** Runs with the value text of an option given with a non-empty value. */
        using Validate = std::function<juce::Result (const juce::String&)>;
        /** Query runs for an option given without a value; apply for one with a value. */
        using Handler = std::function<juce::Result (const Option&)>;
        /** Turns a value into display text. */
        using Format = std::function<juce::String (const Option&, const juce::var&)>;

        Option (const juce::Identifier& identifier,
                juce::String name,
                juce::String description,
                juce::String argumentHint,
                OptionType type,
                juce::StringArray aliases);

        /** True when the argument (up to its first '=') is one of the aliases, case-sensitively. */
        bool matches (const juce::String& argument) const;

        /** The first alias followed by the argument hint, as the usage shows it. */
        juce::String getUsageText() const;

        /** True when value holds an int, bool, double or string. */
        bool hasValue() const;

        /** The value as an integer (int, bool, double or the integer reading of a string). */
        int getIntValue() const;

        juce::Identifier identifier;
        juce::String name;         /**< display name used in confirmations */
        juce::String description;  /**< the right column of the usage table */
        juce::String argumentHint; /**< appended to the first alias in the usage; never read */
        OptionType type;
        juce::StringArray aliases; /**< each written with two leading dashes; the first is shown */

        SetDefault setDefault;
        Validate validate;
        Handler query;
        Handler apply;
        Format format;
        bool hidden = false; /**< left out of the usage, still accepted */

        juce::String valueText; /**< the text after the first '=' of the matching argument */
        juce::var value;        /**< the converted value */
        bool present = false;   /**< an argument matched the option */
    };

    using OptionList = std::vector<Option>;

    //==============================================================================
    /** Creates a verb; the options are copied, the library may be null for verbs
        that only print their usage.
    */
    Verb (Library::Ptr library,
          juce::StringArray aliases,
          juce::String description,
          const juce::ArgumentList& arguments,
          OptionList options,
          bool requiresUnit);

    virtual ~Verb() = default;

    /** Runs the command once and prints its outcome.

        Returns the failure that ended the command (already printed), so the
        program can end with a non-zero status; success when the command worked or
        only its usage was printed.
    */
    virtual juce::Result run();

    /** The query/apply pass: for each option on the command line, in table order,
        apply when it has a value, else query. The first failure ends the pass.
    */
    virtual juce::Result processOptions();

    /** Prints the verb's closing help text (its examples) after the usage. */
    virtual void getHelpText() const = 0;

    /** Prints the verb's usage: heading, usage line, option table, help text. */
    void printUsage() const;

    /** The verb's aliases joined with "|": the word the dispatcher matches. */
    juce::String getCommandOption() const;

    /** The slot code of the ModuleSlot option's value (given or defaulted); noSlotCode without one. */
    int getSlot() const;

    /** A copy of the value of the option with this key; void when it has none. */
    juce::var getOptionValue (const juce::Identifier& identifier) const;

    /** The option with this key, or nullptr. */
    const Option* findOption (const juce::Identifier& identifier) const;

    const juce::StringArray& getAliases() const noexcept { return aliases; }
    const juce::String& getDescription() const noexcept { return description; }
    const OptionList& getOptions() const noexcept { return options; }

    //==============================================================================
    // Option parsing: pure functions over an argument list and an option table.

    /** The text of an argument before its first '=', lower-cased: what duplicates are compared by. */
    static juce::String optionKey (const juce::String& argument);

    /** Fails with "Duplicate option found: '<argument>'" when two arguments (after the
        command word) have the same optionKey; the earliest argument whose key comes
        again is named. Takes n log n in the number of arguments.
    */
    static juce::Result checkDuplicates (const juce::ArgumentList& arguments);

    /** Matches every argument after the command word to the first option that
        accepts it, marks it present and converts its value by the option's type.
        An Integer value with no number to read ("abc") fails with "Invalid value <text>".
    */
    static juce::Result parseArguments (const juce::ArgumentList& arguments, OptionList& options);

    /** C atol: leading blanks, a sign and decimal digits; 0 when there are none. */
    static int readInteger (const juce::String& text);

    /** True when readInteger() finds digits to read, i.e. the text is no plain 0 by default. */
    static bool hasLeadingInteger (const juce::String& text);

    /** Every hexadecimal digit of the text, either case, in order; other characters are skipped. */
    static int readHex (const juce::String& text);

    //==============================================================================
    // Shared functions of all commands.

    /** "yes", "on", "1", "true" give 1; "no", "off", "0", "false" give 0, ignoring case;
        anything else fails with "Invalid boolean parameter".
    */
    static juce::Result parseBoolean (const juce::String& text, int& result);

    /** parseBoolean with the number dropped: the usual validate handler of Boolean options. */
    static juce::Result validateBoolean (const juce::String& text);

    /** Display text of an integer by option type. */
    static juce::String formatValue (int value, OptionType type);

    /** Lower-case hexadecimal digits only (either case when upper case is allowed),
        not above maximum; an empty text passes.
    */
    static juce::Result validateHex (const juce::String& text, int maximum, bool allowUpperCase = false);

    /** Fails with "Unexpected value <text>" when the text is not empty. */
    static juce::Result expectNoValue (const juce::String& text);

    /** Passes for slot codes 1000 and 2000, else "Please specify module slot 1 or 2". */
    static juce::Result checkSlot (int slotCode);

    /** "slot 1", "slot 2" or "unknown slot". */
    static juce::String slotName (int slotCode);

    /** The C interface's slot number: 0, 1, or -1 for no slot. */
    static int slotIndex (int slotCode);

    /** The slot code of a typed slot number. */
    static int parseSlot (const juce::String& text);

    /** The text of a VeltoAPI result code; empty for a code without one. */
    static juce::String errorText (int code);

    /** A failure for a non-zero VeltoAPI result code: its text, or a generic text
        for a code without one, so an unknown failure is never taken for success.
    */
    static juce::Result failureFor (int code);

    /** Makes a legal path of the text, relative to the current folder unless it
        is absolute, and replaces its extension when one is given.
    */
    static juce::File resolveFile (const juce::String& path, const juce::String& extension);

    /** Writes one line to standard output. */
    static void printLine (const juce::String& text);

protected:
    /** The bound VeltoAPI; only valid for verbs built to run (not for usage only). */
    Library& getLibrary() const;

    /** The library pointer as given; null for verbs built only to print their usage. */
    Library::Ptr getLibraryPointer() const noexcept { return library; }

    const juce::ArgumentList& getArguments() const noexcept { return arguments; }

    /** The option with this key, for handlers that need another option's state. */
    Option* findOption (const juce::Identifier& identifier);

private:
    juce::Result applyDefaults();
    juce::Result validateValues();

    juce::StringArray aliases;
    juce::String description;
    Library::Ptr library;
    const juce::ArgumentList& arguments;
    OptionList options;
    bool requiresUnit;

    JUCE_DECLARE_NON_COPYABLE (Verb)
};

} // namespace velto::cli
