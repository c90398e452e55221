// The session-file reader without a unit: what it refuses, and the writes it plans.
#include "Identifiers.h"
#include "MicVerb.h"
#include "SessionReader.h"

#include "session/SessionText.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

using velto::cli::MicVerb;
using velto::cli::SessionReader;
using Step = SessionReader::Step;

namespace
{
// Reads a fixture's whole text, for the tests that parse it as a string.
juce::String readFixture (const char* name)
{
    return juce::File (VELTO_SESSION_FIXTURES).getChildFile (name).loadFileAsString();
}

/** A QVM unit with 16 inputs, the module kinds the file's subtrees need in their slots
    (unless told otherwise), range 0 and 256 bits per frame; counts what was asked.
*/
struct FakeUnit
{
    using Kind = SessionReader::ModuleKind;

    // Selects the ZTQ gain codes and decibel conversion instead of the QVM ones.
    bool ztq = false;
    // What the module reads return when a file leaves the current range or the frame length open.
    int currentRange = 0, bitsPerFrame = 256;
    // Counts of those reads, so a test can check that the reader asked only when it had to.
    int rangeReads = 0, frameReads = 0;
    int firstControlledInput = 0; // inputs below it have neither gain nor constant-current control
    // When set, the module kind of each slot. When empty, kindsIn derives the kinds from the file,
    // so every module the file names is present.
    std::optional<std::vector<Kind>> modules;

    // Builds the facts the reader checks against: clock sources 1 to 4, 16 inputs with the gain
    // codes of the chosen kind, and module reads served from the fields above.
    SessionReader::UnitFacts facts (const juce::ValueTree& session)
    {
        SessionReader::UnitFacts f;
        auto& unit = f.unit;
        unit.clockSources = {1, 2, 3, 4};

        for (int channel = 0; channel < 16; ++channel)
        {
            velto::session::UnitDescription::Input input;
            // Inputs below firstControlledInput get neither control, so the reader has to pass
            // over their values.
            input.hasGainControl = input.hasConstantCurrentControl = channel >= firstControlledInput;
            input.gainCodes = ztq ? std::vector<int>{1, 3, 10, 31, 100} : std::vector<int>{1, 10, 100};
            unit.inputs.push_back (input);
        }

        unit.modules = modules.value_or (kindsIn (session));

        // ZTQ codes map to decibels. A QVM code stands for itself, and -1 marks a code the QVM
        // table does not know, such as 31.
        if (ztq)
            f.gainCodeToValue = [] (int code)
            { return MicVerb::ztqGainCodeToDecibels (code); };
        else
            f.gainCodeToValue = [] (int code)
            { return MicVerb::qvmGainCodeToDecibels (code) >= 0 ? code : -1; };

        // The lambdas capture this, so the FakeUnit must outlive the facts it returns. Each call
        // increments its counter.
        unit.readCurrentRange = [this] (int, int& value)
        { ++rangeReads; value = currentRange; return juce::Result::ok(); };
        unit.readBitsPerFrame = [this] (int, int& value)
        { ++frameReads; value = bitsPerFrame; return juce::Result::ok(); };
        return f;
    }

    // Maps the first two children of Modules to kinds by element name. Unknown names become none,
    // and a third slot gets no entry at all.
    static std::vector<Kind> kindsIn (const juce::ValueTree& session)
    {
        std::vector<Kind> kinds{Kind::none, Kind::none};
        const auto modules = session.getChildWithName ("Modules");

        for (int slot = 0; slot < juce::jmin (2, modules.getNumChildren()); ++slot)
        {
            const auto type = modules.getChild (slot).getType().toString();
            kinds[(size_t) slot] = type == "TDM" ? Kind::tdm : type == "ComboModule"   ? Kind::combination
                                                           : type == "HeadphoneModule" ? Kind::headphone
                                                                                       : Kind::none;
        }

        return kinds;
    }
};

// Wraps body in the XML declaration and the session root, the way a saved file begins.
juce::String session (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VeltoQVMSession>" + body + "</VeltoQVMSession>\r\n";
}

// Parses text and plans it against the fake unit. A parse failure comes back as "not parsed", so
// it can never pass as a plan.
juce::Result planText (const juce::String& text, FakeUnit& unit, std::vector<Step>& steps)
{
    const auto tree = velto::session::parse (text);

    if (!tree.isValid())
        return juce::Result::fail ("not parsed");

    return SessionReader::plan (tree, unit.facts (tree), steps);
}

// Lists the steps of one kind as key=value in plan order. Only moduleDouble steps print their
// double value; all others print intValue.
juce::StringArray keysOf (const std::vector<Step>& steps, Step::Kind kind)
{
    juce::StringArray keys;

    for (const auto& step : steps)
        if (step.kind == kind)
            keys.add (step.key.toString() + "=" + (kind == Step::Kind::moduleDouble ? juce::String (step.doubleValue) : juce::String (step.intValue)));

    return keys;
}
} // namespace

TEST (SessionReader, RefusesTextThatIsNoSessionFile)
{
    juce::String deep;

    // maximumElements opening tags in a row. session() puts them inside the root, so the nesting
    // runs past the element limit.
    for (int i = 0; i < velto::session::maximumElements; ++i)
        deep << "<Inputs>";

    // Covers an empty text, a root of another name, cut-off tags, a comment that only holds the
    // root, and a processing instruction with text inside Inputs.
    const char* texts[] = {"", "hello", "<Settings ClockSource=\"1\"/>", "<VeltoQVMSession", "<VeltoQVMSession><Inputs></VeltoQVMSession", "\xff\xfe<\0V\0", "<!-- <VeltoQVMSession/> -->", "<VeltoQVMSession><Inputs><?pi?>text</Inputs></VeltoQVMSession>"};

    for (auto* text : texts)
        EXPECT_FALSE (velto::session::parse (text).isValid()) << text;

    EXPECT_FALSE (velto::session::parse (session (deep)).isValid()) << "absurd nesting";

    const char overlong[] = "<VeltoQVMSession ClockSource=\"\xc0\xaf\"/>";
    // The explicit length leaves out the terminating NUL, so the parser sees exactly the bytes of
    // the literal.
    EXPECT_FALSE (velto::session::parse (overlong, sizeof (overlong) - 1).isValid()) << "malformed UTF-8";
    // An empty root, with or without the declaration, still counts as a session file.
    EXPECT_TRUE (velto::session::parse (session ({})).isValid());
    EXPECT_TRUE (velto::session::parse ("<VeltoQVMSession/>").isValid());
}

// Both programs read a file's bytes only as strict UTF-8: every kind of malformed
// sequence is refused, and the characters at the edges of each encoded length pass.
TEST (SessionReader, TakesOnlyWellFormedUTF8)
{
    const std::pair<const char*, const char*> refused[] = {
        {"\xed\xa0\x80", "surrogate U+D800"},
        {"\xed\xbf\xbf", "surrogate U+DFFF"},
        {"\xf4\x90\x80\x80", "U+110000, above U+10FFFF"},
        {"\xf5\x80\x80\x80", "lead byte F5"},
        {"\xff", "lead byte FF"},
        {"\x80", "stray continuation byte"},
        {"a\xbf", "stray continuation byte after a letter"},
        {"\xc3", "two-byte sequence cut short"},
        {"\xe2\x82", "three-byte sequence cut short"},
        {"\xf0\x9f\x98", "four-byte sequence cut short"},
        {"\xe2\x82"
         "a",
         "sequence broken by a letter"},
        {"\xc0\xaf", "overlong two-byte /"},
        {"\xe0\x80\xaf", "overlong three-byte /"},
        {"\xf0\x80\x80\xaf", "overlong four-byte /"},
    };
    const std::pair<const char*, const char*> taken[] = {
        {"\x7f", "U+007F"},
        {"\xc2\x80", "U+0080"},
        {"\xdf\xbf", "U+07FF"},
        {"\xe0\xa0\x80", "U+0800"},
        {"\xed\x9f\xbf", "U+D7FF"},
        {"\xee\x80\x80", "U+E000"},
        {"\xef\xbf\xbd", "U+FFFD"},
        {"\xf0\x90\x80\x80", "U+10000"},
        {"\xf4\x8f\xbf\xbf", "U+10FFFF"},
    };

    // Places the bytes inside the QVMModel attribute and passes their exact length, so no byte is
    // lost or added.
    const auto parseWithName = [] (const char* bytes)
    {
        const auto text = std::string ("<VeltoQVMSession QVMModel=\"") + bytes + "\"/>";
        return velto::session::parse (text.data(), text.size());
    };

    for (const auto& [bytes, name] : refused)
        EXPECT_FALSE (parseWithName (bytes).isValid()) << name;

    for (const auto& [bytes, name] : taken)
    {
        const auto tree = parseWithName (bytes);
        ASSERT_TRUE (tree.isValid()) << name;
        // Accepted bytes must come through as the same characters JUCE decodes from them.
        EXPECT_EQ (tree["QVMModel"].toString(), juce::String::fromUTF8 (bytes)) << name;
    }
}

TEST (SessionReader, EveryCutOffCopyOfAFileIsRefused)
{
    const auto whole = readFixture ("panel-analog-combo.qvmsession");
    // Trailing whitespace is trimmed first, since cutting only that off still leaves a whole
    // document.
    const auto length = whole.trimEnd().length();
    // Confirms the fixture was found and has real content; an empty text would make the loop test
    // nothing.
    ASSERT_GT (length, 100);
    ASSERT_TRUE (velto::session::parse (whole).isValid());

    // Every prefix, from empty up to one character short of the trimmed text, must be refused.
    for (int cut = 0; cut < length; ++cut)
        EXPECT_FALSE (velto::session::parse (whole.substring (0, cut)).isValid()) << "cut after " << cut << " characters";
}

TEST (SessionReader, PlansAControlPanelFileByPosition)
{
    FakeUnit unit;
    std::vector<Step> steps;
    ASSERT_TRUE (planText (readFixture ("panel-analog-combo.qvmsession"), unit, steps).wasOk());

    // Inputs: an edited gain written as a double reads as its code; booleans as 0 or 1.
    EXPECT_EQ (keysOf (steps, Step::Kind::inputGain).joinIntoString (","), "MicGain=10,MicGain=100,MicGain=1,MicGain=1,MicGain=1,MicGain=1,MicGain=1,MicGain=1");
    EXPECT_EQ (keysOf (steps, Step::Kind::constantCurrent).joinIntoString (","),
               "ConstantCurrent=1,ConstantCurrent=0,ConstantCurrent=1,ConstantCurrent=0,ConstantCurrent=0,ConstantCurrent=0,ConstantCurrent=0,ConstantCurrent=0");
    // Step labels name the slot and the microphone. SLOT2:MIC1 at step 8 shows the second slot's
    // inputs come after the first's.
    EXPECT_EQ (steps[0].label, "SLOT1:MIC1");
    EXPECT_EQ (steps[8].label, "SLOT2:MIC1");

    // The control panel's Module child holds slot 0's place; the combination module is slot 1,
    // its rows in table order (range before threshold, voltage before the switch).
    const auto module = std::find_if (steps.begin(), steps.end(), [] (const Step& s)
                                      { return s.kind == Step::Kind::moduleInt; });
    ASSERT_NE (module, steps.end());
    EXPECT_EQ (module->moduleKind, SessionReader::ModuleKind::combination);
    // index counts slots from 0, so 1 is the second slot; the Module child takes the first place.
    EXPECT_EQ (module->index, 1);
    // Every key appears once. The threshold is the only double row, so it is absent from the int
    // list.
    EXPECT_EQ (keysOf (steps, Step::Kind::moduleInt).joinIntoString (","),
               "AUX_OUTPUT=60,DC5V_POWER_ENABLED=1,DC_CURRENT_RANGE=1,TARGET_MILLIVOLTS=1200,VARIABLE_DC_POWER_ENABLED=1");
    EXPECT_EQ (keysOf (steps, Step::Kind::moduleDouble).joinIntoString (","), "OVER_CURRENT_THRESHOLD_AMPERES=0.001");

    // The clock source comes last; the unit model, ASIO, WASAPI and the UI subtree are ignored.
    EXPECT_EQ (steps.back().kind, Step::Kind::clockSource);
    // The end-to-end load of the same fixture prints clock source 2 as "Set clock to USB".
    EXPECT_EQ (steps.back().intValue, 2);
    EXPECT_EQ (unit.rangeReads, 0) << "the file's own range bounds its threshold";
}

TEST (SessionReader, TDMRowsFollowTheStoredClockMode)
{
    // Both the shift rows and the phase rows are present, so the clock mode alone decides which of
    // them get planned.
    const juce::String control = "OutputShiftEnabled=\"1\" InputShiftEnabled=\"0\" OutputShiftBits=\"5\" InputShiftBits=\"2\" "
                                 "OutputPhaseDelay=\"0\" InputPhaseDelay=\"1\"";

    struct Case
    {
        const char* clockSink;
        const char* expected;
    };

    // With CLOCK_SINK 1 only the output shift and input phase delay rows are planned. With 0, or
    // with no CLOCK_SINK at all, the input shift and output phase delay rows are planned, and a
    // missing CLOCK_SINK plans no row of its own.
    const Case cases[] = {
        {" CLOCK_SINK=\"1\"", "CLOCK_SINK=1,OutputShiftEnabled=1,OutputShiftBits=5,InputPhaseDelay=1"},
        {" CLOCK_SINK=\"0\"", "CLOCK_SINK=0,InputShiftEnabled=0,InputShiftBits=2,OutputPhaseDelay=0"},
        {"", "InputShiftEnabled=0,InputShiftBits=2,OutputPhaseDelay=0"},
    };

    for (const auto& c : cases)
    {
        FakeUnit unit;
        std::vector<Step> steps;
        const auto text = session ("<Modules><AnalogModule/><TDM><ControlRegister " + control + c.clockSink + "/></TDM></Modules>");
        ASSERT_TRUE (planText (text, unit, steps).wasOk()) << c.clockSink;
        EXPECT_EQ (keysOf (steps, Step::Kind::moduleInt).joinIntoString (","), c.expected) << c.clockSink;
        // The TDM element is the second child of Modules, after AnalogModule, so its steps carry
        // slot index 1.
        EXPECT_EQ (steps.front().index, 1);
    }
}

TEST (SessionReader, RefusesValuesTheUnitCannotTakeBeforePlanningAnything)
{
    struct Case
    {
        const char* body;
        const char* error;
    };

    // Messages number inputs and slots from 1 by their place in the file. Without a stored range
    // the threshold is bounded by the fake unit's range 0, hence 255 uA. In the last case the TDM
    // element sits in slot 2, and the valid values before it do not prevent the refusal.
    const Case cases[] = {
        {"<Inputs><Input MicGain=\"5\"/></Inputs>", "Invalid MicGain of input 1: '5'"},
        {"<Inputs><Input/><Input MicGain=\"ten\"/></Inputs>", "Invalid MicGain of input 2: 'ten'"},
        {"<Inputs><Input ConstantCurrent=\"maybe\"/></Inputs>", "Invalid ConstantCurrent of input 1: 'maybe'"},
        {"<Modules><ComboModule TARGET_MILLIVOLTS=\"9000\"/></Modules>",
         "Invalid TARGET_MILLIVOLTS of the module in slot 1: Variable DC power supply voltage out of range: 9000 mV"},
        {"<Modules><AnalogModule/><ComboModule AUX_OUTPUT=\"256\"/></Modules>", "Invalid AUX_OUTPUT of the module in slot 2: Invalid value 256"},
        {"<Modules><ComboModule DC_CURRENT_RANGE=\"4\"/></Modules>", "Invalid DC_CURRENT_RANGE of the module in slot 1: Unknown current range"},
        {"<Modules><ComboModule DC_CURRENT_RANGE=\"2\" OVER_CURRENT_THRESHOLD_AMPERES=\"0.3\"/></Modules>",
         "Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 1: Overcurrent threshold of 300 mA is too high; maximum DC current measurement is 255 mA."},
        {"<Modules><ComboModule OVER_CURRENT_THRESHOLD_AMPERES=\"0.001\"/></Modules>",
         "Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 1: Overcurrent threshold of 1.00 mA is too high; maximum DC current measurement is 255 uA."},
        {"<Modules><ComboModule OVER_CURRENT_THRESHOLD_AMPERES=\"-0.0001\"/></Modules>", "Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 1: Overcurrent threshold of -0.0001 A is not a current"},
        {"<Modules><ComboModule OVER_CURRENT_THRESHOLD_AMPERES=\"nan\"/></Modules>", "Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 1: 'nan'"},
        {"<Modules><TDM><ControlRegister BitsPerFrame=\"100\"/></TDM></Modules>", "Invalid BitsPerFrame of the module in slot 1: Invalid bits per frame: 100"},
        {"<Modules><TDM><ControlRegister BitsPerFrame=\"128\" BitsPerWord=\"24\"/></TDM></Modules>",
         "Invalid BitsPerWord of the module in slot 1: 24 bits/word only supported for 256 bits/frame"},
        {"<Modules><TDM><ControlRegister BitsPerFrame=\"64\"/><FsyncFormatRegister WIDTH=\"64\"/></TDM></Modules>",
         "Invalid WIDTH of the module in slot 1: FSYNC width must be less than the number of bits per frame"},
        {"<Modules><TDM><FsyncFormatRegister POSITION=\"-1\"/></TDM></Modules>", "Invalid POSITION of the module in slot 1: '-1'"},
        {"<Modules><TDM><ControlRegister CLOCK_SINK=\"1\" OutputShiftBits=\"8\"/></TDM></Modules>",
         "Invalid OutputShiftBits of the module in slot 1: Invalid value for audio data shift: 8"},
        {"<Modules><TDM><ControlRegister CLOCK_SINK=\"perhaps\"/></TDM></Modules>", "Invalid CLOCK_SINK of the module in slot 1: 'perhaps'"},
        {"<Modules><HeadphoneModule HeadphoneImpedanceSelect=\"\"/></Modules>", "Invalid HeadphoneImpedanceSelect of the module in slot 1: ''"},
        {"<Inputs><Input MicGain=\"1\"/></Inputs><Modules><ComboModule AUX_OUTPUT=\"1\"/><TDM><ControlRegister BitsPerFrame=\"32\"/></TDM></Modules>",
         "Invalid BitsPerFrame of the module in slot 2: Invalid bits per frame: 32"},
    };

    for (const auto& c : cases)
    {
        FakeUnit unit;
        // Starts with one step, so the check below shows a refused plan leaves steps empty rather
        // than holding old or partial steps.
        std::vector<Step> steps{Step{Step::Kind::clockSource}};
        const auto result = planText (session (c.body), unit, steps);
        EXPECT_EQ (result.getErrorMessage(), c.error) << c.body;
        EXPECT_TRUE (steps.empty()) << c.body;
    }

    FakeUnit unit;
    std::vector<Step> steps;
    // ClockSource 7 is set on the parsed tree, so plan is checked on a tree that never went
    // through text.
    auto root = velto::session::parse (session ({}));
    root.setProperty ("ClockSource", "7", nullptr);
    EXPECT_EQ (SessionReader::plan (root, unit.facts (root), steps).getErrorMessage(), "Invalid ClockSource: '7'");
}

// What the unit offers decides before anything is planned: the modules a file's subtrees
// need, the clock sources, an input's fixed gain, and a module value that cannot be read.
TEST (SessionReader, RefusesAFileForAnotherUnitBeforePlanningAnything)
{
    using Kind = SessionReader::ModuleKind;
    using Refusal = SessionReader::Refusal;

    struct Case
    {
        const char* body;
        std::vector<Kind> modules;
        const char* error; // empty: planned
        // The kind of failure: a module missing, a bad value, or a failed read of the unit.
        Refusal refusal;
    };

    // Module kinds are given per slot here. A slot beyond the list, like slot 3 in the third case,
    // has no module. ZTQAnalogModule and Module elements need no particular kind, so that file is
    // planned.
    const Case cases[] = {
        {"<Inputs><Input MicGain=\"10\"/></Inputs><Modules><AnalogModule/><ComboModule/></Modules>", {Kind::none, Kind::tdm}, "This QVM does not have a C module in slot 2", Refusal::missingModule},
        {"<Modules><HeadphoneModule/></Modules>", {Kind::combination, Kind::none}, "This QVM does not have an H module in slot 1", Refusal::missingModule},
        {"<Modules><Module/><Module/><TDM/></Modules>", {Kind::tdm, Kind::tdm}, "This QVM does not have a T module in slot 3", Refusal::missingModule},
        {"<Inputs><Input MicGain=\"10\"/></Inputs><Modules><ZTQAnalogModule/><Module/></Modules>", {Kind::none, Kind::none}, "", Refusal::none},
        {"<Inputs><Input/><Input MicGain=\"10\"/></Inputs>", {}, "Invalid MicGain of input 2: '10'", Refusal::value}, // its gain is fixed at 1
        {"<Inputs><Input/><Input MicGain=\"1.0\"/></Inputs>", {}, "", Refusal::none},
        {"<Modules><ComboModule OVER_CURRENT_THRESHOLD_AMPERES=\"0.0001\"/></Modules>", {Kind::combination}, "Module not answering", Refusal::unitRead},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        FakeUnit unit;
        unit.modules = c.modules;
        const auto tree = velto::session::parse (session (c.body));
        auto facts = unit.facts (tree);
        // Input 2 loses its gain codes and reads a fixed code of 1, so only a stored gain of 1
        // (written as 1.0 too) passes for it.
        facts.unit.inputs[1].gainCodes.clear();
        facts.unit.readFixedGainCode = [] (int, int& code)
        { code = 1; return juce::Result::ok(); };
        // Every range read fails, so a threshold without its range is refused as unitRead,
        // carrying the read's own message.
        facts.unit.readCurrentRange = [] (int, int&)
        { return juce::Result::fail ("Module not answering"); };

        std::vector<Step> steps{Step{Step::Kind::clockSource}};
        // Starts at value, so a successful plan has to set it to none.
        auto refusal = Refusal::value;
        const auto result = SessionReader::plan (tree, facts, steps, &refusal);
        EXPECT_EQ (result.getErrorMessage(), c.error);
        EXPECT_EQ (refusal, c.refusal);
        // Since steps started with one entry, it is empty exactly when plan failed.
        EXPECT_EQ (steps.empty(), result.failed());
    }

    // A clock source the unit does not offer (the TDM clock of a slot without a TDM module).
    FakeUnit unit;
    auto root = velto::session::parse (session ({}));
    root.setProperty ("ClockSource", "3", nullptr);
    auto facts = unit.facts (root);
    // The unit offers only sources 1 and 2, so the file's 3 is refused although the fake's default
    // list holds it.
    facts.unit.clockSources = {1, 2};
    std::vector<Step> steps;
    EXPECT_EQ (SessionReader::plan (root, facts, steps).getErrorMessage(), "Invalid ClockSource: '3'");
}

TEST (SessionReader, EveryCheckedValueIsTakenUpToItsBoundsAndRefusedPastThem)
{
    // Each file holds the value in place of the %; the unit's range is 0, its frames 256 bits.
    struct Bounds
    {
        const char* key;
        const char* file;
        std::array<const char*, 4> values; // refused below, lowest taken, highest taken, refused above
    };

    // ClockSource bounds match the fake's sources 1 to 4. BitsPerWord bounds rest on the unit's
    // 256-bit frame, while WIDTH and POSITION rest on the file's 64-bit frame.
    const Bounds bounds[] = {
        {"ClockSource", "<VeltoQVMSession ClockSource=\"%\"/>", {"0", "1", "4", "5"}},
        {"AUX_OUTPUT", "<VeltoQVMSession><Modules><ComboModule AUX_OUTPUT=\"%\"/></Modules></VeltoQVMSession>", {"-1", "0", "255", "256"}},
        {"TARGET_MILLIVOLTS", "<VeltoQVMSession><Modules><ComboModule TARGET_MILLIVOLTS=\"%\"/></Modules></VeltoQVMSession>", {"599", "600", "5000", "5001"}},
        {"DC_CURRENT_RANGE", "<VeltoQVMSession><Modules><ComboModule DC_CURRENT_RANGE=\"%\"/></Modules></VeltoQVMSession>", {"-1", "0", "3", "4"}},
        {"OVER_CURRENT_THRESHOLD_AMPERES", "<VeltoQVMSession><Modules><ComboModule DC_CURRENT_RANGE=\"0\" OVER_CURRENT_THRESHOLD_AMPERES=\"%\"/></Modules></VeltoQVMSession>", {"-0.000001", "0", "0.000255", "0.000256"}},
        {"BitsPerFrame", "<VeltoQVMSession><Modules><TDM><ControlRegister BitsPerFrame=\"%\"/></TDM></Modules></VeltoQVMSession>", {"63", "64", "256", "257"}},
        {"BitsPerWord", "<VeltoQVMSession><Modules><TDM><ControlRegister BitsPerWord=\"%\"/></TDM></Modules></VeltoQVMSession>", {"23", "24", "32", "33"}},
        {"OutputShiftBits", "<VeltoQVMSession><Modules><TDM><ControlRegister CLOCK_SINK=\"1\" OutputShiftBits=\"%\"/></TDM></Modules></VeltoQVMSession>", {"0", "1", "7", "8"}},
        {"WIDTH", "<VeltoQVMSession><Modules><TDM><ControlRegister BitsPerFrame=\"64\"/><FsyncFormatRegister WIDTH=\"%\"/></TDM></Modules></VeltoQVMSession>", {"0", "1", "63", "64"}},
        {"POSITION", "<VeltoQVMSession><Modules><TDM><ControlRegister BitsPerFrame=\"64\"/><FsyncFormatRegister POSITION=\"%\"/></TDM></Modules></VeltoQVMSession>", {"-1", "0", "63", "64"}},
    };

    for (const auto& b : bounds)
    {
        for (size_t i = 0; i < b.values.size(); ++i)
        {
            FakeUnit unit;
            std::vector<Step> steps;
            const auto* value = b.values[i];
            const auto result = planText (juce::String (b.file).replace ("%", value), unit, steps);

            // Indices 1 and 2 are the in-range values, and each must plan at least one step.
            if (i == 1 || i == 2)
            {
                EXPECT_TRUE (result.wasOk()) << b.key << "=" << value << ": " << result.getErrorMessage();
                EXPECT_FALSE (steps.empty()) << b.key << "=" << value;
            }
            else
            {
                // Out-of-range values must be refused with a message that names the key.
                EXPECT_TRUE (result.getErrorMessage().startsWith ("Invalid " + juce::String (b.key))) << b.key << "=" << value << ": " << result.getErrorMessage();
            }
        }
    }
}

TEST (SessionReader, ConvertsStoredGainCodesForTheUnitKind)
{
    struct Case
    {
        bool ztq;
        const char* code;
        int value; // as the mic command takes it; -1: refused
    };

    // The control panel stores a gain it has set as a double: the code is its whole part,
    // whichever way the decimal is written.
    const Case cases[] = {{false, "1", 1}, {false, "10", 10}, {false, "100", 100}, {false, "31", -1}, {false, "0", -1}, {true, "1", 0}, {true, "3", 10}, {true, "31", 30}, {true, "100", 40}, {true, "20", -1}, {true, "31.62277660168379", 30}, {true, "3.1623", 10}, {false, "10.0", 10}, {false, "100.7", 100}, {false, "-1", -1}, {false, "-1.5", -1}, {false, "1e1", 10}, {false, ".5", -1}, {false, "10.x", -1}};

    // On a QVM unit the value is the code itself. ZTQ codes become decibels, so
    // "31.62277660168379" has whole part 31 and gives 30. Junk after the number, a bare fraction
    // like .5 and negative codes are refused, while 1e1 reads as 10.
    for (const auto& c : cases)
    {
        FakeUnit unit;
        unit.ztq = c.ztq;
        std::vector<Step> steps;
        const auto result = planText (session (juce::String ("<Inputs><Input MicGain=\"") + c.code + "\"/></Inputs>"), unit, steps);

        if (c.value < 0)
        {
            EXPECT_TRUE (result.failed()) << c.code;
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << c.code;
        ASSERT_EQ (steps.size(), 1u);
        EXPECT_EQ (steps[0].intValue, c.value) << c.code;
        // gainCode keeps the stored text's whole part as a double reads it, so "100.7" gives 100.
        // intValue holds what the mic command takes.
        EXPECT_EQ (steps[0].gainCode, (int) juce::String (c.code).getDoubleValue());
    }
}

TEST (SessionReader, PassesOverInputValuesForControlsTheUnitLacks)
{
    // Inputs 1 and 2 have no controls here (a TDM module's inputs, say): their values,
    // even ones this unit could never take, are neither checked nor applied.
    FakeUnit unit;
    unit.firstControlledInput = 2;
    std::vector<Step> steps;
    const auto text = session ("<Inputs><Input MicGain=\"31\" ConstantCurrent=\"maybe\"/><Input MicGain=\"0\"/>"
                               "<Input MicGain=\"10\" ConstantCurrent=\"1\"/></Inputs>");
    // Input 1's 31 and maybe, and input 2's 0, would each be refused on an input with controls.
    ASSERT_TRUE (planText (text, unit, steps).wasOk());
    ASSERT_EQ (steps.size(), 2u);
    EXPECT_EQ (steps[0].kind, Step::Kind::inputGain);
    // index stays the input's place in the file, 2, not its place among the planned inputs.
    EXPECT_EQ (steps[0].index, 2);
    EXPECT_EQ (steps[1].kind, Step::Kind::constantCurrent);
    EXPECT_EQ (steps[1].index, 2);

    unit.firstControlledInput = 0;
    // With every input controlled, the first bad value, input 1's gain, stops the plan.
    EXPECT_EQ (planText (text, unit, steps).getErrorMessage(), "Invalid MicGain of input 1: '31'");
}

TEST (SessionReader, AsksTheUnitOnlyForWhatTheFileLeavesOpen)
{
    FakeUnit unit;
    // Range 3 allows up to 1.275 A, so 1.2 A passes once the range has been read.
    unit.currentRange = 3;
    unit.bitsPerFrame = 64;
    std::vector<Step> steps;

    // A threshold without a range is bounded by the module's range; an FSYNC position
    // without a frame length by the module's frame length.
    ASSERT_TRUE (planText (session ("<Modules><ComboModule OVER_CURRENT_THRESHOLD_AMPERES=\"1.2\"/></Modules>"), unit, steps).wasOk());
    EXPECT_EQ (unit.rangeReads, 1);
    // Position 64 is refused against the 64-bit frame read from the module.
    EXPECT_TRUE (planText (session ("<Modules><TDM><FsyncFormatRegister POSITION=\"64\"/></TDM></Modules>"), unit, steps).failed());
    EXPECT_EQ (unit.frameReads, 1);
    // The file's own 128-bit frame bounds position 64, so no frame read is made and the count
    // stays at 1.
    ASSERT_TRUE (planText (session ("<Modules><TDM><ControlRegister BitsPerFrame=\"128\"/><FsyncFormatRegister POSITION=\"64\"/></TDM></Modules>"), unit, steps).wasOk());
    EXPECT_EQ (unit.frameReads, 1);
}

TEST (SessionReader, HeadphoneSelectionIsLimitedAsTheControlPanelDoes)
{
    // Stored selections up to 1 plan 1 and anything above plans 2. The end-to-end load shows a new
    // session's 0 arriving as the left output.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"1", 1}, {"2", 2}, {"5", 2}};

    for (const auto& [text, expected] : cases)
    {
        FakeUnit unit;
        std::vector<Step> steps;
        ASSERT_TRUE (planText (session (juce::String ("<Modules><HeadphoneModule HeadphoneImpedanceSelect=\"") + text + "\"/></Modules>"), unit, steps).wasOk());
        ASSERT_EQ (steps.size(), 1u);
        EXPECT_EQ (steps[0].intValue, expected) << text;
    }
}
