#pragma once

//==============================================================================
/**
    How the raw bits of a TEDS field turn into its friendly value: the "FieldType"
    code of a field definition. Code 4 and codes above 8 have no decoding.
*/
enum class TEDSFieldType
{
    Integer = 0,                 ///< the raw unsigned integer itself
    Characters5 = 1,             ///< BitLength/5 characters of the 5-bit alphabet
    Characters7 = 2,             ///< BitLength/7 seven-bit ASCII characters
    CalibrationDate = 3,         ///< whole days after 1 January 1998
    LinearValue = 5,             ///< StartValue + raw x Step
    RelativeResolutionValue = 6, ///< StartValue x (1 + 2 x TolerancePercent/100) ^ raw
    Enumeration = 7,             ///< the Enumeration entry at the raw index
    OnOff = 8                    ///< "Off" for 0, "On" otherwise
};
