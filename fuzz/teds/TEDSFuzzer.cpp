#include "device/TEDSDecoder.h"

#include <cstddef>
#include <cstdint>

namespace
{
void require (bool condition)
{
    if (!condition)
        __builtin_trap();
}

/** Checks the shape every decode must give: nothing on failure, else five Basic TEDS
    values and one "Transducers" tree of microphone transducers.
*/
void checkTree (const juce::Result& result, const juce::ValueTree& teds, size_t imageSize)
{
    const auto& ids = getTEDSIdentifiers();

    if (result.failed())
    {
        require (teds.getNumChildren() == 0);
        return;
    }

    require (teds.getNumChildren() == 6);

    for (int i = 0; i < 5; ++i)
        require (teds.getChild (i).hasType (ids.FieldValue));

    const auto transducers = teds.getChild (5);
    require (transducers.hasType (ids.Transducers));

    // Each transducer takes at least a 10-bit header and 96 bits of template.
    require ((size_t) transducers.getNumChildren() <= imageSize * 8 / 106 + 1);

    for (const auto& transducer : transducers)
    {
        require (transducer.hasType (ids.Transducer));
        require (transducer.getNumChildren() >= 11 && transducer.getNumChildren() <= 24);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock image (data, size);
    juce::ValueTree teds (getTEDSIdentifiers().TEDS);

    TEDSDecoder decoder (image);
    const auto result = decoder.decode (teds);
    checkTree (result, teds, size);

    // Turning every value into text touches all of them, as the viewer and the exports do.
    [[maybe_unused]] const auto text = teds.toXmlString();
    return 0;
}
