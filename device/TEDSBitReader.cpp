/*
 * Turns a TEDS image into trees of decoded field values. The constructor loads the bytes into a
 * BigInteger used as a bit set. readBits takes fields from it in stream order and advances one
 * position, so every decode call must follow the image's order. decodeFields walks a definition
 * tree, reads each field's raw bits and turns them into friendly text according to the field's
 * type; a select case reads one bit and splices the chosen case's fields into its place. Reads
 * past the end give zeros, so a short image never stops the decoding.
 */
#include "TEDSBitReader.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
/** The 5-bit character set of TEDS texts: code 0 is a space. */
const char* const characters5 = " ABCDEFGHIJKLMNOPQRSTUVWXYZ,./_@";

// Indexed by month - 1, where calibrationDateText's month runs from 1 to 12.
const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/** Days from 1 January 1970 to 1 January 1998. */
constexpr juce::int64 daysFrom1970To1998 = 10227;

/** The raw value as the tree stores it: an int, unless it needs all 32 bits. */
juce::var rawValueVar (juce::uint32 raw)
{
    // Raw values above the largest int are stored as int64, so 4294967295, for example, does not
    // turn into -1.
    if (raw <= (juce::uint32) std::numeric_limits<int>::max())
        return (int) raw;

    return (juce::int64) raw;
}
/** A scaled value as text: six significant digits in general notation, as "%g" writes
    them. The classic locale is set explicitly because a host program of the library may
    have made another one global, which would turn "0.05" into "0,05" and group thousands.
*/
juce::String numberText (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    // With the default precision, 10.201 stays "10.201" and 1234567 becomes "1.23457e+06".
    stream << value;
    return stream.str();
}
} // namespace

//==============================================================================
struct TEDSBitReader::FriendlyValue
{
    juce::var value;
    juce::var units;
    juce::var inverse;
    juce::var inverseUnits;
};

//==============================================================================
TEDSBitReader::TEDSBitReader (const juce::MemoryBlock& image)
    : totalBits ((juce::int64) image.getSize() * 8)
{
    // Bit j of byte k becomes bit 8k + j of the set, which is the stream order readBits relies on.
    bits.loadFromMemoryBlock (image);
}

juce::uint32 TEDSBitReader::readBits (const juce::String& label, int numBits)
{
    juce::ignoreUnused (label);

    // Counts of 0 or less return before the position moves, so they consume nothing.
    if (numBits <= 0)
        return 0;

    const auto start = position;
    // The position advances by the full count before any bounds check. A read past the end, or one
    // wider than 32 bits, therefore still keeps later fields aligned.
    position += numBits;

    // The arbitrary-precision integer indexes bits with an int; nothing a unit
    // returns comes near that, and anything past it reads as zeros like the end.
    if (start >= totalBits || start > std::numeric_limits<int>::max() - 32)
        return 0;

    // A 40-bit read, for example, returns its first 32 bits and skips the other 8.
    return bits.getBitRangeAsInt ((int) start, juce::jmin (numBits, 32));
}

juce::uint32 TEDSBitReader::readCaseSelect() { return readBits ("Case select", 1); }
juce::uint32 TEDSBitReader::readTemplateID() { return readBits ("TemplateID", 8); }
juce::uint32 TEDSBitReader::readSelector() { return readBits ("Selector", 2); }

bool TEDSBitReader::isPresent() const
{
    // The set-bit count equals totalBits only when every image bit is 1. The empty image is
    // rejected first, because its 0 set bits would equal its 0 total bits.
    return totalBits > 0 && (juce::int64) bits.countNumberOfSetBits() != totalBits;
}

//==============================================================================
juce::ValueTree TEDSBitReader::decodeField (const juce::ValueTree& definition)
{
    const auto& ids = getTEDSIdentifiers();

    juce::ValueTree field (ids.FieldValue);
    field.setProperty (ids.Property, definition[ids.Property], nullptr);
    field.setProperty (ids.Description, definition[ids.Description], nullptr);

    // A definition without a BitLength converts to 0, so that field reads no bits and its raw
    // value is 0.
    const int numBits = definition[ids.BitLength];
    const auto raw = readBits (definition[ids.Description].toString(), numBits);
    field.setProperty (ids.FieldValue, rawValueVar (raw), nullptr);

    // numBits is passed on so that the character types know how many characters the raw value
    // holds.
    const auto friendly = decodeFriendlyValue (definition, raw, numBits);
    field.setProperty (ids.FriendlyValue, friendly.value, nullptr);

    // Units stay void, and so are not added, for every type except the scaled ones, and for those
    // when the definition gives none.
    if (!friendly.units.isVoid())
        field.setProperty (ids.Units, friendly.units, nullptr);

    if (!friendly.inverse.isVoid())
    {
        field.setProperty (ids.InverseFriendlyValue, friendly.inverse, nullptr);
        field.setProperty (ids.InverseUnits, friendly.inverseUnits, nullptr);
    }

    return field;
}

void TEDSBitReader::decodeFields (const juce::ValueTree& definitions, juce::ValueTree& out)
{
    const auto& ids = getTEDSIdentifiers();

    // Children are decoded in order because each read moves the shared position.
    for (const auto& child : definitions)
    {
        if (child.hasType (ids.Field))
            out.appendChild (decodeField (child), nullptr);
        else if (child.hasType (ids.SelectCase))
            decodeSelectCase (child, out);
    }
}

void TEDSBitReader::decodeSelectCase (const juce::ValueTree& selectCase, juce::ValueTree& out)
{
    const auto& ids = getTEDSIdentifiers();
    const auto chosen = readCaseSelect();

    // An index past the last case (1 when there is only one case) decodes nothing more here. The
    // following definitions are then read straight after the select bit.
    if (chosen >= (juce::uint32) selectCase.getNumChildren())
        return;

    // The chosen case's values stand where the select case stood; the container is dropped.
    juce::ValueTree caseValues (ids.SelectedCaseValues);
    decodeFields (selectCase.getChild ((int) chosen), caseValues);

    // Each child is removed before it is appended because a ValueTree can have only one parent.
    // Taking children from the front keeps the image order.
    while (caseValues.getNumChildren() > 0)
    {
        auto value = caseValues.getChild (0);
        caseValues.removeChild (0, nullptr);
        out.appendChild (value, nullptr);
    }
}

//==============================================================================
TEDSBitReader::FriendlyValue TEDSBitReader::decodeFriendlyValue (const juce::ValueTree& definition,
                                                                 juce::uint32 raw,
                                                                 int numBits)
{
    const auto& ids = getTEDSIdentifiers();
    const int code = definition[ids.FieldType];

    switch (code)
    {
        case (int) TEDSFieldType::Integer:
            return {rawValueVar (raw), {}, {}, {}};

        case (int) TEDSFieldType::Characters5:
            return {decodeCharacters5 (raw, numBits), {}, {}, {}};

        case (int) TEDSFieldType::Characters7:
            return {decodeCharacters7 (raw, numBits), {}, {}, {}};

        case (int) TEDSFieldType::CalibrationDate:
            return {calibrationDateText (raw), {}, {}, {}};

        case (int) TEDSFieldType::LinearValue:
        {
            const double start = definition[ids.StartValue];
            const double step = definition[ids.Step];
            // A raw value of 3 with step 0.5 and start 1 gives 2.5.
            return decodeScaledValue (definition, (double) raw * step + start);
        }

        case (int) TEDSFieldType::RelativeResolutionValue:
        {
            const double start = definition[ids.StartValue];
            const double tolerance = definition[ids.TolerancePercent];
            // Each raw step multiplies the value by 1 plus twice the tolerance percent / 100. With
            // start 10, tolerance 0.5 and raw 2 the value is 10 × 1.01² = 10.201.
            return decodeScaledValue (definition, std::pow (tolerance * 0.01 + tolerance * 0.01 + 1.0, (double) raw) * start);
        }

        case (int) TEDSFieldType::Enumeration:
            return {decodeEnumeration (definition, raw), {}, {}, {}};

        case (int) TEDSFieldType::OnOff:
            return {juce::String (raw == 0 ? "Off" : "On"), {}, {}, {}};

        // An unknown type leaves every member void, so FriendlyValue is set to a void var and no
        // units or inverse are added.
        default:
            return {};
    }
}

TEDSBitReader::FriendlyValue TEDSBitReader::decodeScaledValue (const juce::ValueTree& definition, double value)
{
    const auto& ids = getTEDSIdentifiers();

    FriendlyValue result;
    result.value = numberText (value);
    result.units = definition[ids.Units];

    // A value of 0 has no inverse, so it gets none even when InverseUnits is defined.
    if (definition.hasProperty (ids.InverseUnits) && value != 0.0)
    {
        result.inverse = numberText (1.0 / value);
        result.inverseUnits = definition[ids.InverseUnits];
    }

    return result;
}

juce::String TEDSBitReader::decodeCharacters5 (juce::uint32 raw, int numBits)
{
    juce::String text;

    // Characters are taken from the lowest five bits upward. Leftover bits are dropped (a 12-bit
    // field gives two characters), and code 0 becomes a space, so zero padding stays as trailing
    // spaces.
    for (int i = 0; i < numBits / 5; ++i)
    {
        text += juce::String::charToString ((juce::juce_wchar) characters5[raw & 31]);
        raw >>= 5;
    }

    return text;
}

juce::String TEDSBitReader::decodeCharacters7 (juce::uint32 raw, int numBits)
{
    juce::String text;

    for (int i = 0; i < numBits / 7; ++i)
    {
        // Unlike the 5-bit set, code 0 is dropped here, so zero padding leaves no trace. Other
        // codes are taken as their character codes.
        if (const auto code = raw & 127; code != 0)
            text += juce::String::charToString ((juce::juce_wchar) code);

        raw >>= 7;
    }

    return text;
}

juce::String TEDSBitReader::decodeEnumeration (const juce::ValueTree& definition, juce::uint32 raw)
{
    const auto& names = definition[getTEDSIdentifiers().Enumeration];

    // Falls back to the number itself when there is no name array, when the raw value is past its
    // end, or when the name is empty. For example, raw 5 with three names gives "5".
    if (const auto* array = names.getArray(); array != nullptr && raw < (juce::uint32) array->size())
        if (const auto name = array->getReference ((int) raw).toString(); name.isNotEmpty())
            return name;

    return juce::String (raw);
}

juce::String TEDSBitReader::calibrationDateText (juce::uint32 daysSince1998)
{
    // Civil date from a day count (proleptic Gregorian); counting whole days keeps
    // daylight-saving changes of the local zone from moving the date.
    const auto z = (juce::int64) daysSince1998 + daysFrom1970To1998 + 719468;
    // 146097 is the number of days in 400 Gregorian years, after which the calendar repeats. era
    // and dayOfEra split the count into whole cycles and a remainder.
    const auto era = z / 146097;
    const auto dayOfEra = z - era * 146097;
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years here start on 1 March, so February and its leap day end the year. The month mapping
    // below turns these March-based months back into 1 to 12 and moves January and February into
    // the next calendar year.
    const auto monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const auto month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    // For 0 days: z = 729695, era is 4, dayOfEra 145307, yearOfEra 397, dayOfYear 306 and
    // monthFromMarch 10. That gives day 1, month 1 and year 1998, so the text is "1 Jan 1998".
    return juce::String (day) + " " + monthNames[month - 1] + " " + juce::String (year);
}
