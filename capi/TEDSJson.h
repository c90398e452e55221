#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velto::api
{

/** Turns a decoded TEDS tree (type "TEDS") into the JSON text handed to callers:
    an object with "BasicTEDS" (Property and Value per Basic TEDS field) and
    "Transducers" (TransducerName and Properties per transducer), written by the
    framework's JSON writer with its default layout.
*/
juce::String tedsTreeToJson (const juce::ValueTree& tedsTree);

} // namespace velto::api
