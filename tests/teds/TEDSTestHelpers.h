#pragma once

#include "device/TEDSDecoder.h"
#include "driver/TEDSImageWriter.h"

#include <vector>

namespace tedstest
{
inline juce::MemoryBlock toBlock (const std::vector<uint8_t>& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

inline juce::MemoryBlock toBlock (const velto::TEDSImageWriter& writer)
{
    return toBlock (writer.getImage());
}

/** The "Property" texts of the children of a tree, in order. */
inline juce::StringArray propertiesOf (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (const auto& child : tree)
        names.add (child[getTEDSIdentifiers().Property].toString());

    return names;
}

/** The names of a tree's properties, in order. */
inline juce::StringArray propertyNamesOf (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

/** The child of a list whose "Property" and "Description" match (Property alone is not unique). */
inline juce::ValueTree findField (const juce::ValueTree& list, const juce::String& property, const juce::String& description = {})
{
    const auto& ids = getTEDSIdentifiers();

    for (const auto& child : list)
        if (child[ids.Property].toString() == property && (description.isEmpty() || child[ids.Description].toString() == description))
            return child;

    return {};
}
} // namespace tedstest
