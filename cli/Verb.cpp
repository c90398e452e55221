/*
 * Runs a command's options through a fixed pipeline and supplies the parsing, formatting and error
 * helpers that the commands share. run first checks the unit and refuses repeated keys. It then
 * matches each argument to an option and stores its text and typed value. Next, absent options
 * take defaults and the given values are validated. Finally each present option's apply handler
 * runs when it has a value, or its query handler when it has none. Each stage stops at the first
 * failure, whose message is printed and returned, and every stage walks the option table in table
 * order, not command-line order.
 */
#include "Verb.h"

#include "HelpVerb.h"
#include "Identifiers.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>

namespace velto::cli
{

namespace
{
    // printUsage wraps the synopsis so each line stays under this many characters.
    constexpr int usageLineLimit = 80;

    // True for --name but not for ---name or a single dash; aliases in other forms are matched
    // with -- put in front.
    bool isLongOptionForm (const juce::String& text)
    {
        return text.startsWith ("--") && text[2] != '-';
    }

    // The empty var that parseArguments stores for a bare option is none of these, so a bare
    // option counts as having no value.
    bool holdsPlainValue (const juce::var& value)
    {
        return value.isInt() || value.isBool() || value.isDouble() || value.isString();
    }
} // namespace

//==============================================================================
Verb::Option::Option (const juce::Identifier& id,
                      juce::String optionName,
                      juce::String optionDescription,
                      juce::String hint,
                      OptionType optionType,
                      juce::StringArray optionAliases)
    : identifier (id),
      name (std::move (optionName)),
      description (std::move (optionDescription)),
      argumentHint (std::move (hint)),
      type (optionType),
      aliases (std::move (optionAliases))
{
}

bool Verb::Option::matches (const juce::String& argument) const
{
    // Only the text before '=' is compared, case-sensitively, so --slot=2 matches an alias written
    // as slot or --slot.
    const auto key = argument.upToFirstOccurrenceOf ("=", false, false);

    for (const auto& alias : aliases)
        if (key == (isLongOptionForm (alias) ? alias : "--" + alias))
            return true;

    return false;
}

juce::String Verb::Option::getUsageText() const
{
    // The first alias is the one shown in usage, followed by the argument hint.
    return aliases[0] + argumentHint;
}

bool Verb::Option::hasValue() const
{
    return holdsPlainValue (value);
}

int Verb::Option::getIntValue() const
{
    // Text values, as OnOff and Text options hold, are read as a leading decimal integer.
    if (value.isString())
        return readInteger (value.toString());

    return static_cast<int> (value);
}

//==============================================================================
Verb::Verb (Library::Ptr libraryToUse,
            juce::StringArray verbAliases,
            juce::String verbDescription,
            const juce::ArgumentList& commandArguments,
            OptionList optionTable,
            bool needsUnit)
    : aliases (std::move (verbAliases)),
      description (std::move (verbDescription)),
      library (std::move (libraryToUse)),
      arguments (commandArguments),
      options (std::move (optionTable)),
      requiresUnit (needsUnit)
{
}

juce::Result Verb::run()
{
    // Only the command name was given, so this command's usage is shown and the run succeeds
    // without touching the unit.
    if (arguments.size() <= 1)
    {
        HelpVerb::showUsage (arguments[0].text);
        return juce::Result::ok();
    }

    auto result = juce::Result::ok();

    // Checked before parsing, so a missing device is reported even when the arguments are also
    // wrong.
    if (requiresUnit && getLibrary().QVM_isQVMConnected() == 0)
        result = juce::Result::fail ("Velto USB device not detected");

    if (result.wasOk())
        result = checkDuplicates (arguments);

    if (result.wasOk())
        result = parseArguments (arguments, options);

    if (result.wasOk())
        result = applyDefaults();

    if (result.wasOk())
        result = validateValues();

    if (result.wasOk())
        result = processOptions();

    if (result.failed())
        printLine (result.getErrorMessage());

    return result;
}

juce::Result Verb::applyDefaults()
{
    for (auto& option : options)
    {
        // Options on the command line keep their own value, even bare ones. present stays false
        // after a default, so processOptions never applies a default.
        if (option.present || !option.setDefault)
            continue;

        if (auto result = option.setDefault (option); result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result Verb::validateValues()
{
    for (auto& option : options)
    {
        // Bare options, which only query, and options without a validator are skipped; stored
        // defaults are not validated here.
        if (!option.present || option.valueText.isEmpty() || !option.validate)
            continue;

        if (auto result = option.validate (option.valueText); result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result Verb::processOptions()
{
    for (const auto& option : options)
    {
        if (!option.present)
            continue;

        // A bare option queries its setting and one with a value applies it; an option lacking the
        // matching handler is passed over.
        const auto& handler = option.hasValue() ? option.apply : option.query;

        if (!handler)
            continue;

        if (auto result = handler (option); result.failed())
            return result;
    }

    return juce::Result::ok();
}

//==============================================================================
void Verb::printUsage() const
{
    // The longest visible usage text sets the width of the first column.
    int width = 0;

    for (const auto& option : options)
        if (!option.hidden)
            width = juce::jmax (width, option.getUsageText().length());

    printLine (aliases[0] + " command: " + description);
    printLine ({});

    juce::String line = "veltocli " + aliases[0];

    for (const auto& option : options)
    {
        const auto usage = option.getUsageText();

        if (option.hidden || usage.isEmpty())
            continue;

        const auto item = "[" + usage + "]";

        // For example, a 75-character line and a 10-character item start a new line, indented by
        // three spaces.
        if (line.length() + item.length() < usageLineLimit)
        {
            line << " " << item;
        }
        else
        {
            printLine (line);
            line = "   " + item;
        }
    }

    if (line.isNotEmpty())
        printLine (line);

    printLine ({});
    printLine (juce::String ("Option").paddedRight (' ', width + 2) + "Description");
    printLine (juce::String ("------").paddedRight ('-', width) + "  -----------");

    for (const auto& option : options)
        if (!option.hidden)
            printLine (option.getUsageText().paddedRight (' ', width + 1) + " " + option.description);

    if (options.empty())
        printLine ({});

    getHelpText();
}

juce::String Verb::getCommandOption() const
{
    return aliases.joinIntoString ("|");
}

int Verb::getSlot() const
{
    const auto value = getOptionValue (getIdentifiers().ModuleSlot);

    // An absent slot option, or a bare one, gives noSlotCode; only the numbers 1 and 2 map to a
    // slot code.
    if (value.isVoid())
        return noSlotCode;

    const auto number = value.isString() ? readInteger (value.toString()) : static_cast<int> (value);
    return number == 1 ? slot1Code : (number == 2 ? slot2Code : noSlotCode);
}

juce::var Verb::getOptionValue (const juce::Identifier& identifier) const
{
    // A bare option's empty value is returned as void, the same as for an unknown identifier.
    if (auto* option = findOption (identifier); option != nullptr && option->hasValue())
        return option->value;

    return {};
}

const Verb::Option* Verb::findOption (const juce::Identifier& identifier) const
{
    for (const auto& option : options)
        if (option.identifier == identifier)
            return &option;

    return nullptr;
}

Verb::Option* Verb::findOption (const juce::Identifier& identifier)
{
    // Shares the search with the const version; the returned option belongs to this non-const
    // verb.
    return const_cast<Option*> (static_cast<const Verb&> (*this).findOption (identifier));
}

Library& Verb::getLibrary() const
{
    jassert (library != nullptr); // verbs built only to print their usage have no library
    return *library;
}

//==============================================================================
juce::String Verb::optionKey (const juce::String& argument)
{
    // Keys are lowercased, so --Slot=1 and --slot=2 collide, while two different aliases of one
    // option do not.
    return argument.upToFirstOccurrenceOf ("=", false, false).toLowerCase();
}

juce::Result Verb::checkDuplicates (const juce::ArgumentList& arguments)
{
    // Counting the keys first keeps a long command line cheap; the first argument whose
    // key occurs again is the earlier one of the first repeated pair.
    std::map<juce::String, int> keyCounts;

    // Index 0 is the command name, so counting starts at 1.
    for (int i = 1; i < arguments.size(); ++i)
        ++keyCounts[optionKey (arguments[i].text)];

    for (int i = 1; i < arguments.size(); ++i)
        if (keyCounts[optionKey (arguments[i].text)] > 1)
            return juce::Result::fail ("Duplicate option found: '" + arguments[i].text + "'");

    return juce::Result::ok();
}

juce::Result Verb::parseArguments (const juce::ArgumentList& arguments, OptionList& options)
{
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto text = arguments[i].text;
        // The first option in table order with a matching alias takes the argument.
        auto match = std::find_if (options.begin(), options.end(), [&] (const Option& o)
                                   { return o.matches (text); });

        if (match == options.end())
            return juce::Result::fail ("Unknown command line argument '" + text + "'");

        auto& option = *match;
        option.present = true;
        // Cleared so a bare option is left without a value and will be queried.
        option.value = juce::var();
        // A value is taken only from a long-form argument with '='; everything after the first '='
        // is kept, even another '='.
        option.valueText = (isLongOptionForm (text) && text.indexOfChar ('=') > 0)
                               ? text.fromFirstOccurrenceOf ("=", false, false)
                               : juce::String();

        if (option.valueText.isEmpty())
            continue;

        switch (option.type)
        {
            case OptionType::Integer:
                // Letters alone would read as 0 and set that: refuse them before anything is sent.
                if (!hasLeadingInteger (option.valueText))
                    return juce::Result::fail ("Invalid value " + option.valueText);

                option.value = readInteger (option.valueText);
                break;

            case OptionType::Hex:
                // A leading 0x is dropped before the text is read as hexadecimal.
                if (option.valueText.startsWith ("0x"))
                    option.valueText = option.valueText.substring (2);

                option.value = readHex (option.valueText);
                break;

            case OptionType::Double:
                option.value = option.valueText.getDoubleValue();
                break;

            case OptionType::Boolean:
            {
                int flag = 0;

                // An unknown word fails the parse here, before any default reads the module.
                if (auto result = parseBoolean (option.valueText, flag); result.failed())
                    return result;

                option.value = flag != 0;
                break;
            }

            case OptionType::OnOff:
            case OptionType::Text:
            default:
                option.value = option.valueText;
                break;
        }
    }

    return juce::Result::ok();
}

bool Verb::hasLeadingInteger (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    char* end = nullptr;
    // strtol skips leading spaces and a sign, so "  -3x" counts as starting with an integer; end
    // moves only when digits were read.
    std::strtol (start, &end, 10);
    return end != start;
}

int Verb::readInteger (const juce::String& text)
{
    const auto number = std::strtol (text.toRawUTF8(), nullptr, 10);
    // Values beyond the 32-bit range are clamped rather than wrapped; for example, 99999999999
    // becomes 2147483647.
    return static_cast<int> (juce::jlimit<long> (INT32_MIN, INT32_MAX, number));
}

int Verb::readHex (const juce::String& text)
{
    return text.getHexValue32();
}

//==============================================================================
juce::Result Verb::parseBoolean (const juce::String& text, int& result)
{
    // Matched ignoring case, so On and TRUE count; any word outside both sets fails.
    for (auto word : {"yes", "on", "1", "true"})
    {
        if (text.equalsIgnoreCase (word))
        {
            result = 1;
            return juce::Result::ok();
        }
    }

    for (auto word : {"no", "off", "0", "false"})
    {
        if (text.equalsIgnoreCase (word))
        {
            result = 0;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("Invalid boolean parameter");
}

juce::Result Verb::validateBoolean (const juce::String& text)
{
    int ignored = 0;
    return parseBoolean (text, ignored);
}

juce::String Verb::formatValue (int value, OptionType type)
{
    switch (type)
    {
        case OptionType::Hex:
            return juce::String::toHexString (value);

        case OptionType::OnOff:
            return value != 0 ? "on" : "off";

        case OptionType::Boolean:
            return value != 0 ? "enabled" : "disabled";

        case OptionType::Integer:
        case OptionType::Double:
        case OptionType::Text:
        default:
            return juce::String (value);
    }
}

juce::Result Verb::validateHex (const juce::String& text, int maximum, bool allowUpperCase)
{
    if (!text.containsOnly (allowUpperCase ? "0123456789abcdefABCDEF" : "0123456789abcdef"))
        return juce::Result::fail ("Invalid hexadecimal value " + text);

    // Read wide, so a long text cannot wrap round into a small or negative number.
    uint64_t value = 0;

    // Once past UINT32_MAX the value is held at UINT32_MAX + 1, so the comparison below still sees
    // it as too large.
    for (auto c : text)
        value = juce::jmin<uint64_t> ((value << 4) | (uint64_t) juce::CharacterFunctions::getHexDigitValue (c), UINT32_MAX + 1ull);

    // A negative maximum refuses every value.
    if (maximum < 0 || value > (uint64_t) maximum)
        return juce::Result::fail ("Invalid value " + text);

    return juce::Result::ok();
}

juce::Result Verb::expectNoValue (const juce::String& text)
{
    if (text.isNotEmpty())
        return juce::Result::fail ("Unexpected value " + text);

    return juce::Result::ok();
}

juce::Result Verb::checkSlot (int slotCode)
{
    // noSlotCode and any other code are refused.
    if (slotCode == slot1Code || slotCode == slot2Code)
        return juce::Result::ok();

    return juce::Result::fail ("Please specify module slot 1 or 2");
}

juce::String Verb::slotName (int slotCode)
{
    if (slotCode == slot1Code)
        return "slot 1";

    if (slotCode == slot2Code)
        return "slot 2";

    return "unknown slot";
}

int Verb::slotIndex (int slotCode)
{
    if (slotCode == slot1Code)
        return 0;

    if (slotCode == slot2Code)
        return 1;

    return -1;
}

int Verb::parseSlot (const juce::String& text)
{
    // Any other number, and text without one, gives noSlotCode.
    switch (readInteger (text))
    {
        case 1:
            return slot1Code;
        case 2:
            return slot2Code;
        default:
            return noSlotCode;
    }
}

juce::String Verb::errorText (int code)
{
    switch (code)
    {
        case -1:
            return "QVM library not initialized";
        case -2:
            return "Invalid input channel";
        case -3:
            return "Invalid output channel";
        case -4:
            return "Invalid API parameter";
        case -5:
            return "Invalid parameter buffer size";
        case -6:
            return "QVM not found";
        case -7:
            return "USB command failed";
        case -8:
            return "Invalid module slot specified";
        case -9:
            return "Not supported for this QVM";
        case -10:
            return "No TEDS device detected";
        case -11:
            return "Invalid value";
        case -12:
            return "Missing parameter";
        case -13:
            return "Timed out";
        default:
            return {};
    }
}

juce::Result Verb::failureFor (int code)
{
    // Only failing codes may be passed, since 0 is VeltoAPI's success result.
    jassert (code != 0);
    const auto text = errorText (code);
    // Codes that errorText does not list are reported with their number.
    return juce::Result::fail (text.isNotEmpty() ? text : "VeltoAPI call failed with result code " + juce::String (code));
}

juce::File Verb::resolveFile (const juce::String& path, const juce::String& extension)
{
    const auto legalPath = juce::File::createLegalPathName (path);
    // Illegal characters are removed first, and a relative path is taken from the current working
    // directory.
    auto file = juce::File::isAbsolutePath (legalPath) ? juce::File (legalPath)
                                                       : juce::File::getCurrentWorkingDirectory().getChildFile (legalPath);

    // withFileExtension replaces any extension the path already had.
    if (extension.isNotEmpty())
        file = file.withFileExtension (extension);

    return file;
}

void Verb::printLine (const juce::String& text)
{
    std::cout << text.toRawUTF8() << '\n';
}

} // namespace velto::cli
