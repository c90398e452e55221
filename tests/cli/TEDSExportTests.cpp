// TEDS export: the CSV table made from VeltoAPI's JSON, the file replacement, and
// a whole export of a TEDS text that needs the second, larger read.
#include "CliTestSupport.h"
#include "cli/MicVerb.h"
#include "cli/stub/LongTEDS.h"
#include "session/TextFileWriter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using velto::cli::MicVerb;
using velto::session::replaceFileWithText;
using velto::test::InstalledProgram;
using velto::test::TempFolder;

namespace
{
// Folds the conversion's Result into one string, so a failure compares as "failed: " plus its
// message; "MIC3" is the channel name that the error text reports.
juce::String toCSV (const juce::String& json)
{
    juce::String csv;
    const auto result = MicVerb::tedsJSONToCSV (json, csv, "MIC3");
    return result.wasOk() ? csv : "failed: " + result.getErrorMessage();
}

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every successful conversion starts with this CRLF header row, even when there are no lines, as
// the "{}" case shows.
const juce::String header = "Section,Property,Description,Value,Units\r\n";
} // namespace

TEST (TEDSExport, CSVLinesFromBasicTEDSAndTransducers)
{
    struct Case
    {
        const char* json;
        juce::String csv;
    };

    // A missing Description gives an empty field, and missing Units drops the fifth field
    // entirely, while empty Units "" keeps a trailing comma. InverseFriendlyValue and InverseUnits
    // are not written. Array entries that are not objects are skipped, and a transducer without
    // Properties gives no lines. A field holding a comma, quote or line break is quoted, inner
    // quotes are doubled, and the line break stays LF inside the quotes. Text that is not JSON
    // fails with a message naming the channel.
    const Case cases[] = {
        {R"({"BasicTEDS": [{"Property": "Manufacturer ID", "Value": 43}, {"Property": "Version letter", "Value": "A"}],
              "Transducers": []})",
         header + "Basic TEDS,Manufacturer ID,,43\r\nBasic TEDS,Version letter,,A\r\n"},
        {R"({"Transducers": [{"TransducerName": "Mic", "Properties": [
              {"Property": "%Sens@Ref", "Description": "Sensitivity", "Value": "0.05", "Units": "V/Pa", "InverseFriendlyValue": "20", "InverseUnits": "Pa/V"},
              {"Property": "%Sign", "Description": "Polarity", "Value": "Positive"}]}]})",
         header + "Mic,%Sens@Ref,Sensitivity,0.05,V/Pa\r\nMic,%Sign,Polarity,Positive\r\n"},
        {R"({"BasicTEDS": [1, "x", {"Property": "Serial number", "Value": 7}], "Transducers": [3, {"TransducerName": "T"}]})",
         header + "Basic TEDS,Serial number,,7\r\n"},
        {R"({"Transducers": [{"TransducerName": "Size, mm", "Properties": [
              {"Property": "%MicSize", "Description": "Microphone size", "Value": "1/2\""},
              {"Property": "%Range", "Description": "a, b", "Value": "two\nlines", "Units": ""}]}]})",
         header + "\"Size, mm\",%MicSize,Microphone size,\"1/2\"\"\"\r\n\"Size, mm\",%Range,\"a, b\",\"two\nlines\",\r\n"},
        {"{}", header},
        {"not json", "failed: Could not parse TEDS data for channel MIC3"},
    };

    // Streaming the JSON names the failing case in the report.
    for (const auto& c : cases)
        EXPECT_EQ (toCSV (c.json), c.csv) << c.json;
}

TEST (TEDSExport, ReplacingAFileWritesCRLFAndKeepsTheOldFileOnFailure)
{
    TempFolder folder;
    const juce::File target (folder / "out.json");
    // The file starts as "old", so a success must have replaced it, not created it.
    target.replaceWithText ("old");

    // LF alone becomes CRLF, and an existing CRLF is not doubled.
    ASSERT_TRUE (replaceFileWithText (target, "a\nb\r\nc\n"));
    EXPECT_EQ (readFile (folder / "out.json"), "a\r\nb\r\nc\r\n");

    // A missing parent folder fails the write, and the next check shows the folder is not created.
    EXPECT_FALSE (replaceFileWithText (juce::File (folder / "missing/out.json"), "x"));
    EXPECT_FALSE (juce::File (folder / "missing").exists());

    // Creating the child makes busy.csv a folder, which cannot be replaced; the folder and its
    // content must survive.
    juce::File (folder / "busy.csv").getChildFile ("inside").create();
    EXPECT_FALSE (replaceFileWithText (juce::File (folder / "busy.csv"), "x"));
    EXPECT_TRUE (juce::File (folder / "busy.csv").getChildFile ("inside").existsAsFile());
    // Only out.json and busy.csv remain, so no failed write leaves a temporary file behind.
    EXPECT_EQ (juce::File (folder.getPath()).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (TEDSExport, ATextLongerThanTheFirstBufferArrivesWhole)
{
    const auto json = velto::test::longTEDSJson();
    // The check makes sure the text really needs the second, larger read.
    ASSERT_GT (json.size(), 4096u);

    const InstalledProgram program (VELTO_STUB_API_TEDS);
    const auto work = program.getFolder() + "/work";

    const auto printed = program.run ({"mic", "--teds"});
    // Printed to the screen, the text keeps its LF line ends.
    EXPECT_EQ (printed.standardOutput, "\nVelto QVM Command-Line Interface 5.0.6 (x64)\n\nTEDS data for MIC1\n" + json + "\n");

    const auto exported = program.run ({"mic", "--input=2", "--teds=long.json"});
    // --input=2 selects MIC2, and the relative name is resolved in the work folder.
    EXPECT_EQ (exported.lines().back(), "Wrote TEDS data for MIC2 to " + work + "/long.json");
    EXPECT_EQ (exported.exitStatus, 0);
    EXPECT_EQ (readFile (work + "/long.json"), juce::String (json).replace ("\n", "\r\n").toStdString());

    // The upper-case .CSV extension still selects the CSV form.
    ASSERT_EQ (program.run ({"mic", "--teds=long.CSV"}).exitStatus, 0);
    const auto csv = readFile (work + "/long.CSV");
    // rfind at position 0 tests for a prefix; 40 is the first basic value the long text generates.
    EXPECT_EQ (csv.rfind (std::string (header.toRawUTF8()) + "Basic TEDS,Manufacturer ID,,40\r\n", 0), 0u);
    EXPECT_NE (csv.find ("\r\nLong transducer,%P0,Description of property number 0,value 0,Hz\r\n"), std::string::npos);
    EXPECT_NE (csv.find ("\r\nLong transducer,%P1,Description of property number 1,\"1,5\"\r\n"), std::string::npos);
    // The escaped line break of property 3 becomes CRLF inside the quoted field, and odd property
    // 59 has no units, so it has no fifth field.
    EXPECT_NE (csv.find ("\r\nLong transducer,%P3,Description of property number 3,\"two\r\nlines\"\r\n"), std::string::npos);
    EXPECT_NE (csv.find ("\r\nLong transducer,%P59,Description of property number 59,value 59\r\n"), std::string::npos);
}
