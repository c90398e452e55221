#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Sets tree to the Basic TEDS definition: a "TEDS" tree of the five fields that open
    every image (manufacturer id, model number, version letter, version number, serial
    number; 64 bits from stream bit 0).
*/
void buildBasicTEDSDefinition (juce::ValueTree& tree);

/** Sets tree to the definition list of standard template 27, "Microphone with built-in
    preamplifier": a "Fields" tree of field definitions and three select cases, in
    image order. The template is 96 bits with every case bit clear and 186 with all set.
*/
void buildTEDSTemplateTable (juce::ValueTree& tree);
