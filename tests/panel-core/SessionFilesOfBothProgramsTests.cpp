// Session files between the control panel and the real veltocli, on the same
// emulated unit: each program reads the other's files as far as it may.
#ifdef VELTO_CLI_PROGRAM

    #include "SessionTestSupport.h"

    #include "helpers/ProcessRunner.h"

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
} // namespace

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

#endif
