#pragma once

#include "IdentifierList.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The control panel's one vocabulary of keys: the types and property names of the
    settings tree, the skin, the task queue's state tree, the session tree and the
    module subtrees.

    Each member's text is its own name, and the same texts are the element and
    attribute names of the settings file and of session files, so no spelling in
    IdentifierList.h, where every key is listed once, may change. VeltoCLI reads and
    writes the session keys under the same texts.

    Reach the table through getIdentifierTable(); members are never changed after
    the table is built.
*/
struct IdentifierTable
{
    IdentifierTable() = default;

#define VELTO_DECLARE_IDENTIFIER(name) const juce::Identifier name{#name};
    VELTO_PANEL_IDENTIFIERS (VELTO_DECLARE_IDENTIFIER)
#undef VELTO_DECLARE_IDENTIFIER

    /** Every key in declaration order, for code that walks the whole table. */
    juce::Array<const juce::Identifier*> getAll() const;

    JUCE_DECLARE_NON_COPYABLE (IdentifierTable)
};

/** The one table of the program, built by the first call on any thread (concurrent
    first calls build it once) and kept until the program ends.
*/
const IdentifierTable& getIdentifierTable();
