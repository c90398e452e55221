/*
 * Converts between six-byte Bluetooth addresses and their hex text forms. fromText() collects hex
 * digits two per byte, high nibble first. The three text writers share joinPairs(), which differs
 * only in separator and letter case.
 */
#include "BluetoothAddress.h"

namespace
{
// toHexString() gives lower-case digits, so each byte is padded to two digits ("a" becomes "0a")
// and upper-cased only on request.
juce::String joinPairs (const BluetoothAddress& address, const char* separator, bool upperCase)
{
    juce::StringArray pairs;

    for (auto byte : address.bytes)
        pairs.add (juce::String::toHexString (byte).paddedLeft ('0', 2));

    const auto text = pairs.joinIntoString (separator);
    return upperCase ? text.toUpperCase() : text;
}
} // namespace

BluetoothAddress BluetoothAddress::fromText (const juce::String& text)
{
    BluetoothAddress address;
    size_t digits = 0;

    // "00:11:22:AA:BB:CC" and "001122aabbcc" both give bytes {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC},
    // since separators are skipped.
    for (auto character : text)
    {
        const auto value = juce::CharacterFunctions::getHexDigitValue (character);

        if (value < 0)
            continue;

        // A 13th digit ends the read at once with the all-zero address, rather than dropping the
        // extra digit.
        if (digits == 2 * address.bytes.size())
            return {};

        auto& byte = address.bytes[digits / 2];
        // The byte starts at zero, so after its two digits it holds first << 4 | second: "A" then
        // "5" gives 0xA5.
        byte = (juce::uint8) ((byte << 4) | value);
        ++digits;
    }

    return digits == 2 * address.bytes.size() ? address : BluetoothAddress{};
}

bool BluetoothAddress::isZero() const noexcept
{
    return *this == BluetoothAddress{};
}

juce::String BluetoothAddress::toCommandText() const
{
    return joinPairs (*this, "", true);
}

juce::String BluetoothAddress::toColonText() const
{
    return joinPairs (*this, ":", true);
}

juce::String BluetoothAddress::toDashText() const
{
    return joinPairs (*this, "-", false);
}
