/*
 * Builds the definition trees the TEDS decoder walks. Small helpers make "Field" trees holding a
 * property name, a description, a bit length and, for typed fields, a FieldType code with the
 * scaling, unit or enumeration properties that code needs. Other helpers nest fields into "Fields"
 * lists and two-way "SelectCase" trees. buildBasicTEDSDefinition and buildTEDSTemplateTable each
 * replace the tree they are handed, and child order is the order in which the bits lie in the
 * image.
 */
#include "TEDSTemplateTable.h"

#include "TEDSFieldType.h"
#include "TEDSIdentifiers.h"

namespace
{
juce::ValueTree field (const juce::String& property, const juce::String& description, int bitLength)
{
    const auto& ids = getTEDSIdentifiers();
    // Each setProperty returns the same tree, so the chain fills one tree and returns it; passing
    // no undo manager keeps these edits out of any undo history.
    return juce::ValueTree (ids.Field)
        .setProperty (ids.Property, property, nullptr)
        .setProperty (ids.Description, description, nullptr)
        .setProperty (ids.BitLength, bitLength, nullptr);
}

juce::ValueTree typedField (const juce::String& property, const juce::String& description, int bitLength, TEDSFieldType type)
{
    // The enum is stored as its int code, so the tree holds the same numbers listed in
    // TEDSFieldType.
    return field (property, description, bitLength).setProperty (getTEDSIdentifiers().FieldType, (int) type, nullptr);
}

juce::ValueTree enumerationField (const juce::String& property,
                                  const juce::String& description,
                                  int bitLength,
                                  const juce::StringArray& names)
{
    // Entries keep the order of names, so a raw code indexes them directly: for %MicType, a raw 2
    // selects "Random".
    juce::Array<juce::var> entries;

    for (const auto& name : names)
        entries.add (name);

    return typedField (property, description, bitLength, TEDSFieldType::Enumeration)
        .setProperty (getTEDSIdentifiers().Enumeration, entries, nullptr);
}

/** A value scaled from its raw code, in the given units: StartValue + raw x Step, or
    StartValue x (1 + 2 x TolerancePercent/100) ^ raw.
*/
juce::ValueTree scaledField (const juce::String& property,
                             const juce::String& description,
                             int bitLength,
                             const juce::var& startValue,
                             const juce::Identifier& scaleKey,
                             double scale,
                             const juce::String& units)
{
    const auto& ids = getTEDSIdentifiers();
    // Any scale key other than Step selects the relative form. With %Reffreq (0.35 Hz, 1.75 %),
    // raw 0 gives 0.35 Hz and raw 1 gives 0.35 x 1.035 = 0.36225 Hz.
    const auto type = scaleKey == ids.Step ? TEDSFieldType::LinearValue : TEDSFieldType::RelativeResolutionValue;
    return typedField (property, description, bitLength, type)
        .setProperty (ids.StartValue, startValue, nullptr)
        .setProperty (scaleKey, scale, nullptr)
        .setProperty (ids.Units, units, nullptr);
}

juce::ValueTree relativeField (const juce::String& property,
                               const juce::String& description,
                               int bitLength,
                               const juce::var& startValue,
                               double tolerancePercent,
                               const juce::String& units)
{
    return scaledField (property, description, bitLength, startValue, getTEDSIdentifiers().TolerancePercent, tolerancePercent, units);
}

juce::ValueTree linearField (const juce::String& property,
                             const juce::String& description,
                             int bitLength,
                             const juce::var& startValue,
                             double step,
                             const juce::String& units)
{
    return scaledField (property, description, bitLength, startValue, getTEDSIdentifiers().Step, step, units);
}

/** A sensitivity field, which also offers its reciprocal in Pa/V. */
juce::ValueTree sensitivityField (const juce::String& property, const juce::String& description)
{
    // Sixteen bits starting from 0.00001 V/Pa, each step multiplying by 1 + 2 x 0.01/100 = 1.0002;
    // InverseUnits names the unit of the reciprocal value.
    return relativeField (property, description, 16, 0.00001, 0.01, "V/Pa")
        .setProperty (getTEDSIdentifiers().InverseUnits, "Pa/V", nullptr);
}

juce::ValueTree fields (std::initializer_list<juce::ValueTree> children)
{
    // An empty initializer list gives an empty Fields tree, which is the branch that adds no field
    // bits.
    juce::ValueTree list (getTEDSIdentifiers().Fields);

    for (const auto& child : children)
        list.appendChild (child, nullptr);

    return list;
}

/** Case 0 when the case-select bit is clear, case 1 when it is set. */
juce::ValueTree selectCase (juce::ValueTree caseClear, juce::ValueTree caseSet)
{
    // Child 0 is the clear case and child 1 the set case; swapping these appends would swap what a
    // select bit means.
    juce::ValueTree select (getTEDSIdentifiers().SelectCase);
    select.appendChild (caseClear, nullptr);
    select.appendChild (caseSet, nullptr);
    return select;
}

juce::ValueTree sensitivityCases()
{
    // With the bit clear, one 16-bit sensitivity follows; with it set, 35 bits follow: a 2-bit
    // default choice, a 1-bit on/off flag and two 16-bit sensitivities.
    return selectCase (fields ({sensitivityField ("%Sens@Ref", "Sensitivity @ reference condition")}),
                       fields ({enumerationField ("%DefaultFR", "Default sensitivity", 2, {"No default", "Low sensitivity", "High sensitivity"}),
                                typedField ("%Passive", "Supports multiplexer mode", 1, TEDSFieldType::OnOff),
                                sensitivityField ("% Sens@Ref[\"01\"]", "Low sensitivity @ reference condition"),
                                sensitivityField ("% Sens@Ref[\"10\"]", "High sensitivity @ reference condition")}));
}

juce::ValueTree testGainCases()
{
    // Set case: a 10-bit gain in 0.1 dB steps from 0, so raw 25 reads as 2.5 dB.
    return selectCase (fields ({}), fields ({linearField ("%TestGain", "Test gain", 10, 0, 0.1, "dB")}));
}

juce::ValueTree transferFunctionCases()
{
    // Set case: 61 bits of response type, cutoff, resonance and quality-factor fields; the clear
    // case adds none.
    return selectCase (fields ({}),
                       fields ({enumerationField ("%Resp_Type", "Actuator / Corrected response", 1, {"Actuator", "Corrected"}),
                                relativeField ("%TF_HP_S", "Lowest high - pass cutoff frequency", 7, 0.005, 5.0, "Hz"),
                                relativeField ("%TF_HP_S", "High-pass cutoff frequency", 8, 0.05, 1.0, "Hz"),
                                relativeField ("%TF_SP", "F low lift(low - pass cutoff frequency)", 7, 5, 2.0, "Hz"),
                                relativeField ("%TF_SZm", "F high/F low lift", 8, 1, 0.15, "Hz"),
                                relativeField ("%TF_KPr", "Resonance frequency", 8, 2000.0, 1.0, "Hz"),
                                relativeField ("%TF_KPq", "Quality factor at resonance frequency", 8, 0.2, 1.0, {}),
                                relativeField ("%TF_KPr", "Second resonance frequency", 6, 10000.0, 3.0, "Hz"),
                                relativeField ("%TF_KPq", "Quality factor at 2nd resonance frequency", 8, 0.2, 3.0, {})}));
}
} // namespace

//==============================================================================
void buildBasicTEDSDefinition (juce::ValueTree& tree)
{
    // Assigning a new tree drops whatever the tree held before, so this builds rather than
    // appends; the fields sum to 14 + 15 + 5 + 6 + 24 = 64 bits.
    tree = juce::ValueTree (getTEDSIdentifiers().TEDS);
    tree.appendChild (field ("Manufacturer ID", "Manufacturer ID", 14), nullptr);
    tree.appendChild (field ("Model number", "Model number", 15), nullptr);
    tree.appendChild (typedField ("Version letter", "Version letter", 5, TEDSFieldType::Characters5), nullptr);
    tree.appendChild (field ("Version number", "Version number", 6), nullptr);
    tree.appendChild (field ("Serial number", "Serial number", 24), nullptr);
}

void buildTEDSTemplateTable (juce::ValueTree& tree)
{
    // The plain fields here total 77 bits. Counting one select bit per case, the clear branches
    // add 16 + 3 bits for the 96-bit minimum, and the set branches add 106 + 3 bits for the
    // 186-bit maximum.
    tree = fields ({sensitivityCases(),
                    relativeField ("%Reffreq", "Reference frequency", 8, 0.35, 1.75, "Hz"),
                    enumerationField ("%Refpol", "Polarization voltage", 2, {"Prepolarized", "28 V", "200 V"}),
                    testGainCases(),
                    enumerationField ("%MicType", "Microphone type", 2, {"Free", "Press", "Random", "Other"}),
                    enumerationField ("%MicSize", "Microphone size", 2, {"1\"", "1/2\"", "1/4\"", "1/8\""}),
                    linearField ("%Equi_Vol", "Equivalent microphone volume", 8, 0.0, 0.000000001, "m^3"),
                    transferFunctionCases(),
                    enumerationField ("%Sign", "Polarity", 1, {"Positive", "Negative"}),
                    typedField ("%CalDate", "Calibration date", 16, TEDSFieldType::CalibrationDate),
                    typedField ("%CalInitials", "Calibration initials", 15, TEDSFieldType::Characters5),
                    field ("%CalPeriod", "Calibration period", 12).setProperty (getTEDSIdentifiers().Units, "days", nullptr),
                    field ("%MeasID", "Measurement location ID", 11)});
}
