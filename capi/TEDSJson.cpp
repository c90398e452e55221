/*
 * Builds the JSON text from a decoded TEDS tree by walking two levels of it. Direct FieldValue
 * children of the root become entries of the basic array, and each Transducer child of the
 * Transducers node becomes an object whose properties come from its own FieldValue children. The
 * object keys are the same identifiers the tree uses, so key names match the tree's property
 * names. Values are copied from tree properties as they stand; a property the tree lacks reads as
 * a void var.
 */
#include "TEDSJson.h"

#include "device/TEDSIdentifiers.h"

namespace velto::api
{

namespace
{
    // The output's Value key takes the field's FriendlyValue, not any raw value the tree may also
    // hold.
    juce::var basicField (const juce::ValueTree& field, const TEDSIdentifiers& ids)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (ids.Property, field[ids.Property]);
        object->setProperty (ids.Value, field[ids.FriendlyValue]);
        // Returning the raw pointer wraps it in a var, which takes a reference to the
        // DynamicObject and owns it from then on.
        return object;
    }

    juce::var transducerField (const juce::ValueTree& field, const TEDSIdentifiers& ids)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (ids.Property, field[ids.Property]);
        object->setProperty (ids.Description, field[ids.Description]);
        object->setProperty (ids.Value, field[ids.FriendlyValue]);

        // Units and the inverse pair are written only when present, so transducer entries can
        // differ in their key sets.
        if (field.hasProperty (ids.Units))
            object->setProperty (ids.Units, field[ids.Units]);

        if (field.hasProperty (ids.InverseFriendlyValue))
        {
            // InverseUnits is copied whenever InverseFriendlyValue exists, even if the tree lacks
            // InverseUnits; it then holds a void var.
            object->setProperty (ids.InverseFriendlyValue, field[ids.InverseFriendlyValue]);
            object->setProperty (ids.InverseUnits, field[ids.InverseUnits]);
        }

        return object;
    }

    juce::var transducer (const juce::ValueTree& node, const TEDSIdentifiers& ids)
    {
        juce::Array<juce::var> properties;

        // Only FieldValue children count; children of any other type under a transducer are
        // skipped.
        for (const auto& child : node)
            if (child.hasType (ids.FieldValue))
                properties.add (transducerField (child, ids));

        auto* object = new juce::DynamicObject();
        object->setProperty (ids.TransducerName, node[ids.TransducerName]);
        object->setProperty (ids.Properties, properties);
        return object;
    }
} // namespace

juce::String tedsTreeToJson (const juce::ValueTree& tedsTree)
{
    const auto& ids = getTEDSIdentifiers();
    juce::Array<juce::var> basic, transducers;

    for (const auto& child : tedsTree)
        if (child.hasType (ids.FieldValue))
            basic.add (basicField (child, ids));

    // getChildWithName gives an invalid tree when there is no Transducers node, so this loop runs
    // zero times and Transducers is written as an empty array.
    for (const auto& node : tedsTree.getChildWithName (ids.Transducers))
        if (node.hasType (ids.Transducer))
            transducers.add (transducer (node, ids));

    auto* root = new juce::DynamicObject();
    root->setProperty (ids.BasicTEDS, basic);
    root->setProperty (ids.Transducers, transducers);
    return juce::JSON::toString (juce::var (root));
}

} // namespace velto::api
