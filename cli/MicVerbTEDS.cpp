// The TEDS part of the mic command: reading the decoded TEDS of an input from
// VeltoAPI as JSON, printing it, and exporting it as a JSON or CSV file.
#include "MicVerb.h"

#include "session/TextFileWriter.h"

#include <cstring>
#include <iostream>

namespace velto::cli
{

namespace
{
    // The first read uses a buffer of this size. A longer TEDS text costs a second call with the
    // length VeltoAPI reports.
    constexpr size_t firstBufferSize = 4096;

    /** RFC 4180: a field holding a separator, a quote or a line break is quoted, its quotes doubled. */
    juce::String csvField (const juce::String& text)
    {
        if (!text.containsAnyOf (",\"\r\n"))
            return text;

        // Example: the text a"b becomes "a""b", quotes included.
        return "\"" + text.replace ("\"", "\"\"") + "\"";
    }

    void addCSVLine (juce::String& csv, const juce::StringArray& fields)
    {
        juce::StringArray quoted;

        for (const auto& field : fields)
            quoted.add (csvField (field));

        // Every line, the last included, ends with CR LF.
        csv << quoted.joinIntoString (",") << "\r\n";
    }

    /** The fields of one property line; units only when the property has them. */
    juce::StringArray propertyFields (const juce::String& section, const juce::var& property, bool withDescription)
    {
        // Basic TEDS rows get an empty description, so every row has Section, Property,
        // Description and Value. Units is added only when the object has that key, which leaves
        // the row one field short otherwise.
        juce::StringArray fields{section, property["Property"].toString()};
        fields.add (withDescription ? property["Description"].toString() : juce::String());
        fields.add (property["Value"].toString());

        if (auto* object = property.getDynamicObject(); object != nullptr && object->hasProperty ("Units"))
            fields.add (property["Units"].toString());

        return fields;
    }
} // namespace

// Reads in two steps. When the buffer is too small, the first call reports the needed length. The
// second call gets length + 1 zero-filled bytes, so the text ends in a null even when exactly
// length bytes are written.
juce::Result MicVerb::readTEDS (juce::String& json)
{
    const auto channel = getChannel();
    auto& api = getLibrary();

    if (api.QVM_hasTEDS (channel) == 0)
        return juce::Result::fail ("The specified input does not support TEDS");

    juce::HeapBlock<char> buffer (firstBufferSize, true);
    size_t length = 0;
    size_t bufferSize = firstBufferSize;
    auto result = api.QVM_getTEDSProperties (channel, buffer.get(), bufferSize, &length);

    if (result == QVM_ERROR_BUFFER_TOO_SMALL)
    {
        bufferSize = length + 1;
        buffer.calloc (bufferSize);
        // The length is not asked for again; the buffer size bounds the text in the strnlen below.
        result = api.QVM_getTEDSProperties (channel, buffer.get(), bufferSize, nullptr);
    }

    // This check runs after the retry, so a missing device is reported whichever call returned it.
    if (result == QVM_ERROR_NO_TEDS_DEVICE)
        return juce::Result::fail ("TEDS device not found for input " + getInputName());

    if (result != 0)
        return juce::Result::fail ("Unable to read TEDS data for input " + getInputName());

    // strnlen stops at the buffer size, so a text without a null still ends inside the buffer.
    json = juce::String::fromUTF8 (buffer.get(), (int) strnlen (buffer.get(), bufferSize));
    return juce::Result::ok();
}

juce::Result MicVerb::printTEDS()
{
    juce::String json;

    if (auto read = readTEDS (json); read.failed())
        return read;

    printLine ("TEDS data for " + getInputName());
    printLine (json);
    return juce::Result::ok();
}

juce::Result MicVerb::exportTEDS (const Option& option)
{
    juce::String json;

    if (auto read = readTEDS (json); read.failed())
        return read;

    // The file extension alone picks the format, without regard to case. The TEDS data is read
    // before the name is checked, so a bad name still costs a device read.
    const auto file = resolveFile (option.valueText, {});
    const auto name = file.getFileName();
    juce::String content;

    if (name.endsWithIgnoreCase (".json"))
    {
        content = json;
    }
    else if (name.endsWithIgnoreCase (".csv"))
    {
        if (auto converted = tedsJSONToCSV (json, content, getInputName()); converted.failed())
            return converted;
    }
    else
    {
        return juce::Result::fail ("Unrecognized file type; please specify a .json or .csv file for TEDS export");
    }

    // This write is reached only after the conversion succeeded, so a JSON parse failure never
    // writes a file.
    if (!velto::session::replaceFileWithText (file, content))
        return juce::Result::fail ("Unable to write file '" + file.getFullPathName() + "'");

    printLine ("Wrote TEDS data for " + getInputName() + " to " + file.getFullPathName());
    return juce::Result::ok();
}

// Reads only the BasicTEDS and Transducers arrays. Entries that are not objects are skipped and a
// missing array adds no rows, so valid JSON of another shape gives only the header line.
juce::Result MicVerb::tedsJSONToCSV (const juce::String& json, juce::String& csv, const juce::String& inputName)
{
    juce::String text = "Section,Property,Description,Value,Units\r\n";
    juce::var parsed;

    if (juce::JSON::parse (json, parsed).failed())
        return juce::Result::fail ("Could not parse TEDS data for channel " + inputName);

    if (const auto* basic = parsed["BasicTEDS"].getArray(); basic != nullptr)
        for (const auto& property : *basic)
            if (property.isObject())
                addCSVLine (text, propertyFields ("Basic TEDS", property, false));

    if (const auto* transducers = parsed["Transducers"].getArray(); transducers != nullptr)
    {
        for (const auto& transducer : *transducers)
        {
            if (!transducer.isObject())
                continue;

            const auto transducerName = transducer["TransducerName"].toString();

            if (const auto* properties = transducer["Properties"].getArray(); properties != nullptr)
                for (const auto& property : *properties)
                    if (property.isObject())
                        addCSVLine (text, propertyFields (transducerName, property, true));
        }
    }

    // csv is assigned only on success, so a failed parse leaves the caller's string unchanged.
    csv = text;
    return juce::Result::ok();
}

} // namespace velto::cli
