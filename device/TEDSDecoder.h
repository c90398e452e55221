#pragma once

#include "TEDSBitReader.h"

//==============================================================================
/**
    Turns one TEDS memory image into the TEDS tree.

    The tree holds the five Basic TEDS field values ("Manufacturer ID", "Model
    number", "Version letter", "Version number", "Serial number"), then one
    "Transducers" tree with one "Transducer" per recognised template (property
    "TransducerName", the template's "FieldValue" trees as children). Only standard
    template 27, "Microphone with built-in preamplifier", is known.

    Usage:
    @code
    juce::ValueTree teds (getTEDSIdentifiers().TEDS);
    TEDSDecoder decoder (image);
    if (auto result = decoder.decode (teds); result.failed())
        showError (result.getErrorMessage()); // "TEDS device not detected"
    @endcode

    A decoder reads its image once: a second decode would read on from where the
    first stopped, so build a new decoder for each image. Belongs to the thread that
    built it.
*/
class TEDSDecoder
{
public:
    /** Builds the definitions and a reader over a copy of the image. */
    explicit TEDSDecoder (const juce::MemoryBlock& image);

    /** Appends the Basic TEDS values and the "Transducers" tree to tree.
        Fails with "TEDS device not detected", leaving tree unchanged, when the image is
        empty or all ones. A template cut off by the end of the image, an unknown template
        id or selector ends the list of transducers but is no failure.
    */
    juce::Result decode (juce::ValueTree& tree);

    /** Reads the next template header and, when it announces template 27, the template.
        Returns the "Transducer" tree, or an invalid tree for any other header.
    */
    juce::ValueTree decodeTemplate();

    /** Sets transducer to a new "Transducer" tree named "Microphone with built-in
        preamplifier" and decodes templateDefinition into it with reader, from the
        reader's position (no header is read).
    */
    static void decodeMicrophoneTemplate (const juce::ValueTree& templateDefinition,
                                          juce::ValueTree& transducer,
                                          TEDSBitReader& reader);

    /** The template id of a microphone with built-in preamplifier. */
    static constexpr juce::uint32 microphoneTemplateID = 27;

private:
    juce::ValueTree basicTEDS;
    juce::ValueTree microphoneTemplate;
    TEDSBitReader reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TEDSDecoder)
};
