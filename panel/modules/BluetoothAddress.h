#pragma once

#include <juce_core/juce_core.h>

#include <array>

//==============================================================================
/**
    A Bluetooth device address: six bytes, all zero for "no address".

    Three text forms occur. AT commands carry 12 upper-case hexadecimal digits
    without separators (byte 0 first); the radio's own address is kept as upper-case
    pairs joined by ":", and the addresses of connected profiles as lower-case pairs
    joined by "-". Any of them reads back with fromText().
*/
struct BluetoothAddress
{
    std::array<juce::uint8, 6> bytes{};

    /** Reads the hexadecimal digits of a text and ignores every other character.
        Anything but exactly 12 digits gives the all-zero address.
    */
    static BluetoothAddress fromText (const juce::String& text);

    /** True for the all-zero address, which means no address. */
    bool isZero() const noexcept;

    /** 12 upper-case hexadecimal digits, the form AT commands carry: "001122AABBCC". */
    juce::String toCommandText() const;

    /** Upper-case pairs joined by ":": "00:11:22:AA:BB:CC". */
    juce::String toColonText() const;

    /** Lower-case pairs joined by "-": "00-11-22-aa-bb-cc". */
    juce::String toDashText() const;

    bool operator== (const BluetoothAddress& other) const noexcept { return bytes == other.bytes; }
    bool operator!= (const BluetoothAddress& other) const noexcept { return bytes != other.bytes; }
};
