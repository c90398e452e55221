#pragma once

#include "TEDSFieldType.h"
#include "TEDSIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/**
    Reads one TEDS memory image as a stream of bit fields and decodes field
    definitions into "FieldValue" trees.

    The image is one little-endian bit stream: stream bit k is bit (k mod 8) of
    byte (k div 8), and a field takes its lowest bit from the lowest stream bit.
    The position only grows; bits at or past the end of the image read as 0, so a
    truncated image decodes with zeros instead of failing.

    One reader per image, owned by the thread that made it.
*/
class TEDSBitReader
{
public:
    /** Copies the image; any size is accepted (a unit returns 128 bytes). */
    explicit TEDSBitReader (const juce::MemoryBlock& image);

    //==============================================================================
    /** Returns the next numBits stream bits (the first becoming bit 0) and moves on by numBits.
        At most 32 bits are returned: for more, only the first 32 are taken but the position
        still moves by numBits. A count of 0 or less reads nothing. The label names the read
        for a reader of the code; it has no effect.
    */
    juce::uint32 readBits (const juce::String& label, int numBits);

    /** Reads the one bit that picks a case of a select case. */
    juce::uint32 readCaseSelect();

    /** Reads the 8-bit template id of a template header. */
    juce::uint32 readTemplateID();

    /** Reads the 2-bit selector of a template header. */
    juce::uint32 readSelector();

    /** False when the image is empty or every bit is 1 (what a missing TEDS memory
        reads as). Reads no bits.
    */
    bool isPresent() const;

    /** The index of the next stream bit to read. */
    juce::int64 getPosition() const noexcept { return position; }

    /** The image size in bits. */
    juce::int64 getTotalBits() const noexcept { return totalBits; }

    //==============================================================================
    /** Reads one field described by a "Field" definition and returns its "FieldValue"
        tree. Reads exactly the definition's BitLength bits; never fails.
    */
    juce::ValueTree decodeField (const juce::ValueTree& definition);

    /** Decodes a definition list (fields and select cases, in image order) from the
        current position, appending one "FieldValue" per decoded field to out. The fields
        of a chosen case stand where its select case stood; other child types are skipped.
    */
    void decodeFields (const juce::ValueTree& definitions, juce::ValueTree& out);

    //==============================================================================
    /** The text of a calibration date: the day that many days after 1 January 1998, as
        "4 Feb 1998". Pure calendar arithmetic, so no time zone can move the day.
    */
    static juce::String calibrationDateText (juce::uint32 daysSince1998);

private:
    struct FriendlyValue;

    static FriendlyValue decodeFriendlyValue (const juce::ValueTree& definition, juce::uint32 raw, int numBits);
    static FriendlyValue decodeScaledValue (const juce::ValueTree& definition, double value);
    static juce::String decodeCharacters5 (juce::uint32 raw, int numBits);
    static juce::String decodeCharacters7 (juce::uint32 raw, int numBits);
    static juce::String decodeEnumeration (const juce::ValueTree& definition, juce::uint32 raw);
    void decodeSelectCase (const juce::ValueTree& selectCase, juce::ValueTree& out);

    juce::BigInteger bits;
    juce::int64 totalBits = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TEDSBitReader)
};
