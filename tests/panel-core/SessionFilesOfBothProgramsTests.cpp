// Session files between the control panel and the real veltocli, on the same
// emulated unit: each program reads the other's files as far as it may.
#ifdef VELTO_CLI_PROGRAM

    #include "FormatFixtures.h"
    #include "SessionTestSupport.h"

    #include "helpers/PanelIds.h"
    #include "helpers/ProcessRunner.h"

    #include <map>

using namespace velto::test;

namespace
{
ProcessOutcome veltocli (EmulatedSession& s, const std::vector<std::string>& arguments)
{
    return runProcess (VELTO_CLI_PROGRAM, arguments, s.emulatorFolder.getProgramEnvironment(), s.folder.getPath());
}

/** The gain code each input of the selected unit holds, as the unit answers. */
std::vector<int> gainCodes (EmulatedSession& s, int inputs)
{
    std::vector<int> codes;
    const auto unit = s.units.getSelectedUnit();

    for (int channel = 0; channel < inputs; ++channel)
    {
        juce::uint8 code = 0;
        codes.push_back (unit->getInputGain (channel, code).wasOk() ? code : -1);
    }

    return codes;
}

/** The keys of a session file that VeltoCLI reads and writes, by element. */
const std::map<juce::String, juce::StringArray> keysOfVeltoCLI{
    {"VeltoQVMSession", {"ClockSource"}},
    {"Inputs", {}},
    {"Input", {"MicGain", "ConstantCurrent"}},
    {"Outputs", {}},
    {"Output", {}},
    {"Modules", {}},
    {"ComboModule", {"AUX_OUTPUT", "VARIABLE_DC_POWER_ENABLED", "TARGET_MILLIVOLTS", "DC5V_POWER_ENABLED", "DC_CURRENT_RANGE", "OVER_CURRENT_THRESHOLD_AMPERES"}},
    {"HeadphoneModule", {"HeadphoneImpedanceSelect"}},
    {"TDM", {}},
    {"ControlRegister", {"CLOCK_SINK", "OutputShiftEnabled", "InputShiftEnabled", "OutputShiftBits", "InputShiftBits", "OutputPhaseDelay", "InputPhaseDelay", "SCLK_POL", "BitsPerFrame", "BitsPerWord", "LogicLevelToggle"}},
    {"FsyncFormatRegister", {"WIDTH", "POSITION"}},
};

const char* const otherModeKeysOfSink[] = {"InputShiftEnabled", "InputShiftBits", "OutputPhaseDelay"};
const char* const otherModeKeysOfSource[] = {"OutputShiftEnabled", "OutputShiftBits", "InputPhaseDelay"};

/** An element with only what VeltoCLI reads and writes of it; a module VeltoCLI keeps
    nothing of becomes an empty Module (VeltoCLI writes AnalogModule, the panel Module
    or ZTQAnalogModule). Null for an element VeltoCLI does not know.
*/
std::unique_ptr<juce::XmlElement> keepKeysOfVeltoCLI (const juce::XmlElement& element, bool isModule)
{
    const auto keys = keysOfVeltoCLI.find (element.getTagName());

    if (keys == keysOfVeltoCLI.end())
        return isModule ? std::make_unique<juce::XmlElement> ("Module") : nullptr;

    auto kept = std::make_unique<juce::XmlElement> (element.getTagName());

    for (const auto& key : keys->second)
        if (element.hasAttribute (key))
            kept->setAttribute (key, element.getStringAttribute (key));

    // The TDM module keeps one shift and one phase delay, those of its clock mode. Of the
    // other mode's keys the panel writes its defaults and VeltoCLI the values kept, and
    // neither program applies them.
    if (element.hasTagName ("ControlRegister"))
    {
        const auto sink = element.getIntAttribute ("CLOCK_SINK") != 0;

        for (const auto* key : sink ? otherModeKeysOfSink : otherModeKeysOfSource)
            kept->removeAttribute (key);
    }

    for (const auto* child : element.getChildIterator())
        if (auto keptChild = keepKeysOfVeltoCLI (*child, element.hasTagName ("Modules")))
            kept->addChildElement (keptChild.release());

    return kept;
}

/** The text of a session file cut down to what VeltoCLI reads and writes. */
juce::String partOfVeltoCLI (const juce::String& sessionText)
{
    const auto session = juce::parseXML (sessionText);
    EXPECT_NE (session, nullptr) << sessionText;
    return session != nullptr ? keepKeysOfVeltoCLI (*session, false)->toString() : juce::String();
}
} // namespace

// Each profile's session fixture, written by the panel, loads in VeltoCLI onto a fresh
// unit of its profile; the unit then holds, as the panel reads it, what the file holds
// of VeltoCLI's part, and VeltoCLI saves that part with the same keys and values.
TEST (SessionFilesOfBothPrograms, ThePanelsFixturesLoadInVeltoCLIAndSaveItsKeysAlike)
{
    for (const auto& fixture : getSessionFixtures())
    {
        // Not the ZTQ unit's: it holds the ZTQ word clock (5), which VeltoCLI refuses to
        // load, and which VeltoAPI reports as 0, so VeltoCLI saves it as 0.
        if (fixture.profile == "ztq")
            continue;

        SCOPED_TRACE (fixture.fileName);
        EmulatedSession s ({fixture.profile});

        // VeltoCLI gives every file name its own extension.
        const auto file = fileIn (s, "panel.qvmsession");
        ASSERT_TRUE (getSessionFixtureFile (fixture).copyFileTo (file));
        const auto expected = partOfVeltoCLI (file.loadFileAsString());

        const auto loaded = veltocli (s, {"config", "--load=panel"});
        ASSERT_EQ (loaded.exitStatus, 0) << loaded.standardOutput << loaded.standardError;

        buildFromTheUnit (s);
        EXPECT_EQ (describeDifferences (expected, partOfVeltoCLI (saveSession (s))), "") << "the unit as the panel reads it";

        const auto saved = veltocli (s, {"config", "--save=cli"});
        ASSERT_EQ (saved.exitStatus, 0) << saved.standardOutput << saved.standardError;
        EXPECT_EQ (describeDifferences (expected, partOfVeltoCLI (fileIn (s, "cli.qvmsession").loadFileAsString())), "") << "VeltoCLI's file";
    }
}

TEST (SessionFilesOfBothPrograms, APanelFileLoadsInVeltoCLIWithTheSameGains)
{
    struct Case
    {
        std::string profile;
        int inputs;
        std::vector<float> gains; // set on the first inputs, as the gain combos pass them
    };

    // A ZTQ unit's +10 dB and +30 dB are stored as 3.1623 and 31.623.
    const Case cases[] = {
        {"ztq", 8, {10.0f, 31.623f, 3.1623f, 100.0f}},
        {"default:slots=al", 8, {10.0f, 100.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        EmulatedSession s ({c.profile});
        s.session->refresh();

        for (size_t channel = 0; channel < c.gains.size(); ++channel)
            s.session->setMicGain (s.session->findInputChannel ((int) channel), c.gains[channel]);

        const auto codes = gainCodes (s, c.inputs);
        const auto file = juce::File (juce::String (s.folder / "panel.qvmsession"));
        ASSERT_EQ (s.document().saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);

        for (size_t channel = 0; channel < c.gains.size(); ++channel)
            s.session->setMicGain (s.session->findInputChannel ((int) channel), 1.0f);

        const auto outcome = veltocli (s, {"config", "--load=panel"});
        EXPECT_EQ (outcome.exitStatus, 0) << outcome.standardOutput;
        EXPECT_EQ (outcome.standardError, "");
        EXPECT_EQ (gainCodes (s, c.inputs), codes);
    }
}

TEST (SessionFilesOfBothPrograms, AVeltoCLIFileIsRefusedByThePanel)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();

    const auto outcome = veltocli (s, {"config", "--save=cli"});
    ASSERT_EQ (outcome.exitStatus, 0) << outcome.standardOutput << outcome.standardError;

    s.emulator().clearRequestLog();
    LogCapture log;
    const auto result = s.document().loadFrom (juce::File (juce::String (s.folder / "cli.qvmsession")), false, false);
    EXPECT_EQ (result.getErrorMessage(), "This session is for a different QVM type.");
    EXPECT_TRUE (log.contains ("This session is for a different QVM type."));
    EXPECT_EQ (s.requests(), std::vector<std::string>());
}

// A value text means the same to both programs' loaders: each takes it or refuses the
// file alike, and what one takes reaches the unit as the other sends it.
TEST (SessionFilesOfBothPrograms, BothLoadersReadEveryValueTextAlike)
{
    EmulatedSession s ({"default"}); // analog module (decade gains) in slot 0, combination module in slot 1
    s.session->refresh();
    const auto saved = fileIn (s, "saved.qvmsession");
    ASSERT_EQ (s.document().saveAs (saved, false, false, false), juce::FileBasedDocument::savedOk);

    struct Key
    {
        const char* name;
        std::function<void (juce::ValueTree&, const juce::String&)> set;
        std::function<void()> reset;                    // the unit's value before each load
        std::function<int()> read;                      // the unit's value after it
        std::vector<std::pair<const char*, int>> texts; // the value the unit then holds; -1: the file is refused
    };

    auto& emulator = s.emulator();
    const auto input0 = [] (juce::ValueTree& t, const juce::Identifier& key, const juce::String& text)
    { t.getChildWithName (ids.Inputs).getChild (0).setProperty (key, text, nullptr); };
    const auto combo = [] (juce::ValueTree& t, const juce::Identifier& key, const juce::String& text)
    { t.getChildWithName (ids.Modules).getChild (1).setProperty (key, text, nullptr); };

    const Key keys[] = {
        {"a flag (ConstantCurrent)", [&] (auto& t, auto& text)
         { input0 (t, ids.ConstantCurrent, text); },
         [&]
         { emulator.setControlValue (1, 161, 131, 0, {0}); },
         [&]
         { return (int) emulator.getControlValue (1, 161, 131, 0).at (0); },
         {{"on", 1}, {"OFF", 0}, {"Yes", 1}, {"no", 0}, {"2", 1}, {"-1", 1}, {"1.0", 1}, {"maybe", -1}, {"12abc", -1}, {"", -1}}},
        {"a whole number (AUX_OUTPUT)", [&] (auto& t, auto& text)
         { combo (t, ids.AUX_OUTPUT, text); },
         [&]
         { emulator.setModuleRegister (1, 1, 3, 0); },
         [&]
         { return emulator.getModuleRegister (1, 1, 3) >> 8; },
         {{"20.0", 20}, {" 7 ", 7}, {"12abc", -1}, {"+5", -1}, {"-0", -1}, {"1e1", -1}, {"256", -1}}},
        {"a decimal (OVER_CURRENT_THRESHOLD_AMPERES, 1600 steps)", [&] (auto& t, auto& text)
         { combo (t, ids.OVER_CURRENT_THRESHOLD_AMPERES, text); },
         [&]
         { emulator.setModuleRegister (1, 1, 6, 0); },
         [&]
         { return (int) emulator.getModuleRegister (1, 1, 6); },
         {{"1e-4", 1600}, {".0001", 1600}, {"nan", -1}, {"1-2", -1}}},
        {"a gain code (MicGain)", [&] (auto& t, auto& text)
         { input0 (t, ids.MicGain, text); },
         [&]
         { emulator.setControlValue (1, 161, 130, 0, {1}); },
         [&]
         { return (int) emulator.getControlValue (1, 161, 130, 0).at (0); },
         {{"10.0", 10}, {"100.7", 100}, {"1e1", 10}, {"31.62", -1}, {"256", -1}}},
    };

    int number = 0;

    for (const auto& key : keys)
    {
        for (const auto& [text, expected] : key.texts)
        {
            SCOPED_TRACE (juce::String (key.name) + ": '" + text + "'");
            const auto name = "value" + juce::String (++number);
            const auto file = edited (s, saved, name + ".qvmsession", [&] (juce::ValueTree& t)
                                      { key.set (t, text); });

            key.reset();
            const auto panelTakes = s.document().loadFrom (file, false, false).wasOk();
            const auto panelValue = key.read();

            key.reset();
            const auto outcome = veltocli (s, {"config", "--load=" + name.toStdString()});
            const auto cliTakes = outcome.exitStatus == 0;
            const auto cliValue = key.read();

            EXPECT_EQ (panelTakes, expected >= 0);
            EXPECT_EQ (cliTakes, expected >= 0) << outcome.standardOutput;

            if (expected >= 0)
            {
                EXPECT_EQ (panelValue, expected);
                EXPECT_EQ (cliValue, expected);
            }
        }
    }
}

// A file with a value the unit cannot take is refused by both programs for the same
// value, in the same words: the panel's box says what kind of refusal it is and then
// names the key, the input or slot and the value, as VeltoCLI's refusal does. Neither
// program sends anything.
TEST (SessionFilesOfBothPrograms, ARefusalNamesTheValueAlikeInBothPrograms)
{
    using Edit = std::function<void (juce::ValueTree&)>;
    const auto root = [] (const juce::Identifier& key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.setProperty (key, value, nullptr); }; };
    const auto input = [] (int channel, const juce::Identifier& key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName (ids.Inputs).getChild (channel).setProperty (key, value, nullptr); }; };
    const auto module = [] (int slot, const juce::Identifier& key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName (ids.Modules).getChild (slot).setProperty (key, value, nullptr); }; };
    const auto tdm = [] (const juce::Identifier& child, const juce::Identifier& key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName (ids.Modules).getChild (0).getChildWithName (child).setProperty (key, value, nullptr); }; };
    const auto ztq = [] (const juce::Identifier& key, const char* value) -> Edit
    { return [=] (juce::ValueTree& t)
      { t.getChildWithName (ids.VeltoZTQ).setProperty (key, value, nullptr); }; };

    struct Case
    {
        std::string profile;
        Edit edit;
        juce::String headline, detail;
    };

    const juce::String invalid ("Invalid file format"), clock ("Invalid file format - unsupported clock source");

    const Case cases[] = {
        // A QVM unit: analog module in slot 1, combination module (inputs 5 to 8, gain fixed at 1) in slot 2.
        {"default", module (1, ids.TARGET_MILLIVOLTS, "inf"), invalid, "Invalid TARGET_MILLIVOLTS of the module in slot 2: 'inf'"},
        {"default", module (1, ids.TARGET_MILLIVOLTS, "9000"), invalid, "Invalid TARGET_MILLIVOLTS of the module in slot 2: Variable DC power supply voltage out of range: 9000 mV"},
        {"default", module (1, ids.AUX_OUTPUT, "256"), invalid, "Invalid AUX_OUTPUT of the module in slot 2: Invalid value 256"},
        {"default", module (1, ids.DC_CURRENT_RANGE, "4"), invalid, "Invalid DC_CURRENT_RANGE of the module in slot 2: Unknown current range"},
        {"default", input (0, ids.MicGain, "1000"), invalid, "Invalid MicGain of input 1: '1000'"},
        {"default", input (4, ids.MicGain, "10"), invalid, "Invalid MicGain of input 5: '10'"},
        {"default", input (3, ids.ConstantCurrent, "maybe"), invalid, "Invalid ConstantCurrent of input 4: 'maybe'"},
        {"default", root (ids.WASAPIEnabled, "perhaps"), invalid, "Invalid WASAPIEnabled: 'perhaps'"},
        {"default", root (ids.ClockSource, "4"), clock, "Invalid ClockSource: '4'"}, // the TDM clock of slot 2, which has no TDM module
        {"default", root (ids.ClockSource, "x"), clock, "Invalid ClockSource: 'x'"},

        // A TDM module in slot 1.
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerFrame, "63"), invalid, "Invalid BitsPerFrame of the module in slot 1: Invalid bits per frame: 63"},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.WIDTH, "256"), invalid, "Invalid WIDTH of the module in slot 1: FSYNC width must be less than the number of bits per frame"},
        {"tdm", tdm (ids.ControlRegister, ids.InputShiftBits, "0"), invalid, "Invalid InputShiftBits of the module in slot 1: Invalid value for audio data shift: 0"},

        // A headphone module in slot 2; a ZTQ unit.
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "left"), invalid, "Invalid HeadphoneImpedanceSelect of the module in slot 2: 'left'"},
        {"ztq", input (0, ids.MicGain, "2"), invalid, "Invalid MicGain of input 1: '2'"},
        {"ztq", input (1, ids.DCCoupling, "x"), invalid, "Invalid DCCoupling of input 2: 'x'"},
        {"ztq", ztq (ids.DigitalIOMode, "2"), invalid, "Invalid DigitalIOMode: '2'"},
        {"ztq", module (0, ids.AUX_OUTPUT, "-1"), invalid, "Invalid AUX_OUTPUT of the module in slot 1: '-1'"},
        {"ztq", root (ids.ClockSource, "3"), clock, "Invalid ClockSource: '3'"},
    };

    std::unique_ptr<EmulatedSession> made;
    std::string madeProfile;
    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile + ": " + c.detail.toStdString());

        if (made == nullptr || madeProfile != c.profile)
        {
            made.reset();
            made = std::make_unique<EmulatedSession> (std::vector<std::string>{c.profile});
            madeProfile = c.profile;
            made->session->refresh();
        }

        auto& s = *made;
        const auto saved = fileIn (s, "saved.qvmsession");

        if (!saved.existsAsFile())
        {
            ASSERT_EQ (s.document().saveAs (saved, false, false, false), juce::FileBasedDocument::savedOk);
        }

        const auto name = "refused" + juce::String (++number);
        const auto file = edited (s, saved, name + ".qvmsession", c.edit);
        s.emulator().clearRequestLog();

        const auto lines = juce::StringArray::fromLines (s.document().loadFrom (file, false, false).getErrorMessage());
        EXPECT_EQ (lines, juce::StringArray (c.headline, c.detail));

        const auto outcome = veltocli (s, {"config", "--load=" + name.toStdString()});
        EXPECT_EQ (outcome.exitStatus, 1);
        EXPECT_EQ (outcome.lines().back(), "Invalid setting in '" + file.getFullPathName().toStdString() + "': " + c.detail.toStdString());
        EXPECT_EQ (s.requests(), std::vector<std::string>()) << "neither program sends anything";
    }
}

#endif
