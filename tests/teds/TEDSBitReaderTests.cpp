/*
 * Checks TEDSBitReader's raw bit reads and field decoding against images built by hand or by
 * TEDSImageWriter. Raw reads take stream bits from the lowest bit of byte 0 upwards, a field wider
 * than 32 bits returns its first 32 bits, and reads past the image return zeros while the position
 * still advances. decodeRaw writes one raw value with the writer and passes it to decodeField, so
 * each field-type case tests only how that value becomes a FieldValue tree. The select-case test
 * drives decodeFields over nested SelectCase trees and checks which fields appear and how many
 * bits are used.
 */
#include "TEDSTestHelpers.h"

#include <gtest/gtest.h>

#include <locale>
#include <random>

using namespace tedstest;
using velto::TEDSImageWriter;

namespace
{
// One table row: the reads are made in order with widths[i], each must return expected[i], and the
// reader must end at endPosition bits.
struct BitReadCase
{
    const char* name;
    std::vector<uint8_t> image;
    std::vector<int> widths;
    std::vector<juce::uint32> expected;
    juce::int64 endPosition;
};

// Identifiers shared by every helper and test here, fetched once at static initialisation.
const auto& ids = getTEDSIdentifiers();

// Builds a minimal field definition named "%Test"; with type left void no FieldType is set, which
// the integer cases rely on.
juce::ValueTree fieldDefinition (int bitLength, juce::var type = {})
{
    juce::ValueTree field (ids.Field);
    field.setProperty (ids.Property, "%Test", nullptr);
    field.setProperty (ids.Description, "Test field", nullptr);
    field.setProperty (ids.BitLength, bitLength, nullptr);

    if (!type.isVoid())
        field.setProperty (ids.FieldType, type, nullptr);

    return field;
}

/** Makes a locale with a decimal comma and grouped thousands the process-wide one, as a
    host program of the library may do, and puts the previous one back afterwards.
*/
struct ScopedCommaLocale
{
    struct CommaPunctuation : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // std::locale::global returns the locale it replaces, so previous holds the one to restore;
    // the new locale owns the facet created with new.
    ScopedCommaLocale() : previous (std::locale::global (std::locale (std::locale::classic(), new CommaPunctuation))) {}
    ~ScopedCommaLocale() { std::locale::global (previous); }

    std::locale previous;
};

// The 8-byte writer leaves room for fields up to 64 bits, and the raw value is written at the
// definition's own BitLength so decodeField reads exactly that value from bit 0.
juce::ValueTree decodeRaw (const juce::ValueTree& definition, juce::uint64 raw)
{
    TEDSImageWriter writer (8);
    writer.writeBits (raw, definition[ids.BitLength]);
    TEDSBitReader reader (toBlock (writer));
    return reader.decodeField (definition);
}
} // namespace

TEST (TEDSBitReader, ReadsLittleEndianBitFieldsAndZerosPastTheEnd)
{
    // Worked example for the five-byte row: the bytes as one little-endian number are
    // 0x1123456780; the first 4 bits are 0, the next 32 are 0x12345678, the last 4 are 0x1. In the
    // straddling row, 4 bits give 0xf, the next 8 take the upper nibble of 0xff plus 4 zero bits
    // giving 0xf, and the last 8 are all zeros.
    const std::vector<BitReadCase> cases{
        {"lowest bit of byte 0 first", {0x01, 0, 0, 0}, {14, 15}, {1, 0}, 29},
        {"stream bit 14 opens the second field", {0x00, 0x40, 0, 0}, {14, 15}, {0, 1}, 29},
        {"a field takes its low bits from the lower byte", {0xab, 0xcd}, {12, 4}, {0xdab, 0xc}, 16},
        {"32 bits across five bytes", {0x80, 0x67, 0x45, 0x23, 0x11}, {4, 32, 4}, {0x0, 0x12345678, 0x1}, 40},
        {"more than 32 bits take the first 32 and move on by all", {0x78, 0x56, 0x34, 0x12, 0xff, 0x01}, {40, 1}, {0x12345678, 1}, 41},
        {"zero bits read nothing", {0xff}, {0, 3}, {0, 7}, 3},
        {"a field straddling the end reads zeros beyond it", {0xff}, {4, 8, 8}, {0xf, 0xf, 0}, 20},
        {"an empty image reads zeros", {}, {8}, {0}, 8},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TEDSBitReader reader (toBlock (c.image));

        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ (reader.readBits ("test", c.widths[i]), c.expected[i]) << "read " << i;

        // The position counts every requested bit, even those past the end of the image or beyond
        // the 32 a wide read returns.
        EXPECT_EQ (reader.getPosition(), c.endPosition);
    }
}

TEST (TEDSBitReader, ReadsBackWhatTheImageWriterWroteForEveryWidth)
{
    // A fixed seed gives the same field values on every run, so a failure can be repeated.
    std::mt19937 random (1451);
    std::vector<std::pair<int, juce::uint32>> fields;
    TEDSImageWriter writer;

    for (int width = 1; width <= 32; ++width)
    {
        // Masking with maxRaw (width) keeps each value inside its field, so the read-back must
        // equal it exactly.
        const auto value = (juce::uint32) random() & TEDSImageWriter::maxRaw (width);
        fields.emplace_back (width, value);
        writer.writeBits (value, width);
    }

    // The 32 fields add up to 1 + 2 + ... + 32 = 528 bits, which must fit in the writer's image.
    ASSERT_LE (writer.getPosition(), writer.totalBits());
    TEDSBitReader reader (toBlock (writer));

    for (const auto& [width, value] : fields)
        EXPECT_EQ (reader.readBits ("test", width), value) << "width " << width;

    // These three header reads follow the last field and together take 11 bits; nothing was
    // written there, so each reads zero.
    EXPECT_EQ (reader.readCaseSelect(), 0u);
    EXPECT_EQ (reader.readSelector(), 0u);
    EXPECT_EQ (reader.readTemplateID(), 0u);
    EXPECT_EQ (reader.getPosition(), 528 + 11);
}

TEST (TEDSBitReader, PresenceNeedsAtLeastOneClearBit)
{
    auto oneBitClear = velto::makeAbsentTEDSImage();
    // 0xef has exactly one clear bit, which is enough to make this otherwise absent image present.
    oneBitClear[77] = 0xef;

    // An empty image, the absent image and a single 0xff byte have no clear bit; all zeros or 0x7f
    // do.
    const std::vector<std::pair<std::vector<uint8_t>, bool>> cases{
        {{}, false},
        {velto::makeAbsentTEDSImage(), false},
        {{0xff}, false},
        {oneBitClear, true},
        {std::vector<uint8_t> (128, 0), true},
        {{0x7f}, true},
    };

    for (const auto& [image, present] : cases)
    {
        TEDSBitReader reader (toBlock (image));
        EXPECT_EQ (reader.isPresent(), present) << image.size() << " bytes";
        // isPresent only inspects the image; it must not move the read position.
        EXPECT_EQ (reader.getPosition(), 0);
    }
}

TEST (TEDSBitReader, DecodesEveryFieldType)
{
    struct FieldCase
    {
        const char* name;
        juce::ValueTree definition;
        juce::uint64 raw;
        juce::var friendly;
    };

    auto enumeration = fieldDefinition (2, (int) TEDSFieldType::Enumeration);
    // The third entry is empty so the test can show that an empty name falls back to the raw
    // number.
    enumeration.setProperty (ids.Enumeration, juce::Array<juce::var>{"Zero", "One", ""}, nullptr);

    auto linear = fieldDefinition (10, (int) TEDSFieldType::LinearValue);
    // With start 0 and step 0.1, raw 200 gives 200 * 0.1 = 20.
    linear.setProperty (ids.StartValue, 0, nullptr).setProperty (ids.Step, 0.1, nullptr);

    // Start plus raw times step: 1000 + 10 * 100 = 2000.
    auto offsetLinear = fieldDefinition (8, (int) TEDSFieldType::LinearValue);
    offsetLinear.setProperty (ids.StartValue, 1000.0, nullptr).setProperty (ids.Step, 100.0, nullptr);

    auto relative = fieldDefinition (8, (int) TEDSFieldType::RelativeResolutionValue);
    // Raw 0 yields the start value itself, printed with six significant digits as "0.0501187".
    relative.setProperty (ids.StartValue, 0.05011872, nullptr).setProperty (ids.TolerancePercent, 1.0, nullptr);

    // Worked 5-bit example: 1 + 2 * 32 + 3 * 1024 puts code 1 in bits 0 to 4, code 2 in bits 5 to
    // 9 and code 3 in bits 10 to 14, read back as "ABC". Date raw 34 is 34 days after 1 Jan 1998,
    // which is 4 Feb 1998. Types 4 and 9 expect a void friendly value.
    const std::vector<FieldCase> cases{
        {"integer", fieldDefinition (14), 1234, 1234},
        {"integer by code", fieldDefinition (24, 0), 0xabcdef, 0xabcdef},
        {"5-bit characters, first in the lowest bits", fieldDefinition (15, 1), 1 + 2 * 32 + 3 * 1024, "ABC"},
        {"5-bit punctuation and spaces", fieldDefinition (15, 1), 27 + 0 * 32 + 31 * 1024, ", @"},
        {"5-bit codes 28 to 30", fieldDefinition (15, 1), 28 + 29 * 32 + 30 * 1024, "./_"},
        {"5-bit field too short for a character", fieldDefinition (4, 1), 0xf, ""},
        {"7-bit characters, code 0 adds nothing", fieldDefinition (21, 2), 'H' + (0 << 7) + ('i' << 14), "Hi"},
        {"7-bit field too short for a character", fieldDefinition (6, 2), 0x3f, ""},
        {"calibration date 0", fieldDefinition (16, 3), 0, "1 Jan 1998"},
        {"calibration date 34", fieldDefinition (16, 3), 34, "4 Feb 1998"},
        {"calibration date on a leap day", fieldDefinition (16, 3), (juce::uint64) TEDSImageWriter::daysSince1998 (2000, 2, 29), "29 Feb 2000"},
        {"calibration date at the end of the range", fieldDefinition (16, 3), 65535, "6 Jun 2177"},
        {"linear value", linear, 200, "20"},
        {"linear value in thousands", offsetLinear, 10, "2000"},
        {"relative resolution value", relative, 0, "0.0501187"},
        {"enumeration", enumeration, 1, "One"},
        {"enumeration entry that is empty", enumeration, 2, "2"},
        {"enumeration past its list", enumeration, 3, "3"},
        {"enumeration without a list", fieldDefinition (3, 7), 5, "5"},
        {"off", fieldDefinition (2, 8), 0, "Off"},
        {"on", fieldDefinition (2, 8), 2, "On"},
        {"code 4 has no decoding", fieldDefinition (8, 4), 9, {}},
        {"codes above 8 have no decoding", fieldDefinition (8, 9), 9, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = decodeRaw (c.definition, c.raw);

        EXPECT_EQ (value.getType(), ids.FieldValue);
        // The raw value is stored unscaled as an int whatever the field type.
        EXPECT_EQ (value[ids.FieldValue], juce::var ((int) c.raw));
        EXPECT_TRUE (value.hasProperty (ids.FriendlyValue));
        EXPECT_EQ (value[ids.FriendlyValue].toString(), c.friendly.toString());
        // Comparing isString separates a void friendly value from an empty string, since both
        // print as "".
        EXPECT_EQ (value[ids.FriendlyValue].isString(), c.friendly.isString());
        // Only Property and Description are copied from the definition; BitLength and FieldType
        // never reach the value tree, and no Units appear when the definition has none.
        EXPECT_EQ (propertyNamesOf (value), juce::StringArray ("Property", "Description", "FieldValue", "FriendlyValue"));
    }
}

TEST (TEDSBitReader, ScaledValuesCarryUnitsAndReciprocals)
{
    auto sensitivity = fieldDefinition (16, (int) TEDSFieldType::RelativeResolutionValue);
    sensitivity.setProperty (ids.StartValue, 0.00001, nullptr).setProperty (ids.TolerancePercent, 0.01, nullptr);
    sensitivity.setProperty (ids.Units, "V/Pa", nullptr).setProperty (ids.InverseUnits, "Pa/V", nullptr);

    const auto smallest = decodeRaw (sensitivity, 0);
    // With units and inverse units defined and a nonzero value, the reciprocal and its units
    // follow the units, in this order.
    EXPECT_EQ (propertyNamesOf (smallest),
               juce::StringArray ("Property", "Description", "FieldValue", "FriendlyValue", "Units", "InverseFriendlyValue", "InverseUnits"));
    EXPECT_EQ (smallest[ids.FriendlyValue], juce::var ("1e-05"));
    EXPECT_EQ (smallest[ids.Units], juce::var ("V/Pa"));
    // The reciprocal of 1e-05 is 100000, printed without an exponent.
    EXPECT_EQ (smallest[ids.InverseFriendlyValue], juce::var ("100000"));
    EXPECT_EQ (smallest[ids.InverseUnits], juce::var ("Pa/V"));

    // A zero value has no reciprocal; an empty unit is still a unit.
    auto gain = fieldDefinition (10, (int) TEDSFieldType::LinearValue);
    gain.setProperty (ids.Step, 0.1, nullptr).setProperty (ids.Units, "", nullptr).setProperty (ids.InverseUnits, "1/dB", nullptr);

    const auto zero = decodeRaw (gain, 0);
    // Raw 0 scales to 0, so InverseFriendlyValue is left out and InverseUnits with it, even though
    // the definition has inverse units.
    EXPECT_EQ (propertyNamesOf (zero), juce::StringArray ("Property", "Description", "FieldValue", "FriendlyValue", "Units"));
    EXPECT_EQ (zero[ids.FriendlyValue], juce::var ("0"));
    EXPECT_EQ (zero[ids.Units], juce::var (""));

    {
        // Number texts are the same whatever locale the host program made global.
        ScopedCommaLocale commaLocale;
        // Decoding inside the comma locale must still print a '.' decimal point and no thousands
        // separators, e.g. "100000" and not "100.000".
        const auto again = decodeRaw (sensitivity, 0);
        EXPECT_EQ (again[ids.FriendlyValue], juce::var ("1e-05"));
        EXPECT_EQ (again[ids.InverseFriendlyValue], juce::var ("100000"));

        auto level = fieldDefinition (8, (int) TEDSFieldType::RelativeResolutionValue);
        level.setProperty (ids.StartValue, 0.05011872, nullptr).setProperty (ids.TolerancePercent, 1.0, nullptr);
        EXPECT_EQ (decodeRaw (level, 0)[ids.FriendlyValue], juce::var ("0.0501187"));
    }

    // Field type 0 takes no unit even when the definition has one.
    auto period = fieldDefinition (12);
    period.setProperty (ids.Units, "days", nullptr);
    // The definition is built without a FieldType, so it decodes as an integer and its Units are
    // dropped.
    EXPECT_FALSE (decodeRaw (period, 365).hasProperty (ids.Units));
}

TEST (TEDSBitReader, SelectCasesPutTheChosenFieldsInPlace)
{
    // Wraps children in a Fields list, the form each case of a SelectCase takes.
    auto caseFields = [] (std::initializer_list<juce::ValueTree> children)
    {
        juce::ValueTree list (ids.Fields);

        for (const auto& child : children)
            list.appendChild (child, nullptr);

        return list;
    };

    auto named = [] (const char* property, int bits)
    {
        return fieldDefinition (bits).setProperty (ids.Property, property, nullptr);
    };

    // Child i of a SelectCase is the field list read when the case value is i; inner sits inside
    // outer's case 1, so it is only read when that case is chosen.
    juce::ValueTree inner (ids.SelectCase);
    inner.appendChild (caseFields ({named ("inner0", 2)}), nullptr);
    inner.appendChild (caseFields ({named ("inner1", 3)}), nullptr);

    juce::ValueTree outer (ids.SelectCase);
    outer.appendChild (caseFields ({named ("outer0", 4)}), nullptr);
    outer.appendChild (caseFields ({named ("outer1", 1), inner}), nullptr);

    juce::ValueTree single (ids.SelectCase);
    single.appendChild (caseFields ({named ("only", 5)}), nullptr);

    // The "Unknown" node must be skipped without reading bits or adding output.
    const auto definitions = caseFields ({named ("first", 2), outer, juce::ValueTree ("Unknown"), single, named ("last", 2)});

    {
        // first=3, outer case 1, outer1=1, inner case 1, inner1=5, single case 1 (none), last=2
        TEDSImageWriter writer (4);
        // Each pair is value then width; the case selects here are one bit each, giving 2 + 1 + 1
        // + 1 + 3 + 1 + 2 = 11 bits. single has no child at index 1, so case 1 adds no fields.
        for (auto [value, bits] : {std::pair{3, 2}, {1, 1}, {1, 1}, {1, 1}, {5, 3}, {1, 1}, {2, 2}})
            writer.writeBits ((juce::uint64) value, bits);

        TEDSBitReader reader (toBlock (writer));
        juce::ValueTree out (ids.Transducer);
        reader.decodeFields (definitions, out);

        EXPECT_EQ (propertiesOf (out), juce::StringArray ("first", "outer1", "inner1", "last"));
        EXPECT_EQ (out.getChildWithProperty (ids.Property, "inner1")[ids.FieldValue], juce::var (5));
        EXPECT_EQ (out.getChildWithProperty (ids.Property, "last")[ids.FieldValue], juce::var (2));
        // The reader must consume exactly the bits the writer wrote, no more for unmatched cases.
        EXPECT_EQ (reader.getPosition(), writer.getPosition());
    }

    {
        // All case bits clear.
        TEDSBitReader reader (toBlock (std::vector<uint8_t> (4, 0)));
        juce::ValueTree out (ids.Transducer);
        reader.decodeFields (definitions, out);

        EXPECT_EQ (propertiesOf (out), juce::StringArray ("first", "outer0", "only", "last"));
        // With every case 0, outer reads outer0 and never reaches inner, and single reads only: 2
        // + 1 + 4 + 1 + 5 + 2 = 15 bits.
        EXPECT_EQ (reader.getPosition(), 2 + 1 + 4 + 1 + 5 + 2);
    }
}
