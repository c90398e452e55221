#include "IdentifierTable.h"

juce::Array<const juce::Identifier*> IdentifierTable::getAll() const
{
#define VELTO_ADDRESS_OF_IDENTIFIER(name) &name,
    return {VELTO_PANEL_IDENTIFIERS (VELTO_ADDRESS_OF_IDENTIFIER)};
#undef VELTO_ADDRESS_OF_IDENTIFIER
}

const IdentifierTable& getIdentifierTable()
{
    // A function-local static is built once even when threads race on the first call.
    static const IdentifierTable table;
    return table;
}
