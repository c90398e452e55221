// config --save and --load end to end: round trips on emulated units, control panel
// files, and files that must change nothing.
#include "EndToEndFixture.h"

#include "session/SessionText.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

using velto::test::CliEndToEnd;

namespace
{
// The folder of control-panel session files, whose path the build supplies through
// VELTO_SESSION_FIXTURES.
const juce::File fixtures (VELTO_SESSION_FIXTURES);

// Full path of a fixture for --load=. Elsewhere --load= is given a bare name, which is looked up
// in the work folder.
std::string fixture (const char* name)
{
    return fixtures.getChildFile (name).getFullPathName().toStdString();
}

// True when some printed line equals line exactly; partial matches do not count.
bool contains (const std::vector<std::string>& lines, const std::string& line)
{
    return std::find (lines.begin(), lines.end(), line) != lines.end();
}
} // namespace

#if VELTO_HAVE_EMULATOR_CONTROL

// For each emulated unit profile the test configures the unit, saves it, changes something, loads
// the saved file and saves again. The second save must match the first byte for byte.
TEST_F (CliEndToEnd, SaveChangeLoadGivesBackTheSavedUnit)
{
    struct Case
    {
        std::string profile;
        // setUp runs before the first save and change runs after it. Each inner vector is one
        // separate run of the program.
        std::vector<std::vector<std::string>> setUp, change;
    };

    // The default profile starts from a control-panel file, so its inputs and combination module
    // hold non-default values before the save.
    const Case cases[] = {
        {"default",
         {{"config", "--load=" + fixture ("panel-analog-combo.qvmsession")}},
         {{"c", "--aux-out=ff", "--variable-dc-mv=5000", "--dc-current-measurement-max=1250", "--overcurrent-threshold=900", "--5vdc=off"},
          {"mic", "--input=1", "--gain=40", "--ccp=off"},
          {"device", "--clock=internal"}}},
        {"tdm",
         {{"tdm", "--clock-mode=sink", "--bits-per-frame=128", "--fsync-width=16", "--fsync-position=100", "--out-shift-enabled=on", "--out-shift-bits=5", "--invert-sclk=on"}},
         {{"tdm", "--clock-mode=source", "--bits-per-frame=64", "--fsync-position=3", "--in-shift-bits=2", "--logic-level=3.3"}}},
        {"headphone", {{"headphone", "--hp-channel=right"}}, {{"headphone", "--hp-channel=left"}}},
        {"ztq", {{"mic", "--input=2", "--gain=30"}}, {{"mic", "--input=2", "--gain=10"}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        // Every case starts from a fresh unit of its own profile, so no state carries over from
        // the previous case.
        useUnit (c.profile);

        for (const auto& arguments : c.setUp)
            veltocli (arguments);

        // ASSERT stops this case at once if the save failed, since every check below compares
        // against saved.qvmsession.
        ASSERT_EQ (lastLine ({"config", "--save=saved"}), "Wrote QVM configuration to '" + workPath ("saved.qvmsession") + "'");
        // For the TDM profile this returns the module's two registers. For the other profiles it
        // returns a constant pair, so the register check at the end always holds there.
        const auto tdmRegisters = [this, &c]
        {
            return c.profile == "tdm" ? std::make_pair (emulator().getModuleRegister (1, 0, 1), emulator().getModuleRegister (1, 0, 2)) : std::make_pair<uint16_t, uint16_t> (0, 0);
        };
        const auto registersBefore = tdmRegisters();

        for (const auto& arguments : c.change)
            veltocli (arguments);

        ASSERT_NE (lastLine ({"config", "--save=changed"}), "");
        // Without a real difference the round trip could pass even if the load did nothing.
        ASSERT_NE (readWorkFile ("changed.qvmsession"), readWorkFile ("saved.qvmsession")) << "the change changed nothing";

        // The bare name resolves to saved.qvmsession in the work folder.
        const auto loaded = veltocli ({"config", "--load=saved"});
        ASSERT_FALSE (loaded.empty());
        // The clock source is applied after every other setting, so a load that ran to the end
        // prints its line last.
        EXPECT_TRUE (juce::String (loaded.back()).startsWith ("Set clock to")) << loaded.back();

        veltocli ({"config", "--save=reloaded"});
        // Comparing the re-saved text with the first save shows that the load restored every saved
        // value.
        EXPECT_EQ (readWorkFile ("reloaded.qvmsession"), readWorkFile ("saved.qvmsession"));

        // TDM settings reach the module's registers when the program ends.
        EXPECT_EQ (tdmRegisters(), registersBefore);
    }
}

TEST_F (CliEndToEnd, SavedFileIsTheControlPanelsFormat)
{
    // Saved from the default unit: analog module in slot 1, combination module in slot 2.
    veltocli ({"config", "--save=format"});
    const auto text = readWorkFile ("format.qvmsession");

    // rfind at position 0 works as a prefix test: the file must begin with the XML declaration, a
    // blank CR LF line and the root element.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VeltoQVMSession", 0), 0u);
    // Once every CR LF pair is removed, no lone line feed may remain, which holds only if every
    // line ends in CR LF.
    EXPECT_EQ (juce::String (text).replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";

    const auto tree = juce::ValueTree::fromXml (text);
    ASSERT_TRUE (tree.isValid());
    EXPECT_FALSE (tree.hasProperty ("QVMModel")) << "no unit model, so the control panel refuses the file while a unit is connected";
    EXPECT_EQ (tree.getChildWithName ("Modules").getNumChildren(), 2);
    EXPECT_EQ (tree.getChildWithName ("Modules").getChild (0).getType().toString(), "AnalogModule");

    const auto combo = tree.getChildWithName ("Modules").getChild (1);
    EXPECT_EQ (combo.getType().toString(), "ComboModule");
    juce::StringArray keys;

    for (int i = 0; i < combo.getNumProperties(); ++i)
        keys.add (combo.getPropertyName (i).toString());

    // The property names come out in alphabetical order, and the combination module writes exactly
    // these six.
    EXPECT_EQ (keys.joinIntoString (","), "AUX_OUTPUT,DC5V_POWER_ENABLED,DC_CURRENT_RANGE,OVER_CURRENT_THRESHOLD_AMPERES,TARGET_MILLIVOLTS,VARIABLE_DC_POWER_ENABLED");
}

TEST_F (CliEndToEnd, ControlPanelFilesLoadByPosition)
{
    const auto combo = veltocli ({"config", "--load=" + fixture ("panel-analog-combo.qvmsession")});
    EXPECT_TRUE (contains (combo, "Set SLOT1:MIC1 gain to 20 dB"));
    EXPECT_TRUE (contains (combo, "Enabled constant current power for SLOT1:MIC1"));
    EXPECT_TRUE (contains (combo, "Set QVM-C OVER_CURRENT_THRESHOLD_AMPERES to 0.001"));
    // The planner reads this fixture's clock source as 2 (see SessionReaderTests), which is
    // printed as USB and comes last.
    EXPECT_EQ (combo.back(), "Set clock to USB");
    // The fixture's AUX_OUTPUT of 60 ends up in the high byte of register 3.
    EXPECT_EQ (emulator().getModuleRegister (1, 1, 3) >> 8, 60);
    // The fixture holds a 1200 mV target with both power switches on. The expected value is
    // compared whole, high bits included.
    EXPECT_EQ (emulator().getModuleRegister (1, 1, 4), 0x8000 | 0x4000 | 1200);
    // 1 mA divided by 312.5 nA is 3200, the low part of the expected value.
    EXPECT_EQ (emulator().getModuleRegister (1, 1, 6), 0x1000 | 3200) << "range 1, threshold 1 mA in steps of 312.5 nA";

    useUnit ("tdm");
    const auto tdm = veltocli ({"config", "--load=" + fixture ("panel-tdm-analog.qvmsession")});
    EXPECT_TRUE (contains (tdm, "Set QVM-T OutputShiftBits to 5"));
    EXPECT_FALSE (contains (tdm, "Set QVM-T InputShiftBits to 1")) << "clock sink mode applies the output shift only";
    EXPECT_TRUE (contains (tdm, "Set QVM-T InputPhaseDelay to 1"));
    EXPECT_EQ (emulator().getModuleRegister (1, 0, 2), (16 << 8) | 100);

    useUnit ("headphone");
    // A fresh control-panel session stores the headphone selection as 0. The next line shows it
    // loads as the left output.
    EXPECT_EQ (lastLine ({"config", "--load=" + fixture ("panel-headphone-new-session.qvmsession")}), "Set clock to internal");
    EXPECT_EQ (lastLine ({"headphone", "--hp-channel"}), "slot 2 headphone impedance channel is left") << "a new session's 0 means the left output";
}

TEST_F (CliEndToEnd, RefusedFilesChangeNothing)
{
    // A fresh emulated module holds a target of 0 mV, which no load may write.
    veltocli ({"c", "--variable-dc-mv=600"});
    // saved is checked only at the end. The file text is the base from which each broken case is
    // made.
    const auto saved = veltocli ({"config", "--save=good"});
    const auto good = juce::String (readWorkFile ("good.qvmsession"));

    struct Case
    {
        const char* name;
        juce::String text;
        std::string error; // after the path
    };

    // An empty error means the file must be refused as unreadable. Otherwise the message must
    // start with the prefix and the path, followed by this text.
    const Case cases[] = {
        {"not-xml", "just some words", ""},
        {"settings", "<?xml version=\"1.0\"?>\r\n<Settings ClockSource=\"1\"/>\r\n", ""},
        {"truncated", good.substring (0, good.indexOf ("<Modules>") + 30), ""},
        {"bad-gain", good.replaceFirstOccurrenceOf ("MicGain=\"1\"", "MicGain=\"7\""), "': Invalid MicGain of input 1: '7'"},
        {"bad-voltage", good.replace ("TARGET_MILLIVOLTS=\"600\"", "TARGET_MILLIVOLTS=\"12000\""), "': Invalid TARGET_MILLIVOLTS of the module in slot 2: Variable DC power supply voltage out of range: 12000 mV"},
        {"bad-threshold", good.replace ("DC_CURRENT_RANGE=\"2\"", "DC_CURRENT_RANGE=\"0\"").replace ("OVER_CURRENT_THRESHOLD_AMPERES=\"", "OVER_CURRENT_THRESHOLD_AMPERES=\"1"), "': Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 2: Overcurrent threshold of"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = workPath (std::string (c.name) + ".qvmsession");
        // nullptr for the line endings writes the text exactly as built, so each case's bytes are
        // the ones the test made.
        ASSERT_TRUE (juce::File (path).replaceWithText (c.text, false, false, nullptr));
        // Cleared before each load, so countWrites sees only that load's requests.
        emulator().clearRequestLog();

        const auto error = lastLine ({"config", std::string ("--load=") + c.name});

        if (c.error.empty())
            EXPECT_EQ (error, "Unable to read " + path);
        else
            EXPECT_EQ (error.rfind ("Invalid setting in '" + path + c.error, 0), 0u) << error;

        EXPECT_EQ (countWrites(), 0);
    }

    ASSERT_FALSE (saved.empty());
    // These checks guard the replacements above. If the saved file lacked these exact attributes,
    // replace would return the good text unchanged and the case would test nothing.
    EXPECT_NE (good.indexOf ("TARGET_MILLIVOLTS=\"600\""), -1) << "the cases above rely on the default unit's values";
    EXPECT_NE (good.indexOf ("DC_CURRENT_RANGE=\"2\""), -1);
}

// The whole file is checked against the unit before the first write: a file refused
// up front sends no request but the reads VeltoAPI's start makes and the few its check
// needs (the gain a fixed input holds, a module value the file leaves open).
TEST_F (CliEndToEnd, ARefusedLoadSendsNothingButTheReadsOfItsCheck)
{
    using Edit = std::function<void (juce::ValueTree&)>;
    // Each helper returns an edit for the saved file's tree; root sets a property on the session
    // element itself.
    const auto root = [] (const char* key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.setProperty (key, value, nullptr); }; };
    // channel counts the children of Inputs from 0, while messages count from 1, so channel 4 is
    // reported as input 5.
    const auto input = [] (int channel, const char* key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName ("Inputs").getChild (channel).setProperty (key, value, nullptr); }; };
    // slot counts the children of Modules from 0, and messages count slots from 1.
    const auto module = [] (int slot, const char* key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName ("Modules").getChild (slot).setProperty (key, value, nullptr); }; };
    // Edits only module 0's FsyncFormatRegister group, which fits a TDM module in slot 1.
    const auto fsync = [] (const char* key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName ("Modules").getChild (0).getChildWithName ("FsyncFormatRegister").setProperty (key, value, nullptr); }; };
    // Removes the key from the module element itself when groupOrEmpty is empty, otherwise from
    // its child group of that name.
    const auto without = [] (int slot, const char* key, const char* groupOrEmpty) -> Edit
    {
        return [=] (juce::ValueTree& t)
        {
            auto tree = t.getChildWithName ("Modules").getChild (slot);
            (juce::String (groupOrEmpty).isEmpty() ? tree : tree.getChildWithName (groupOrEmpty)).removeProperty (key, nullptr);
        };
    };
    // Applies first and then second to the same tree, so two edits can build one broken file.
    const auto both = [] (Edit first, Edit second) -> Edit
    { return [=] (juce::ValueTree& t)
      { first (t); second (t); }; };

    struct Case
    {
        // profile is the unit the load runs on and savedOn the unit the file was saved from. They
        // differ when a file meets modules it was not made for.
        std::string profile, savedOn;
        // An empty edit leaves the saved file unchanged.
        Edit edit;
        std::string error;              // after "Invalid setting in '<path>': ", or the whole text
        // Request lines in the same "GET entity/selector/channel" form that the requests lambda
        // builds.
        std::vector<std::string> reads; // beyond VeltoAPI's start
    };

    // The gains the combination module's inputs hold; its range (register 6); the TDM module's registers.
    const std::vector<std::string> fixedGains{"GET 161/130/4", "GET 161/130/5", "GET 161/130/6", "GET 161/130/7"};
    auto withRangeRead = fixedGains;
    // The gain reads plus the range read that a threshold needs when the file holds no range.
    withRangeRead.push_back ("GET 164/131/6");

    // The reads each case adds follow what its check needs. A refusal at the root or on input 1
    // needs none. Input 5 needs only the first fixed gain. A module value is reached after all
    // four fixed gains, and a threshold without its range also reads register 6.
    const Case cases[] = {
        // The default unit: analog module in slot 1, combination module in slot 2 (no TDM module).
        {"default", "default", root ("ClockSource", "4"), "Invalid ClockSource: '4'", {}},
        {"default", "default", root ("ClockSource", "3"), "Invalid ClockSource: '3'", {}},
        {"default", "default", root ("WASAPIEnabled", "perhaps"), "Invalid WASAPIEnabled: 'perhaps'", {}},
        {"default", "default", input (0, "MicGain", "31"), "Invalid MicGain of input 1: '31'", {}},
        {"default", "default", input (4, "MicGain", "10"), "Invalid MicGain of input 5: '10'", {fixedGains[0]}},
        {"default", "default", module (1, "TARGET_MILLIVOLTS", "inf"), "Invalid TARGET_MILLIVOLTS of the module in slot 2: 'inf'", fixedGains},
        {"default", "default", both (without (1, "DC_CURRENT_RANGE", ""), module (1, "OVER_CURRENT_THRESHOLD_AMPERES", "1")), "Invalid OVER_CURRENT_THRESHOLD_AMPERES of the module in slot 2: Overcurrent threshold of 1.00 A is too high; maximum DC current measurement is 255 mA.", withRangeRead},

        // A file for other modules: its inputs are not written before the load stops.
        {"tdm", "default", {}, "This QVM does not have a C module in slot 2", {}},
        {"tdm", "tdm", both (without (0, "BitsPerFrame", "ControlRegister"), fsync ("WIDTH", "256")), "Invalid WIDTH of the module in slot 1: FSYNC width must be less than the number of bits per frame", {"GET 164/3/1", "GET 164/3/2"}},
        {"ztq", "ztq", root ("ClockSource", "2"), "Invalid ClockSource: '2'", {}},
    };

    // Renders the emulator's request log as "SET" or "GET" lines of entity/selector/channel, so
    // whole sequences can be compared in order.
    const auto requests = [this]
    {
        std::vector<std::string> lines;

        for (const auto& r : emulator().requestLog())
            lines.push_back (std::string (r.isSet ? "SET " : "GET ") + std::to_string (r.entity) + "/" + std::to_string (r.selector) + "/" + std::to_string (r.channel));

        return lines;
    };

    // Numbers the saved files so that no case loads another case's file.
    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile + ": " + c.error);
        const auto name = "refused" + std::to_string (++number);

        useUnit (c.savedOn);
        veltocli ({"c", "--variable-dc-mv=600"}); // a fresh module's 0 mV may not be loaded
        ASSERT_EQ (lastLine ({"config", "--save=" + name}), "Wrote QVM configuration to '" + workPath (name + ".qvmsession") + "'");

        if (c.edit)
        {
            // Read, edited and written back through the session library, so only the edited
            // property differs from a real save.
            auto tree = velto::session::readFile (juce::File (workPath (name + ".qvmsession")));
            c.edit (tree);
            ASSERT_TRUE (velto::session::writeFile (juce::File (workPath (name + ".qvmsession")), tree));
        }

        // What a run that reads no session sends: VeltoAPI's start.
        useUnit (c.profile);
        emulator().clearRequestLog();
        // A file that does not exist is refused before the unit is asked anything, so the requests
        // logged are just those every run makes at start.
        ASSERT_EQ (lastLine ({"config", "--load=" + fixture ("missing.qvmsession")}).rfind ("File '", 0), 0u);
        auto expected = requests();
        expected.insert (expected.end(), c.reads.begin(), c.reads.end());

        emulator().clearRequestLog();
        const auto error = lastLine ({"config", "--load=" + name});

        // A refusal for a missing module has no "Invalid setting in" prefix, so it is compared
        // whole.
        if (c.error.rfind ("This QVM", 0) == 0)
            EXPECT_EQ (error, c.error);
        else
            EXPECT_EQ (error, "Invalid setting in '" + workPath (name + ".qvmsession") + "': " + c.error);

        // Equal lists mean the refused load sent no SET and no read beyond those its check needed.
        EXPECT_EQ (requests(), expected);
    }
}

TEST_F (CliEndToEnd, SaveReplacesAFileOnlyWhenTheNewOneIsComplete)
{
    // A file in the way is replaced whole, and no temporary file is left beside it.
    juce::File (workPath ("kept.qvmsession")).replaceWithText ("old content");
    // The old text file in the way does not stop the save.
    EXPECT_EQ (lastLine ({"config", "--save=kept"}), "Wrote QVM configuration to '" + workPath ("kept.qvmsession") + "'");
    EXPECT_NE (readWorkFile ("kept.qvmsession").find ("<VeltoQVMSession"), std::string::npos);
    // The first count leaves hidden files out and the second counts them. Both being 1 shows that
    // no temporary or hidden file was left beside the saved one.
    EXPECT_EQ (juce::File (work.getPath()).getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (juce::File (work.getPath()).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A folder that is not empty cannot be deleted, and keeps its content.
    juce::File (workPath ("folder.qvmsession/inside")).create();
    // The save stops with this message instead of writing into the folder or emptying it.
    EXPECT_EQ (lastLine ({"config", "--save=folder"}), "Unable to delete " + workPath ("folder.qvmsession"));
    EXPECT_TRUE (juce::File (workPath ("folder.qvmsession/inside")).existsAsFile());
}

TEST_F (CliEndToEnd, ConfigCommandTexts)
{
    // A bare name gets .qvmsession added before the file is looked for.
    EXPECT_EQ (lastLine ({"config", "--load=missing"}), "File '" + workPath ("missing.qvmsession") + "'does not exist");
    juce::File (workPath ("x.qvmsession")).createDirectory();
    // A folder with the file's name counts as no file.
    EXPECT_EQ (lastLine ({"config", "--load=x"}), "File '" + workPath ("x.qvmsession") + "'does not exist");
    veltocli ({"c", "--variable-dc-mv=600"}); // a fresh module's 0 mV may not be loaded
    // Another extension is replaced, so out.txt is saved as out.qvmsession.
    EXPECT_EQ (lastLine ({"config", "--save=out.txt"}), "Wrote QVM configuration to '" + workPath ("out.qvmsession") + "'");

    // The table order decides: the load runs first, whatever the argument order.
    const auto both = veltocli ({"config", "--save=b", "--load=out"});
    ASSERT_GE (both.size(), 2u);
    // The load's final clock line comes just before the save's line, so the save records the state
    // after the load.
    EXPECT_EQ (both[both.size() - 2], "Set clock to internal");
    EXPECT_EQ (both.back(), "Wrote QVM configuration to '" + workPath ("b.qvmsession") + "'");

    // A module where the file has another: the file is refused before anything is written.
    useUnit ("tdm");
    emulator().clearRequestLog();
    const auto lines = veltocli ({"config", "--load=out"});
    // The saved file needs a combination module in slot 2, which the TDM unit lacks. countWrites
    // then shows that nothing was written.
    EXPECT_EQ (lines.back(), "This QVM does not have a C module in slot 2");
    EXPECT_EQ (countWrites(), 0);
}

#endif
