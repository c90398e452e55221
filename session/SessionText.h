#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

//==============================================================================
/*
    The text of a session file, shared by the control panel and VeltoCLI so that both
    write the same bytes and read with the same limits.

    A session file is the XML text of one VeltoQVMSession tree: the XML declaration, a
    blank line, elements indented by two spaces, attributes wrapped after 60
    characters, CR LF line ends, UTF-8 without a byte-order mark. Every property is an
    attribute holding the property's text.

    Reading is bounded: JUCE's XML parser recurses once per element level and loops on
    some malformed processing instructions, so a hostile file must be refused before it
    reaches the parser.
*/
namespace velto::session
{

/** The type of the root element of every session file: VeltoQVMSession. */
const juce::Identifier& getRootType();

/** The most elements a file may hold; a session file holds about a hundred. */
constexpr int maximumElements = 1000;

/** The largest session file read; one holds a few kilobytes. */
constexpr size_t maximumFileBytes = 1 << 20;

/** Whether a text may be handed to JUCE's XML parser at all: at most maximumFileBytes
    of strict UTF-8 that ends in '>' (a cut-off file never does), no processing
    instruction but a leading XML declaration (the parser loops for ever on one followed
    by text inside an element), and at most maximumElements element starts (the parser
    and the tree conversion recurse once per level). Other XML files of the programs,
    such as the control panel's settings, are read with the same guards.
*/
bool isSafeToParse (const juce::String& text);

/** The text a session tree is written as. */
juce::String toText (const juce::ValueTree& session);

/** Parses the text of a session file; an invalid tree when the text is no XML, is cut
    short, holds absurdly many elements, or its root is not a VeltoQVMSession. Every
    property of the tree is then a text.
*/
juce::ValueTree parse (const juce::String& text);

/** Parses the bytes of a session file: strict UTF-8 without a byte-order mark. */
juce::ValueTree parse (const void* data, size_t size);

/** Reads and parses a session file. The file must be a regular file of at most
    maximumFileBytes; it is opened without blocking, so a device, a pipe or a huge
    file gives an invalid tree at once, as does any file parse() refuses.
*/
juce::ValueTree readFile (const juce::File& file);

/** Writes a session tree to a file through a hidden temporary file beside it, which
    replaces the file only once written whole. False when anything failed; the old
    file is then as it was.
*/
bool writeFile (const juce::File& file, const juce::ValueTree& session);

} // namespace velto::session
