#include "SessionText.h"

#include "StrictUTF8.h"
#include "TextFileWriter.h"

#include "platform/RegularFile.h"

namespace velto::session
{

const juce::Identifier& getRootType()
{
    static const juce::Identifier type ("VeltoQVMSession");
    return type;
}

namespace
{
    /** Every element start of the text: a bound, whatever the markup, of how deeply the
        XML parser and the tree conversion recurse (once per level), so that a hostile file
        cannot exhaust the stack.
    */
    int countElementStarts (const juce::String& text)
    {
        int count = 0;

        for (auto p = text.getCharPointer(); !p.isEmpty();)
            if (p.getAndAdvance() == '<' && *p != '/' && *p != '!' && *p != '?')
                ++count;

        return count;
    }
} // namespace

juce::String toText (const juce::ValueTree& session)
{
    const auto xml = session.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

juce::ValueTree parse (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size > maximumFileBytes || (size > 0 && bytes == nullptr) || !isStrictUTF8 (bytes, size))
        return {};

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

bool isSafeToParse (const juce::String& text)
{
    // A cut-off file may still parse up to its last complete element; it never ends in '>'.
    // Only the XML declaration may be a processing instruction: the parser loops for ever
    // on one that is followed by text inside an element.
    return text.getNumBytesAsUTF8() <= maximumFileBytes && isStrictUTF8 ((const juce::uint8*) text.toRawUTF8(), text.getNumBytesAsUTF8())
           && text.trimEnd().endsWithChar ('>') && text.indexOf (1, "<?") < 0 && countElementStarts (text) <= maximumElements;
}

juce::ValueTree parse (const juce::String& text)
{
    if (!isSafeToParse (text))
        return {};

    const auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return tree.hasType (getRootType()) ? tree : juce::ValueTree();
}

juce::ValueTree readFile (const juce::File& file)
{
    std::string content, whyNot;

    if (!velto::readRegularFile (file.getFullPathName().toStdString(), maximumFileBytes, content, whyNot))
        return {};

    return parse (content.data(), content.size());
}

bool writeFile (const juce::File& file, const juce::ValueTree& session)
{
    const auto text = toText (session);
    return text.isNotEmpty() && replaceFileWithText (file, text);
}

} // namespace velto::session
