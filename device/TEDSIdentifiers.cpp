#include "TEDSIdentifiers.h"

std::unique_ptr<TEDSIdentifiers> buildTEDSIdentifiers()
{
    return std::make_unique<TEDSIdentifiers>();
}

const TEDSIdentifiers& getTEDSIdentifiers()
{
    // A function-local static: built once under the run time's thread-safe initialisation.
    static const std::unique_ptr<TEDSIdentifiers> identifiers = buildTEDSIdentifiers();
    return *identifiers;
}
