#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The keys of everything TEDS: tree types and property names of field
    definitions, decoded field values and TEDS trees, plus the keys of the JSON
    form ("BasicTEDS", "Value", "Properties") that the decoder itself never sets.

    Member names are the key texts themselves, so code reads as the tree does.
    One process-wide instance exists; get it with getTEDSIdentifiers().
*/
struct TEDSIdentifiers
{
    const juce::Identifier TEDS{"TEDS"};
    const juce::Identifier BasicTEDS{"BasicTEDS"};
    const juce::Identifier Field{"Field"};
    const juce::Identifier Fields{"Fields"};
    const juce::Identifier Property{"Property"};
    const juce::Identifier Properties{"Properties"};
    const juce::Identifier Description{"Description"};
    const juce::Identifier BitLength{"BitLength"};
    const juce::Identifier FieldType{"FieldType"};
    const juce::Identifier FieldValue{"FieldValue"};
    const juce::Identifier Value{"Value"};
    const juce::Identifier FriendlyValue{"FriendlyValue"};
    const juce::Identifier InverseFriendlyValue{"InverseFriendlyValue"};
    const juce::Identifier Transducer{"Transducer"};
    const juce::Identifier Transducers{"Transducers"};
    const juce::Identifier TransducerName{"TransducerName"};
    const juce::Identifier StartValue{"StartValue"};
    const juce::Identifier TolerancePercent{"TolerancePercent"};
    const juce::Identifier Units{"Units"};
    const juce::Identifier InverseUnits{"InverseUnits"};
    const juce::Identifier Enumeration{"Enumeration"};
    const juce::Identifier SelectCase{"SelectCase"};
    const juce::Identifier SelectedCaseValues{"SelectedCaseValues"};
    const juce::Identifier Step{"Step"};
};

/** Builds a new identifier set; getTEDSIdentifiers() calls it once. */
std::unique_ptr<TEDSIdentifiers> buildTEDSIdentifiers();

/** Returns the one identifier set, building it on the first call.
    Safe to call from any thread; the set is read-only and lives until program exit.
*/
const TEDSIdentifiers& getTEDSIdentifiers();
