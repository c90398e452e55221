#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The unit a level is given in: the physical dimension as exponents of metre,
    kilogram, second and ampere, whether the number is linear, a percentage, an RMS
    value or a decibel value, and for decibels the reference amplitude.

    The descriptor is exactly eight bytes and is compared and copied as one 64-bit
    word (byte 0 in the least significant position):

    | byte | content                                            |
    |------|----------------------------------------------------|
    | 0-3  | signed exponents of metre, kilogram, second, ampere |
    | 4    | kind: 0 linear, 1 percent, 2 RMS, 3 decibel         |
    | 5    | decibel reference index (signed)                    |
    | 6-7  | zero                                                |

    Two descriptors are equal exactly when all eight bytes are equal, so dBu and dBV
    differ only in their reference byte.
*/
class MeasurementUnit
{
public:
    /** How the number of a level is to be read. */
    enum class Kind : juce::uint8
    {
        linear = 0,
        percent = 1,
        rms = 2,
        decibel = 3
    };

    /** The dimensionless linear unit (all bytes zero). */
    constexpr MeasurementUnit() noexcept = default;

    //==============================================================================
    /** Takes a descriptor from its 64-bit word, unchanged. */
    static constexpr MeasurementUnit fromBits (juce::uint64 word) noexcept { return MeasurementUnit (word); }

    /** A plain number without dimension. */
    static constexpr MeasurementUnit dimensionless() noexcept { return {}; }
    /** A dimensionless percentage (kind 1). */
    static constexpr MeasurementUnit percent() noexcept { return dimensionless().withKind (Kind::percent, 0); }
    /** The volt: m^2 kg s^-3 A^-1. */
    static constexpr MeasurementUnit volt() noexcept { return fromExponents (2, 1, -3, -1); }
    /** The ampere. */
    static constexpr MeasurementUnit ampere() noexcept { return fromExponents (0, 0, 0, 1); }
    /** Decibels relative to 1 V RMS of a sine (reference index 1). */
    static constexpr MeasurementUnit dBV() noexcept { return volt().withKind (Kind::decibel, 1); }
    /** Decibels relative to 0.775 V RMS of a sine (reference index 2). */
    static constexpr MeasurementUnit dBu() noexcept { return volt().withKind (Kind::decibel, 2); }
    /** Decibels relative to full scale (dimensionless, reference index 4). */
    static constexpr MeasurementUnit dBFS() noexcept { return dimensionless().withKind (Kind::decibel, 4); }

    //==============================================================================
    /** The descriptor as its 64-bit word. */
    constexpr juce::uint64 getBits() const noexcept { return bits; }

    constexpr int getMetreExponent() const noexcept { return signedByte (0); }
    constexpr int getKilogramExponent() const noexcept { return signedByte (1); }
    constexpr int getSecondExponent() const noexcept { return signedByte (2); }
    constexpr int getAmpereExponent() const noexcept { return signedByte (3); }

    /** The raw kind byte; values above 3 are read as linear by the conversions. */
    constexpr int getKindCode() const noexcept { return (int) byteAt (4); }
    /** The kind, with any unknown kind byte taken as linear. */
    constexpr Kind getKind() const noexcept { return getKindCode() <= 3 ? (Kind) getKindCode() : Kind::linear; }
    /** The decibel reference index byte, signed. */
    constexpr int getReferenceIndex() const noexcept { return signedByte (5); }

    /** The amplitude that 0 dB of this unit stands for. An index outside the table
        of references gives 1.0, so a descriptor from outside never reads past it.
    */
    double getDecibelReference() const noexcept;

    /** The same dimension with kind and reference cleared: the unit the linear amount is in. */
    constexpr MeasurementUnit getLinearUnit() const noexcept { return fromBits (bits & 0xFFFFFFFFull); }

    /** The same dimension with another kind and reference index. */
    constexpr MeasurementUnit withKind (Kind kind, int referenceIndex) const noexcept
    {
        return fromBits ((bits & 0xFFFFFFFFull)
                         | ((juce::uint64) (juce::uint8) kind << 32)
                         | ((juce::uint64) (juce::uint8) referenceIndex << 40));
    }

    constexpr bool operator== (MeasurementUnit other) const noexcept { return bits == other.bits; }
    constexpr bool operator!= (MeasurementUnit other) const noexcept { return bits != other.bits; }

    /** The decibel references by index: 1.0, sqrt 2 (dBV), 1.0954451150103321 (dBu), 2e-05, 1.0 (dBFS). */
    static constexpr int numDecibelReferences = 5;

private:
    explicit constexpr MeasurementUnit (juce::uint64 word) noexcept : bits (word) {}

    static constexpr MeasurementUnit fromExponents (int metre, int kilogram, int second, int ampere) noexcept
    {
        return fromBits ((juce::uint64) (juce::uint8) metre
                         | ((juce::uint64) (juce::uint8) kilogram << 8)
                         | ((juce::uint64) (juce::uint8) second << 16)
                         | ((juce::uint64) (juce::uint8) ampere << 24));
    }

    constexpr juce::uint8 byteAt (int index) const noexcept { return (juce::uint8) (bits >> (8 * index)); }
    constexpr int signedByte (int index) const noexcept { return (int) (juce::int8) byteAt (index); }

    juce::uint64 bits = 0;
};

static_assert (sizeof (MeasurementUnit) == 8, "a measurement unit is one 64-bit word");

//==============================================================================
/**
    A level with its unit: the number converted to a plain linear amount (volts for
    dBV, a fraction for percent, a peak for RMS), and the unit it was given in so a
    display can convert it back. Module classes return their levels as one.
*/
struct UnitValue
{
    MeasurementUnit unit;
    double value = 0.0;

    /** The linear amount expressed again as a number in the unit (the inverse of makeUnitValue).
        A decibel level of zero or less gives -infinity.
    */
    double toNumber() const noexcept;

    bool operator== (const UnitValue& other) const noexcept { return unit == other.unit && value == other.value; }
    bool operator!= (const UnitValue& other) const noexcept { return !operator== (other); }
};

/** Stores the unit and the number converted by the unit's kind: percent times 0.01,
    RMS times sqrt 2, decibels as 10^(number / 20) times the unit's reference, any
    other kind unchanged.
*/
UnitValue makeUnitValue (double number, MeasurementUnit unit) noexcept;
