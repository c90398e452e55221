/*
 * Builds the text of each AT command from a table indexed by its kind, and parses the module's
 * reply lines into the views' value trees. handleResponse picks a handler by kind. Each handler
 * looks at one line, may keep partial results in the command's fields (the value, address, name,
 * or the OK and PAIR flags), and returns true only on the line that ends the command. Some
 * handlers write the tree on each matching line; others hold what they read until the closing OK.
 * The number and byte helpers at the end turn raw replies into checked text.
 */
#include "ATCommand.h"

#include "core/IdentifierTable.h"
#include "core/Settings.h"

#include "session/StrictUTF8.h"

#include <optional>

namespace
{
// One table row: the kind it belongs to, the text sent, whether the target address is appended to
// it, and the tree kind handleResponse expects.
struct CommandRow
{
    ATCommand::Kind kind;
    const char* text;
    bool carriesAddress;
    ATCommand::TreeKind tree;
};

using Tree = ATCommand::TreeKind;

// In the order of ATCommand::Kind; queryRegister's text is built around its number.
constexpr CommandRow commandRows[] = {
    {ATCommand::Kind::queryRegister, "ATS", false, Tree::none},
    {ATCommand::Kind::hfpAudioOff, "AT+HFGR", false, Tree::profile},
    {ATCommand::Kind::hfpAudioOn, "AT+HFGA", false, Tree::profile},
    {ATCommand::Kind::a2dpPause, "AT+APU", false, Tree::profile},
    {ATCommand::Kind::a2dpPlay, "AT+APR", false, Tree::profile},
    {ATCommand::Kind::hfpHangUp, "AT+HFGH", false, Tree::profile},
    {ATCommand::Kind::hfpConnect, "AT+HFGD", true, Tree::profile},
    {ATCommand::Kind::hangUpAll, "ATH*", false, Tree::none},
    {ATCommand::Kind::a2dpConnect, "AT+APD", true, Tree::profile},
    {ATCommand::Kind::unpair, "AT+BTD", true, Tree::device},
    {ATCommand::Kind::pair, "AT+BTW", true, Tree::device},
    {ATCommand::Kind::inquiry, "AT+BTI", false, Tree::radio},
    {ATCommand::Kind::readProfileAddresses, "ATI54", false, Tree::radio},
    {ATCommand::Kind::readHFPState, "ATI66", false, Tree::profile},
    {ATCommand::Kind::readA2DPState, "ATI61", false, Tree::profile},
    {ATCommand::Kind::readPairedDevices, "AT+BTT?", false, Tree::radio},
    {ATCommand::Kind::readRadioAddress, "ATI4", false, Tree::radio},
    {ATCommand::Kind::readRadioName, "AT+BTN?", false, Tree::radio},
};

// Finds a kind's row by using the enum's value as the index, so commandRows must list the kinds in
// enum order. The assertion catches a misplaced row in debug builds.
const CommandRow& getRow (ATCommand::Kind kind)
{
    const auto& row = commandRows[(size_t) kind];
    jassert (row.kind == kind);
    return row;
}

// The int a line stands for when it is exactly that int's decimal text. Parsed by hand:
// juce::String::getIntValue overflows on long digit runs and on the smallest int.
std::optional<int> readDecimalNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;

    // At most ten digits keeps the magnitude well within what getLargeIntValue reads exactly, so
    // the range check below sees the true value.
    if (digits.isEmpty() || digits.length() > 10 || !digits.containsOnly ("0123456789"))
        return {};

    const auto magnitude = digits.getLargeIntValue();
    const auto value = trimmed.startsWithChar ('-') ? -magnitude : magnitude;

    // Example: "2147483648" passes the digit check but is above the int maximum and is refused,
    // while "-2147483648" fits.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return {};

    // The number must print back as the trimmed text. "-0" prints as "0" and "042" as "42", so
    // both are refused here.
    if (juce::String (value) != trimmed)
        return {};

    return (int) value;
}

// addTokens splits on any break character and keeps text between quote characters together.
// Indexing past the end of the result gives an empty string, so callers may index without a size
// check.
juce::StringArray split (const juce::String& line, const char* breakCharacters, const char* quoteCharacters)
{
    juce::StringArray tokens;
    tokens.addTokens (line, breakCharacters, quoteCharacters);
    return tokens;
}

bool startsWithQuote (const juce::String& text)
{
    return text.startsWithChar ('"') || text.startsWithChar ('\'');
}

void setProfileState (juce::ValueTree profile, int state)
{
    profile.setProperty (getIdentifierTable().ProfileState, state, nullptr);
}

// Appends a new BluetoothDevice with the given address under BluetoothDevices, creating that child
// when needed. Every call adds a child, even if the address is already listed. An invalid radio
// yields an invalid device, on which the callers' setProperty writes nothing.
juce::ValueTree addDevice (juce::ValueTree radio, const juce::String& addressText)
{
    const auto& ids = getIdentifierTable();
    auto devices = radio.getOrCreateChildWithName (ids.BluetoothDevices, nullptr);

    if (!devices.isValid())
        return {};

    juce::ValueTree device (ids.BluetoothDevice);
    device.setProperty (ids.BluetoothAddress, addressText, nullptr);
    devices.appendChild (device, nullptr);
    return device;
}
} // namespace

//==============================================================================
ATCommand::ATCommand (Kind kindToUse, const BluetoothAddress& target, int startingState, int registerToQuery)
    : kind (kindToUse),
      targetAddress (target),
      startingProfileState (startingState),
      registerNumber (registerToQuery)
{
}

// Example: queryRegister with register 12 gives "ATS12?". pair gives "AT+BTW" followed by the
// target's command text. Commands without an address send their table text alone.
juce::String ATCommand::getCommandText() const
{
    const auto& row = getRow (kind);

    if (kind == Kind::queryRegister)
        return row.text + juce::String (registerNumber) + "?";

    return row.text + (row.carriesAddress ? targetAddress.toCommandText() : juce::String());
}

ATCommand::TreeKind ATCommand::getTreeKind() const noexcept
{
    return getRow (kind).tree;
}

bool ATCommand::handleResponse (const juce::String& line, juce::ValueTree tree)
{
    // The state numbers passed are the ones each kind sets. readHFPState accepts reported states
    // up to 6 and readA2DPState up to 2.
    switch (kind)
    {
        case Kind::queryRegister:
            return handleRegisterValue (line);
        case Kind::hfpAudioOff:
        case Kind::a2dpPlay:
            return handleProfileStateOnOK (line, tree, 1);
        case Kind::hfpAudioOn:
        case Kind::a2dpPause:
            return handleProfileStateOnOK (line, tree, 2);
        case Kind::hfpHangUp:
            return handleHFPHangUp (line, tree);
        case Kind::hfpConnect:
            return handleHFPConnect (line, tree);
        case Kind::hangUpAll:
            return handleHangUpAll (line);
        case Kind::a2dpConnect:
            return handleA2DPConnect (line, tree);
        case Kind::unpair:
            return handleUnpair (line, tree);
        case Kind::pair:
            return handlePair (line, tree);
        case Kind::inquiry:
            return handleInquiry (line, tree);
        case Kind::readProfileAddresses:
            return handleProfileAddresses (line, tree);
        case Kind::readHFPState:
            return handleStateQuery (line, tree, 6);
        case Kind::readA2DPState:
            return handleStateQuery (line, tree, 2);
        case Kind::readPairedDevices:
            return handlePairedDevices (line, tree);
        case Kind::readRadioAddress:
            return handleRadioAddress (line, tree);
        case Kind::readRadioName:
            return handleRadioName (line, tree);
    }

    // Reached only for a value outside the enumerators; such a command never finishes.
    return false;
}

//==============================================================================
bool ATCommand::handleRegisterValue (const juce::String& line)
{
    // A number line is the register's value and keeps the command open. OK or "ERROR 001" ends it
    // whether or not a value came, leaving receivedValue at -1 when none did.
    if (const auto value = readDecimalNumber (line))
    {
        receivedValue = *value;
        return false;
    }

    return line == "OK" || line == "ERROR 001";
}

bool ATCommand::handleProfileStateOnOK (const juce::String& line, juce::ValueTree profile, int state)
{
    // Only a plain OK finishes, and the profile's state is written then, not before.
    if (line != "OK")
        return false;

    setProfileState (profile, state);
    return true;
}

bool ATCommand::handleHFPHangUp (const juce::String& line, juce::ValueTree profile)
{
    // "ERROR 005" ends the hang-up with the profile's state untouched. Any line containing NO
    // CARRIER sets it to 0.
    if (line == "ERROR 005")
        return true;

    if (!line.contains ("NO CARRIER"))
        return false;

    setProfileState (profile, 0);
    return true;
}

bool ATCommand::handleHFPConnect (const juce::String& line, juce::ValueTree profile)
{
    // A CONNECT line always ends the command. The profile becomes state 2 only when the line's
    // second token (split on spaces and commas, double quotes kept together) equals the target's
    // command text.
    if (line.startsWith ("CONNECT"))
    {
        if (split (line, " ,", "\"")[1] == targetAddress.toCommandText())
            setProfileState (profile, 2);

        return true;
    }

    // Other lines keep the command open. NO CARRIER or ERROR sets state 0; anything else puts back
    // the starting state, which is -1 by default.
    if (line.startsWith ("NO CARRIER") || line.startsWith ("ERROR"))
        setProfileState (profile, 0);
    else
        setProfileState (profile, startingProfileState);

    return false;
}

bool ATCommand::handleHangUpAll (const juce::String& line)
{
    // Finishes on NO CARRIER and writes no tree, in line with its TreeKind of none.
    return line.startsWith ("NO CARRIER");
}

bool ATCommand::handleA2DPConnect (const juce::String& line, juce::ValueTree profile)
{
    // "ERROR 077" ends the command just like a CONNECT line. This split gives no quote characters,
    // so any quotes stay part of the tokens.
    if (line.startsWith ("CONNECT") || line == "ERROR 077")
    {
        if (split (line, " ,", "")[1] == targetAddress.toCommandText())
            setProfileState (profile, 2);

        return true;
    }

    // NO CARRIER or "ERROR 014" finishes with the profile at state 0. Any other line restores the
    // starting state and keeps the command open.
    if (line.startsWith ("NO CARRIER") || line == "ERROR 014")
    {
        setProfileState (profile, 0);
        return true;
    }

    setProfileState (profile, startingProfileState);
    return false;
}

bool ATCommand::handleUnpair (const juce::String& line, juce::ValueTree device)
{
    // Only OK finishes, and it clears the device's Paired property.
    if (line != "OK")
        return false;

    device.setProperty (getIdentifierTable().Paired, false, nullptr);
    return true;
}

bool ATCommand::handlePair (const juce::String& line, juce::ValueTree device)
{
    // OK and a PAIR line naming the target (its third whitespace-separated token) may come in
    // either order. Each sets its own flag, so the command ends on whichever arrives second.
    if (line == "OK")
        okSeen = true;
    else if (line.startsWith ("PAIR") && split (line, " \n\r\t", "\"")[2] == targetAddress.toCommandText())
        pairSeen = true;

    const auto paired = okSeen && pairSeen;
    // Paired is written on every line and stays false until both flags are set, so the device
    // reads as unpaired while the command runs.
    device.setProperty (getIdentifierTable().Paired, paired, nullptr);
    return paired;
}

bool ATCommand::handleInquiry (const juce::String& line, juce::ValueTree radio)
{
    // OK ends the listing. Other lines are split on commas, keeping quoted names whole; a device
    // is added only when the first field is hex and the third starts with a quote, and it is named
    // without the quotes.
    if (line == "OK")
        return true;

    const auto fields = split (line, ",", "\"");

    if (fields.size() > 2 && isHexNumber (fields[0]) && startsWithQuote (fields[2]))
        addDevice (radio, fields[0]).setProperty (getIdentifierTable().Name, fields[2].unquoted(), nullptr);

    return false;
}

bool ATCommand::handleProfileAddresses (const juce::String& line, juce::ValueTree radio)
{
    if (line == "OK")
        return true;

    // Only lines starting with $ carry profile addresses. Other lines are skipped without ending
    // the command.
    if (!line.startsWithChar ('$'))
        return false;

    // Splitting on $ and commas, then trimming and dropping empty tokens, leaves the hex flags
    // first and the address second.
    auto fields = split (line, "$,", "\"");
    fields.trim();
    fields.removeEmptyStrings();

    const auto& ids = getIdentifierTable();
    // Flag bit 0x80 selects the A2DP profile and 0x40 the HFP one. Example: flags C0 give both
    // profiles the same address, in dash text.
    const auto flags = fields[0].getHexValue32();
    const auto address = BluetoothAddress::fromText (fields[1]).toDashText();
    auto profiles = radio.getOrCreateChildWithName (ids.Profiles, nullptr);

    // Always notified: a view that missed the first report still hears the same address again.
    if ((flags & 0x80) != 0)
        setPropertyAlwaysNotify (profiles.getOrCreateChildWithName (ids.A2DP, nullptr), ids.BluetoothAddress, address);

    if ((flags & 0x40) != 0)
        setPropertyAlwaysNotify (profiles.getOrCreateChildWithName (ids.HFP, nullptr), ids.BluetoothAddress, address);

    return false;
}

bool ATCommand::handleStateQuery (const juce::String& line, juce::ValueTree profile, int highestState)
{
    // Any line containing ERROR ends the query and keeps that line for getErrorText, without
    // writing a state.
    if (line.contains ("ERROR"))
    {
        errorText = line;
        return true;
    }

    // OK ends the query only after a value has been read. An OK that comes before any value leaves
    // the query open.
    if (line == "OK" && receivedValue != -1)
    {
        setProfileState (profile, receivedValue);
        return true;
    }

    // Example for readHFPState: "3" then OK sets ProfileState to 3. "7" is above 6 and is ignored,
    // as are negative numbers. A later valid number replaces an earlier one.
    if (const auto value = readDecimalNumber (line); value && *value >= 0 && *value <= highestState)
        receivedValue = *value;

    return false;
}

bool ATCommand::handlePairedDevices (const juce::String& line, juce::ValueTree radio)
{
    if (line == "OK")
        return true;

    // A device line must split on commas into exactly two fields, the first of them hex. Each such
    // line appends a device marked Paired.
    const auto fields = split (line, ",", "");

    if (fields.size() == 2 && isHexNumber (fields[0]))
        addDevice (radio, fields[0]).setProperty (getIdentifierTable().Paired, true, nullptr);

    return false;
}

bool ATCommand::handleRadioAddress (const juce::String& line, juce::ValueTree radio)
{
    // A hex line is kept as the address. OK ends the command and writes it as colon text unless it
    // is still zero, so the tree keeps its old address when none was read.
    if (isHexNumber (line))
    {
        receivedAddress = BluetoothAddress::fromText (line);
        return false;
    }

    if (line != "OK")
        return false;

    if (!receivedAddress.isZero())
        radio.setProperty (getIdentifierTable().BluetoothAddress, receivedAddress.toColonText(), nullptr);

    return true;
}

bool ATCommand::handleRadioName (const juce::String& line, juce::ValueTree radio)
{
    // A line starting with a quote is the name. At OK it is written only when non-empty, so with
    // no name read the tree's Name stays as it was.
    if (startsWithQuote (line))
    {
        receivedName = line.unquoted();
        return false;
    }

    if (line != "OK")
        return false;

    if (receivedName.isNotEmpty())
        radio.setProperty (getIdentifierTable().Name, receivedName, nullptr);

    return true;
}

//==============================================================================
bool ATCommand::isDecimalNumber (const juce::String& text)
{
    return readDecimalNumber (text).has_value();
}

bool ATCommand::isHexNumber (const juce::String& text)
{
    // trimCharactersAtStart removes every leading 0 and x character, not just one prefix, so
    // "0x00ff" leaves "ff". Sixteen hex digits is the most a 64-bit value can hold.
    const auto digits = text.trim().toLowerCase().trimCharactersAtStart ("0x");
    return digits.isNotEmpty() && digits.length() <= 16 && digits.containsOnly ("0123456789abcdef");
}

juce::String ATCommand::lineFromBytes (const void* data, size_t size)
{
    // A null buffer or zero size gives an empty line.
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // The UTF-8 range constructor reads exactly size bytes, so the buffer needs no terminator.
    if (velto::session::isStrictUTF8 (bytes, size))
    {
        const auto* text = reinterpret_cast<const char*> (bytes);
        return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size));
    }

    // Otherwise each non-zero byte becomes the character of the same value. size + 1 slots hold
    // every byte plus the terminator, even when no byte is dropped.
    juce::HeapBlock<juce::juce_wchar> characters (size + 1);
    size_t count = 0;

    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            characters[count++] = bytes[i];

    characters[count] = 0;
    return juce::String (juce::CharPointer_UTF32 (characters.get()));
}
