/*
 * Decodes a whole TEDS image: first the basic TEDS fields, then a run of transducer templates.
 * Each decoder builds its own basic definition and microphone template trees and holds one bit
 * reader whose position only grows. A second call to decode would therefore continue where the
 * first stopped instead of starting over.
 */
#include "TEDSDecoder.h"

#include "TEDSTemplateTable.h"

namespace
{
juce::ValueTree buildBasicTEDS()
{
    juce::ValueTree tree;
    buildBasicTEDSDefinition (tree);
    return tree;
}

juce::ValueTree buildMicrophoneTemplate()
{
    juce::ValueTree tree;
    buildTEDSTemplateTable (tree);
    return tree;
}
} // namespace

//==============================================================================
TEDSDecoder::TEDSDecoder (const juce::MemoryBlock& image)
    : basicTEDS (buildBasicTEDS()),
      microphoneTemplate (buildMicrophoneTemplate()),
      reader (image)
{
}

juce::Result TEDSDecoder::decode (juce::ValueTree& tree)
{
    // An absent image returns the failure before anything is added to the tree.
    if (!reader.isPresent())
        return juce::Result::fail ("TEDS device not detected");

    reader.decodeFields (basicTEDS, tree);

    juce::ValueTree transducers (getTEDSIdentifiers().Transducers);

    // Every header read takes at least two bits, so this ends at the image's end.
    while (reader.getPosition() < reader.getTotalBits())
    {
        const auto transducer = decodeTemplate();

        if (!transducer.isValid())
            break;

        transducers.appendChild (transducer, nullptr);
    }

    // The Transducers node is appended even when no template decoded, so a present image always
    // yields one.
    tree.appendChild (transducers, nullptr);
    return juce::Result::ok();
}

juce::ValueTree TEDSDecoder::decodeTemplate()
{
    // A nonzero selector ends decoding without reading the id. Only selector 0 followed by the
    // microphone template's id decodes a transducer; otherwise the invalid tree returned here
    // stops the loop in decode.
    if (reader.readSelector() != 0)
        return {};

    if (reader.readTemplateID() != microphoneTemplateID)
        return {};

    juce::ValueTree transducer;
    decodeMicrophoneTemplate (microphoneTemplate, transducer, reader);
    return transducer;
}

void TEDSDecoder::decodeMicrophoneTemplate (const juce::ValueTree& templateDefinition,
                                            juce::ValueTree& transducer,
                                            TEDSBitReader& templateReader)
{
    const auto& ids = getTEDSIdentifiers();
    // Whatever tree the caller passed in is replaced by a new Transducer with a fixed name.
    transducer = juce::ValueTree (ids.Transducer);
    transducer.setProperty (ids.TransducerName, "Microphone with built-in preamplifier", nullptr);
    templateReader.decodeFields (templateDefinition, transducer);
}
