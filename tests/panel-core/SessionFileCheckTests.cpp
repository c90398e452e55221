// Loading session files the unit cannot take, against emulated units: a file with one
// value the unit cannot take is refused whole before any request, the document stays as
// it was, and every file the panel writes loads again.
#include "SessionTestSupport.h"

#include "helpers/PanelIds.h"

#include "panel/core/TDMSessionConfiguration.h"
#include "session/SessionText.h"

using namespace velto::test;

namespace
{

using Strings = std::vector<std::string>;
using Edit = std::function<void (juce::ValueTree&)>;

/** Sets a property of the root, or of a child found by its path of types and indices. */
Edit set (std::vector<std::pair<juce::Identifier, int>> path, const juce::Identifier& key, const juce::var& value)
{
    return [path, key, value] (juce::ValueTree& root)
    {
        auto tree = root;

        for (const auto& [type, index] : path)
            tree = index < 0 ? tree.getChildWithName (type) : tree.getChildWithName (type).getChild (index);

        tree.setProperty (key, value, nullptr);
    };
}

Edit root (const juce::Identifier& key, const juce::var& value) { return set ({}, key, value); }
Edit input (int channel, const juce::Identifier& key, const juce::var& value) { return set ({{ids.Inputs, channel}}, key, value); }
Edit module (int slot, const juce::Identifier& key, const juce::var& value) { return set ({{ids.Modules, slot}}, key, value); }
Edit ztq (const juce::Identifier& key, const juce::var& value) { return set ({{ids.VeltoZTQ, -1}}, key, value); }

Edit tdm (const juce::Identifier& child, const juce::Identifier& key, const juce::var& value)
{
    return [=] (juce::ValueTree& t)
    { t.getChildWithName (ids.Modules).getChild (0).getChildWithName (child).setProperty (key, value, nullptr); };
}

Edit both (Edit first, Edit second)
{
    return [=] (juce::ValueTree& t)
    {
        first (t);
        second (t);
    };
}

/** Refreshes a session of one unit, without the TDM module's pauses. */
void build (EmulatedSession& s)
{
    s.session->refresh();

    for (auto* configuration : s.session->getModuleConfigurations())
        if (auto* tdm = dynamic_cast<TDMSessionConfiguration*> (configuration))
            tdm->setPauses ({0, 0});
}
} // namespace

//==============================================================================
// Each file holds one edit of a file the panel saved from the unit. A refused one sends
// nothing, changes nothing and is not adopted: the document keeps its file, title and
// unsaved changes, and the refused file's bytes stay. Values just inside each bound load.
TEST (SessionFileChecks, AFileWithAValueTheUnitCannotTakeIsRefusedWhole)
{
    struct Case
    {
        std::string profile;
        Edit edit;
        juce::String refusal; // empty: the file loads
    };

    const juce::String invalid ("Invalid file format"), bufferSize ("ASIO buffer size out of range"),
        clock ("Invalid file format - unsupported clock source");

    std::vector<Case> cases = {
        // A QVM unit: analog module (decade gains) in slot 0, combination module in slot 1.
        {"default", root (ids.ASIOBufferSize, "99999"), bufferSize},
        {"default", root (ids.ASIOBufferSize, "100"), bufferSize},
        {"default", root (ids.ASIOBufferSize, "64"), {}},
        {"default", root (ids.ClockSource, "0"), clock},
        {"default", root (ids.ClockSource, "5"), clock},
        {"default", root (ids.ClockSource, "2.5"), clock},
        {"default", root (ids.ClockSource, "4"), clock}, // the TDM clock of slot 1, without a TDM module there
        {"default", root (ids.ClockSource, "2"), {}},
        {"default", root (ids.WASAPIEnabled, "perhaps"), invalid},
        {"default", root (ids.WASAPIEnabled, "Yes"), {}},
        {"default", input (3, ids.ConstantCurrent, "maybe"), invalid},
        {"default", input (3, ids.ConstantCurrent, "on"), {}},
        {"default", input (4, ids.MicGain, "10"), invalid}, // the combination module's inputs keep their gain
        {"default", input (4, ids.MicGain, "1"), {}},
    };

    for (auto gain : {"1000", "0", "0.99", "101", "31.62", "256", "-1", "nan", "inf", "1e300", "loud", "12abc", ""})
        cases.push_back ({"default", input (0, ids.MicGain, gain), invalid});

    for (auto gain : {"1", "100", "100.9", "10.0"})
        cases.push_back ({"default", input (0, ids.MicGain, gain), {}});

    const std::pair<juce::Identifier, std::vector<const char*>> comboBounds[] = {
        // refused, then taken
        {ids.TARGET_MILLIVOLTS, {"-5", "inf", "599", "5001", "600.5", "+600", "|", "600", "5000"}},
        {ids.AUX_OUTPUT, {"99999", "256", "-1", "12abc", "0x10", "|", "0", "255", " 60 "}},
        {ids.DC_CURRENT_RANGE, {"7", "4", "-1", "|", "0", "3"}},
        {ids.OVER_CURRENT_THRESHOLD_AMPERES, {"nan", "0.000256", "-0.000001", "1-2", "|", "0", "0.000255", "2.5e-4"}}, // range 0
        {ids.DC5V_POWER_ENABLED, {"2x", "|", "off", "TRUE", "-1"}},
    };

    for (const auto& [key, values] : comboBounds)
    {
        auto taken = false;

        for (auto* value : values)
        {
            if (juce::String (value) == "|")
                taken = true;
            else
                cases.push_back ({"default", module (1, key, value), taken ? juce::String() : invalid});
        }
    }

    const std::vector<Case> otherUnits = {
        // A TDM module in slot 0; its frame is 256 bits unless the file says otherwise.
        {"tdm", root (ids.ClockSource, "3"), {}},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerFrame, "1e300"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerFrame, "63"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerFrame, "257"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerFrame, "64"), {}},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerWord, "-7"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerWord, "23"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerWord, "33"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.BitsPerWord, "24"), {}},
        {"tdm", both (tdm (ids.ControlRegister, ids.BitsPerFrame, "128"), tdm (ids.ControlRegister, ids.BitsPerWord, "24")), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.InputShiftBits, "0"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.OutputShiftBits, "8"), invalid},
        {"tdm", tdm (ids.ControlRegister, ids.OutputShiftBits, "7"), {}},
        {"tdm", tdm (ids.ControlRegister, ids.CLOCK_SINK, "perhaps"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.WIDTH, "nan"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.WIDTH, "0"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.WIDTH, "256"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.WIDTH, "1"), {}},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.POSITION, "99999999999"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.POSITION, "-1"), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.POSITION, "256"), invalid},
        {"tdm", both (tdm (ids.ControlRegister, ids.BitsPerFrame, "64"), tdm (ids.FsyncFormatRegister, ids.POSITION, "64")), invalid},
        {"tdm", tdm (ids.FsyncFormatRegister, ids.POSITION, "255"), {}},

        // A ZTQ unit: ZTQ analog module in slot 0 (gain codes 1, 3, 10, 31 and 100).
        {"ztq", ztq (ids.DigitalIOMode, "2"), invalid},
        {"ztq", ztq (ids.DigitalIOMode, "-1"), invalid},
        {"ztq", ztq (ids.DigitalIOMode, "1"), {}},
        {"ztq", ztq (ids.ImpedanceMode, "x"), invalid},
        {"ztq", ztq (ids.WordClockTerminated, "off"), {}},
        {"ztq", input (0, ids.DCCoupling, "x"), invalid},
        {"ztq", input (0, ids.MicGain, "2"), invalid},
        {"ztq", input (0, ids.MicGain, "31.62277660168379"), {}},
        {"ztq", module (0, ids.AUX_OUTPUT, "256"), invalid},
        {"ztq", module (0, ids.AUX_OUTPUT, "255"), {}},
        {"ztq", root (ids.ClockSource, "6"), clock},
        {"ztq", root (ids.ClockSource, "5"), {}},

        // A headphone module in slot 1: 0 (a new session's) is the left output, above 2 the right.
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "-1"), invalid},
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "left"), invalid},
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "1.5"), invalid},
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "0"), {}},
        {"headphone", module (1, ids.HeadphoneImpedanceSelect, "2"), {}},
    };

    cases.insert (cases.end(), otherUnits.begin(), otherUnits.end());
    // One emulated unit at a time: the cases of a profile stand together, and a unit's
    // folder is the process's emulator folder only while it is the last one made.
    std::unique_ptr<EmulatedSession> made;
    std::string madeProfile;
    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile + " case " + std::to_string (++number));

        if (made == nullptr || madeProfile != c.profile)
        {
            made.reset();
            made = std::make_unique<EmulatedSession> (std::vector<std::string>{c.profile});
            madeProfile = c.profile;
            build (*made);
        }

        auto& s = *made;
        const auto extension = s.session->isZTQUnit() ? ".ztqsession" : ".qvmsession";
        const auto g = fileIn (s, juce::String ("g") + extension);

        // Every case edits g as saved from the unit first; the document is g's, with
        // unsaved changes.
        if (!g.existsAsFile())
        {
            ASSERT_EQ (s.document().saveAs (g, false, false, false), juce::FileBasedDocument::savedOk);
        }

        s.document().setFile (g);
        s.document().changed();

        const auto h = edited (s, g, "h" + juce::String (number) + extension, c.edit);
        const auto refusedBytes = bytesOf (h);
        const auto before = s.session->getTree().createCopy();
        s.emulator().clearRequestLog();
        LogCapture log;

        const auto result = s.document().loadFrom (h, false, false);

        if (c.refusal.isEmpty())
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (s.document().getFile(), h);
            continue;
        }

        // The kind of refusal, then the value it is about.
        const auto lines = juce::StringArray::fromLines (result.getErrorMessage());
        ASSERT_EQ (lines.size(), 2) << result.getErrorMessage();
        EXPECT_EQ (lines[0], c.refusal);
        EXPECT_TRUE (lines[1].startsWith ("Invalid ")) << lines[1];
        EXPECT_TRUE (log.contains (c.refusal + ": " + lines[1]));
        EXPECT_FALSE (log.contains ("load OK"));
        EXPECT_EQ (s.requests(), Strings());
        EXPECT_TRUE (s.session->getTree().isEquivalentTo (before)) << "nothing is half applied";
        EXPECT_EQ (s.document().getFile(), g);
        EXPECT_EQ (s.document().getDocumentTitle(), "g");
        EXPECT_TRUE (s.document().hasChangedSinceSaved());
        EXPECT_EQ (s.messageText(), "");
        EXPECT_EQ (bytesOf (h), refusedBytes);
    }
}

// A module subtree of another kind than its slot's module (a file saved before the
// module was changed) is that slot's own report: its values are not checked, and the
// rest of the file loads.
TEST (SessionFileChecks, AModuleOfAnotherKindIsItsSlotsReport)
{
    EmulatedSession s ({"default"});
    build (s);
    const auto g = fileIn (s, "g.qvmsession");
    ASSERT_EQ (s.document().saveAs (g, false, false, false), juce::FileBasedDocument::savedOk);

    const auto h = edited (s, g, "h.qvmsession", [] (juce::ValueTree& t)
                           {
                               auto modules = t.getChildWithName (ids.Modules);
                               modules.removeChild (1, nullptr);
                               juce::ValueTree tdmTree (ids.TDM);
                               tdmTree.appendChild (juce::ValueTree (ids.ControlRegister, {{ids.BitsPerFrame, "1e300"}}), nullptr);
                               modules.appendChild (tdmTree, nullptr);
                               t.getChildWithName (ids.Inputs).getChild (0).setProperty (ids.MicGain, "100", nullptr); });
    s.emulator().clearRequestLog();

    EXPECT_TRUE (s.document().loadFrom (h, false, false).wasOk());
    EXPECT_EQ (s.messageText(), "Invalid file format");
    const auto gains = s.writesTo (161, 130);
    ASSERT_FALSE (gains.empty());
    EXPECT_EQ (gains.front(), "SET 161/130/0 64");
    EXPECT_TRUE (s.session->getModuleTree (1).hasType (ids.ComboModule));
}

// After a refused load the document is still the previous file's: Save writes that file,
// and the refused file keeps its bytes.
TEST (SessionFileChecks, SaveAfterARefusedLoadWritesThePreviousFile)
{
    EmulatedSession s ({"default:slots=al"});
    build (s);
    const auto g = fileIn (s, "g.qvmsession");
    ASSERT_EQ (s.document().saveAs (g, false, false, false), juce::FileBasedDocument::savedOk);
    const auto h = edited (s, g, "h.qvmsession", root (ids.ASIOBufferSize, "99999"));
    const auto refusedBytes = bytesOf (h);

    s.session->setMicGain (s.session->findInputChannel (0), 100.0f);
    EXPECT_EQ (s.document().loadFrom (h, false, false).getErrorMessage(), "ASIO buffer size out of range\nInvalid ASIOBufferSize: '99999'");
    EXPECT_EQ (s.document().save (false, false), juce::FileBasedDocument::savedOk);

    EXPECT_EQ (bytesOf (h), refusedBytes);
    EXPECT_FALSE (s.document().hasChangedSinceSaved());
    const auto saved = velto::session::readFile (g);
    EXPECT_EQ ((double) saved.getChildWithName (ids.Inputs).getChild (0)[ids.MicGain], 100.0);
}

// Every file the panel writes loads again on the unit it was saved from, as the unit was
// read and after a new session, on every emulated profile the panel builds a session of.
TEST (SessionFileChecks, EveryProfilesOwnFileLoadsAgain)
{
    for (const auto& [profile, description] : velto::emu::profileDescriptions())
    {
        SCOPED_TRACE (profile);
        EmulatedSession s ({profile});
        build (s);

        if (s.session->getDocument() == nullptr)
            continue; // a unit without modules has no session

        for (auto state : {"as read", "new session"})
        {
            SCOPED_TRACE (state);

            if (juce::String (state) == "new session")
                s.session->newSession();

            const auto file = fileIn (s, s.session->isZTQUnit() ? "own.ztqsession" : "own.qvmsession");
            ASSERT_EQ (s.document().saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
            LogCapture log;

            EXPECT_TRUE (s.document().loadFrom (file, false, false).wasOk()) << log.getLines().joinIntoString ("\n");
            EXPECT_EQ (s.messageText(), "");
        }
    }
}
