// The session's writes to the unit and the tree listener, against emulated units:
// requests from the request log, lines from the log capture.
#include "SessionTestSupport.h"
#include "helpers/PanelIds.h"

using namespace velto::test;

namespace
{

using Strings = std::vector<std::string>;
using Action = std::function<void (Session&)>;
using Check = std::function<void (EmulatedSession&)>;

// Looks up an input's subtree through the session's own channel address, so checks read what the
// session stored rather than what the unit holds.
juce::ValueTree input (Session& session, int channel)
{
    return session.getInputTree (session.findInputChannel (channel));
}

// Gives an invalid tree when the session has no ZTQ child, as for the non-ZTQ unit in one of the
// cases.
juce::ValueTree ztqTree (Session& session)
{
    return session.getTree().getChildWithName (ids.VeltoZTQ);
}
} // namespace

TEST (SessionControls, EditsReachTheUnitAsTheyShould)
{
    // setUp runs before the changed flag and the request log are cleared, so its own writes are
    // never counted. writes is the exact request log the action must produce. An empty logLine
    // skips the log check.
    struct Case
    {
        const char* name;
        std::string profile;
        Check setUp;
        Action action;
        Strings writes;
        bool changed;
        juce::String logLine;
        Check check;
    };

    // Both lambdas do nothing. The two names only say which slot of a case each one fills.
    const auto nothing = [] (EmulatedSession&) {};
    const auto noCheck = [] (EmulatedSession&) {};

    // Requests read "SET a/b/c value", with the value in hex. A gain of 20 goes out as 14, and
    // 100.7 as 64, its whole part 100.
    const Case cases[] = {
        {"gain 20 on input 3", "default:slots=al", nothing, [] (Session& s)
         { s.setMicGain (s.findInputChannel (3), 20.0f); },
         {"SET 161/130/3 14"},
         true,
         "Set channel 3 mic gain: 20",
         [] (EmulatedSession& s)
         {
             // The tree keeps the gain as a double, not as text.
             EXPECT_TRUE (input (*s.session, 3)[ids.MicGain].isDouble());
             EXPECT_EQ ((double) input (*s.session, 3)[ids.MicGain], 20.0);
             EXPECT_EQ (s.messageText(), "");
         }},
        {"gain 100.7 sends its whole part", "default:slots=al", nothing, [] (Session& s)
         { s.setMicGain (s.findInputChannel (3), 100.7f); },
         {"SET 161/130/3 64"},
         true,
         "Set channel 3 mic gain: 100.7",
         noCheck},
        {"a failing gain write", "default:slots=al", [] (EmulatedSession& s)
         { s.emulator().injectFault ({0, 161, 130, 0, 2, 1}); },
         [] (Session& s)
         { s.setMicGain (s.findInputChannel (0), 10.0f); },
         {"SET 161/130/0 0a"},
         true,
         "Set channel 0 mic gain: 10 error 'Error setting MIC gain 0: Injected failure'",
         [] (EmulatedSession& s)
         {
             // A failed write still leaves the new gain in the tree and marks the document
             // changed. The message holds the error text.
             EXPECT_EQ (s.messageText(), "Error setting MIC gain 0: Injected failure");
             EXPECT_EQ ((double) input (*s.session, 0)[ids.MicGain], 10.0);
         }},
        {"DC coupling on clears constant current in the tree only", "ztq", [] (EmulatedSession& s)
         { s.session->setConstantCurrent (s.session->findInputChannel (2), true); },
         [] (Session& s)
         { s.setDCCoupling (s.findInputChannel (2), true); },
         {"SET 176/48/2 01"},
         true,
         "Set channel 2 DC coupling: 1",
         [] (EmulatedSession& s)
         {
             // The only request sent is the DC coupling write. Constant current is cleared in the
             // tree alone.
             EXPECT_FALSE ((bool) input (*s.session, 2)[ids.ConstantCurrent]);
             EXPECT_TRUE ((bool) input (*s.session, 2)[ids.DCCoupling]);
         }},
        {"constant current on clears DC coupling in the tree only", "ztq", [] (EmulatedSession& s)
         { s.session->setDCCoupling (s.session->findInputChannel (0), true); },
         [] (Session& s)
         { s.setConstantCurrent (s.findInputChannel (0), true); },
         {"SET 161/131/0 01"},
         true,
         "Set channel 0 constant current: 1",
         [] (EmulatedSession& s)
         { EXPECT_FALSE ((bool) input (*s.session, 0)[ids.DCCoupling]); }},
        {"analog output mode goes to the module channel as 32 bits", "ztq", nothing, [] (Session& s)
         { s.setAnalogOutputMode (s.findOutputChannel (1), 0x102); },
         {"SET 176/64/1 02000000"},
         true,
         "Set channel 1 analog out mode: 258",
         [] (EmulatedSession& s)
         { EXPECT_EQ ((int) s.session->getOutputTree (s.session->findOutputChannel (1))[ids.AnalogOutputMode], 0x102); }},
        {"digital I/O mode 0 terminates the word clock without a request", "ztq", [] (EmulatedSession& s)
         { s.session->getDigitalIOModeValue() = 1; },
         [] (Session& s)
         { s.getDigitalIOModeValue() = 0; },
         {"SET 176/147/0 00"},
         true,
         "Set digital I/O mode: 0",
         [] (EmulatedSession& s)
         { EXPECT_TRUE ((bool) ztqTree (*s.session)[ids.WordClockTerminated]); }},
        {"word clock termination", "ztq", nothing, [] (Session& s)
         { s.getWordClockTerminatedValue() = true; },
         {"SET 176/146/0 01"},
         true,
         "Set word clock terminated: 1",
         noCheck},
        {"impedance mode 2 sends 1", "ztq", nothing, [] (Session& s)
         { s.getImpedanceModeValue() = 2; },
         {"SET 176/148/0 01"},
         true,
         {},
         noCheck},
        {"ZTQ values of another unit refer to nothing", "default:slots=al", nothing, [] (Session& s)
         { s.getDigitalIOModeValue() = 1; },
         {},
         false,
         {},
         [] (EmulatedSession& s)
         { EXPECT_FALSE (ztqTree (*s.session).isValid()); }},
        {"clock source", "default:slots=al", nothing, [] (Session& s)
         { s.getClockSourceValue() = 2; },
         {"SET 161/139/0 02"},
         true,
         {},
         noCheck},
        {"sample rate changes only the tree", "default:slots=al", nothing, [] (Session& s)
         { s.getSampleRateValue() = 44100; },
         {},
         false,
         {},
         [] (EmulatedSession& s)
         { EXPECT_EQ (s.emulator().getUnit (1).sampleRate, 48000u); }},
        {"WASAPI off", "default:slots=al", nothing, [] (Session& s)
         { s.getWASAPIEnabledValue() = false; },
         {},
         true,
         {},
         [] (EmulatedSession& s)
         { EXPECT_FALSE (s.session->readWASAPIEnabled()); }},
        {"buffer size 0 sends nothing and changes nothing", "default:slots=al", nothing, [] (Session& s)
         { s.getASIOBufferSizeValue() = 0; },
         {},
         false,
         {},
         [] (EmulatedSession& s)
         { EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 512u); }},
        {"safe mode sends the current size with its flag", "default:slots=al", nothing, [] (Session& s)
         { s.getASIOSafeModeValue() = true; },
         {},
         true,
         {},
         [] (EmulatedSession& s)
         {
             // The safe mode flag goes through the emulator's ASIO settings, not the request log,
             // so writes is empty while the document is still marked changed.
             EXPECT_TRUE (s.emulator().getAsioSettings().safeMode);
             EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 512u);
         }},
        {"a buffer size the driver refuses", "default:slots=al", nothing, [] (Session& s)
         { s.getASIOBufferSizeValue() = 100; },
         {},
         true,
         {},
         [] (EmulatedSession& s)
         {
             // The driver refuses 100: the message reports it and the preferred size stays at 512.
             EXPECT_EQ (s.messageText(), "Unable to set ASIO buffer size");
             EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 512u);
         }},
    };

    // Each case gets a fresh emulated session that is refreshed before setUp, so no state carries
    // over from the previous case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EmulatedSession s ({c.profile});
        s.session->refresh();
        c.setUp (s);
        s.document().setChangedFlag (false);
        s.emulator().clearRequestLog();

        // The capture starts after setUp, so only the action's lines are searched.
        LogCapture log;
        c.action (*s.session);

        // Compared as a whole ordered list, so an extra or reordered request fails the case.
        EXPECT_EQ (s.requests(), c.writes);
        EXPECT_EQ (s.document().hasChangedSinceSaved(), c.changed);

        if (c.logLine.isNotEmpty())
        {
            EXPECT_TRUE (log.contains (c.logLine)) << log.getLines().joinIntoString ("\n");
        }

        c.check (s);
    }
}

TEST (SessionControls, WithoutAUnitOnlyTheTreeAndTheChangedFlagMove)
{
    EmulatedSession s ({"ztq"});
    s.session->refresh();
    // Addresses are found while the units are still there; after dropUnits the setters get no unit
    // to write to.
    const auto address = s.session->findInputChannel (1);
    const auto output = s.session->findOutputChannel (0);
    s.dropUnits();
    s.document().setChangedFlag (false);
    s.session->getMessage() = "kept";
    s.emulator().clearRequestLog();
    LogCapture log;

    s.session->setMicGain (address, 10.0f);
    s.session->setDCCoupling (address, true);
    s.session->setAnalogOutputMode (output, 1);
    s.session->writeAmpGain (output);
    s.session->getClockSourceValue() = 2;

    EXPECT_EQ ((double) s.session->getInputTree (address)[ids.MicGain], 10.0);
    EXPECT_TRUE ((bool) s.session->getInputTree (address)[ids.DCCoupling]);
    EXPECT_EQ (s.session->getAnalogOutputMode (output), 1);
    // Without a unit every edit still reaches the tree and the changed flag. No request is sent,
    // nothing is logged and the message keeps "kept".
    EXPECT_TRUE (s.document().hasChangedSinceSaved());
    EXPECT_EQ (s.messageText(), "kept");
    EXPECT_EQ (s.requests (false), Strings());
    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
}

TEST (SessionControls, OfferedBufferSizesAreTheListedOnesFrom128)
{
    EmulatedSession s ({"default:slots=al"});
    // From this list of sizes, the session is expected to offer only 128 and 256.
    s.emulator().setAsioSettings ({1, 128, false, {64, 128, 0x80000000u, 256}});
    EXPECT_EQ (s.session->getASIOBufferSizes(), juce::Array<int> (128, 256));

    // When the emulator fails this call once, the offered list is empty rather than the previous
    // one.
    s.emulator().failCall ("TUSBAUDIO_GetASIOInstanceInfo", 1);
    EXPECT_TRUE (s.session->getASIOBufferSizes().isEmpty());
}

TEST (SessionControls, TreeReadsGiveZeroForWhatIsMissing)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    // Index 99 is past every channel, so each read falls back to 0 or false.
    const ChannelAddress past{0, 0, 99};

    EXPECT_EQ (s.session->getMicGain (past), 0.0f);
    EXPECT_FALSE (s.session->getConstantCurrent (past));
    EXPECT_FALSE (s.session->getDCCoupling (s.session->findInputChannel (0)));
    EXPECT_EQ (s.session->getAnalogOutputMode (s.session->findOutputChannel (0)), 0);
    // An existing input with no gain set reads 1.
    EXPECT_EQ (s.session->getMicGain (s.session->findInputChannel (0)), 1.0f);

    // A gain stored as text is parsed, so "31.5" reads 31.5, while text that is not a number, such
    // as "loud", reads 0.
    input (*s.session, 0).setProperty (ids.MicGain, "31.5", nullptr);
    EXPECT_EQ (s.session->getMicGain (s.session->findInputChannel (0)), 31.5f);
    input (*s.session, 0).setProperty (ids.MicGain, "loud", nullptr);
    EXPECT_EQ (s.session->getMicGain (s.session->findInputChannel (0)), 0.0f);
}
