// The session file's format, pinned by files an earlier build wrote, one per emulated
// profile the control panel serves (FormatFixtures.h): each loads onto a fresh unit of
// its profile, and a session built anew from the unit saves the same keys and values.
#include "FormatFixtures.h"

#include "helpers/PanelIds.h"

using namespace velto::test;

namespace
{

/** A module setting the fixtures hold other than a fresh module's, where the module has it. */
struct ModuleValue
{
    const juce::Identifier& module;
    const juce::Identifier* group; // the child of the module subtree that holds it, if any
    const juce::Identifier& key;
    int value;
};

const ModuleValue moduleValues[] = {
    {ids.ComboModule, nullptr, ids.AUX_OUTPUT, 0x5a},
    {ids.ComboModule, nullptr, ids.VARIABLE_DC_POWER_ENABLED, 1},
    {ids.ComboModule, nullptr, ids.TARGET_MILLIVOLTS, 1200},
    {ids.ComboModule, nullptr, ids.DC5V_POWER_ENABLED, 1},
    {ids.ComboModule, nullptr, ids.DC_CURRENT_RANGE, 1},
    {ids.HeadphoneModule, nullptr, ids.HeadphoneImpedanceSelect, 2},
    {ids.TDM, &ids.ControlRegister, ids.SCLK_POL, 1},
    {ids.TDM, &ids.ControlRegister, ids.BitsPerFrame, 128},
    {ids.TDM, &ids.ControlRegister, ids.DebugOutput, 1},
    {ids.TDM, &ids.ControlRegister, ids.LogicLevelToggle, 1},
    {ids.TDM, &ids.FsyncFormatRegister, ids.WIDTH, 16},
    {ids.TDM, &ids.FsyncFormatRegister, ids.POSITION, 100},
    {ids.ZTQAnalogModule, nullptr, ids.AUX_OUTPUT, 0x5a},
};

/** The first of the offered values that is not the current one. */
int otherThan (int current, const juce::Array<int>& offered)
{
    for (auto value : offered)
        if (value != current)
            return value;

    return current;
}

void flip (juce::ValueTree tree, const juce::Identifier& key)
{
    if (tree.hasProperty (key))
        tree.setProperty (key, static_cast<int> (tree[key]) == 0 ? 1 : 0, nullptr);
}

/** The gain codes an input takes other than its current one. */
juce::Array<int> otherGainCodes (EmulatedSession& s, int unitChannel, int current)
{
    const auto address = s.session->findInputChannel (unitChannel);
    juce::Array<int> codes;

    for (auto* module : s.units.getSelectedUnit()->getModules())
        if (module->getSlotIndex() == address.moduleSlot)
            for (int code = 0; code < 256; ++code)
                if (code != current && module->isValidInputGain (address.moduleChannel, code))
                    codes.add (code);

    return codes;
}

/** Changes every value of a session saved from the unit that a load applies to one the
    unit also takes, so that a key the load passes over shows as the unit's own value.
*/
void changeAppliedValues (EmulatedSession& s, juce::ValueTree& session, bool tdmClockSource)
{
    juce::Array<int> clocks;

    for (const auto& clock : s.units.getSelectedUnit()->getClockSources())
        clocks.add (clock.id);

    session.setProperty (ids.ASIOBufferSize, otherThan (session[ids.ASIOBufferSize], s.session->getASIOBufferSizes()), nullptr);
    session.setProperty (ids.ClockSource, otherThan (session[ids.ClockSource], clocks), nullptr);
    flip (session, ids.ASIOSafeMode);
    flip (session, ids.WASAPIEnabled);

    // Gains differ from input to input; constant current and DC coupling alternate, as
    // each switches the other off.
    for (int channel = 0; channel < session.getChildWithName (ids.Inputs).getNumChildren(); ++channel)
    {
        auto input = session.getChildWithName (ids.Inputs).getChild (channel);

        if (input.hasProperty (ids.MicGain))
            if (const auto codes = otherGainCodes (s, channel, input[ids.MicGain]); !codes.isEmpty())
                input.setProperty (ids.MicGain, codes[channel % codes.size()], nullptr);

        for (const auto& [key, on] : {std::pair{ids.ConstantCurrent, channel % 2 == 0}, std::pair{ids.DCCoupling, channel % 2 == 1}})
            if (input.hasProperty (key))
                input.setProperty (key, on ? 1 : 0, nullptr);
    }

    for (const auto& key : {ids.DigitalIOMode, ids.WordClockTerminated, ids.ImpedanceMode})
        flip (session.getChildWithName (ids.VeltoZTQ), key);

    for (auto module : session.getChildWithName (ids.Modules))
    {
        for (const auto& change : moduleValues)
        {
            auto holder = change.group != nullptr ? module.getChildWithName (*change.group) : module;

            if (module.hasType (change.module) && holder.hasProperty (change.key))
                holder.setProperty (change.key, change.value, nullptr);
        }

        // A threshold the first current range holds in whole steps.
        if (module.hasType (ids.ComboModule))
            module.setProperty (ids.OVER_CURRENT_THRESHOLD_AMPERES, 0.001, nullptr);

        // The module keeps one shift and one phase delay, those of its clock mode.
        if (module.hasType (ids.TDM))
        {
            const auto sink = !tdmClockSource;
            module.getChildWithName (ids.ControlRegister)
                .setProperty (ids.CLOCK_SINK, sink ? 1 : 0, nullptr)
                .setProperty (sink ? ids.OutputShiftEnabled : ids.InputShiftEnabled, 1, nullptr)
                .setProperty (sink ? ids.OutputShiftBits : ids.InputShiftBits, sink ? 5 : 3, nullptr)
                .setProperty (sink ? ids.InputPhaseDelay : ids.OutputPhaseDelay, 1, nullptr);
        }
    }

    // Some channel groups collapsed; the settings start with all expanded.
    const auto channelsTab = session.getChildWithName (ids.UserInterface).getChildWithName (ids.ChannelsTab);

    for (const auto& [groups, index] : {std::pair{ids.InputGroups, 1}, std::pair{ids.OutputGroups, 0}, std::pair{ids.OutputGroups, 2}})
        channelsTab.getChildWithName (groups).getChildWithName (ids.Modules).getChild (index).setProperty (ids.Expanded, 0, nullptr);
}

/** Loads a session file, then saves what a new session, which never saw the file, reads
    from the unit.
*/
juce::String loadAndReadTheUnit (EmulatedSession& s, const juce::File& file)
{
    LogCapture log;
    const auto loaded = s.document().loadFrom (file, false, false);
    EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage() << "\n"
                                 << log.getLines().joinIntoString ("\n");
    waitForModuleTasks (s);
    EXPECT_EQ (s.messageText(), "");

    buildFromTheUnit (s);
    return saveSession (s);
}

} // namespace

TEST (SessionFileFormat, EachProfilesFileReachesTheUnitAndSavesAsItWas)
{
    for (const auto& fixture : getSessionFixtures())
    {
        SCOPED_TRACE (fixture.fileName);
        const auto file = getSessionFixtureFile (fixture);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto text = file.loadFileAsString();

        EmulatedSession s ({fixture.profile});
        buildFromTheUnit (s);
        EXPECT_NE (describeDifferences (text, saveSession (s)), "") << "the file holds nothing a fresh unit lacks";
        EXPECT_EQ (describeDifferences (text, loadAndReadTheUnit (s, file)), "");
    }
}

// Writes the fixtures with this build; run only when the format is meant to change. Each
// is a session saved from a unit of its profile after a load of changed values, and
// only values that came back from the unit are kept.
TEST (SessionFileFormat, DISABLED_WriteTheFixtures)
{
    for (const auto& fixture : getSessionFixtures())
    {
        SCOPED_TRACE (fixture.fileName);
        EmulatedSession s ({fixture.profile});
        buildFromTheUnit (s);

        auto session = velto::session::parse (saveSession (s));
        ASSERT_TRUE (session.isValid());
        changeAppliedValues (s, session, fixture.tdmClockSource);
        const auto changed = fileIn (s, "changed" + s.document().getFileExtension());
        ASSERT_TRUE (velto::session::writeFile (changed, session));

        const auto saved = loadAndReadTheUnit (s, changed);
        EXPECT_EQ (describeDifferences (changed.loadFileAsString(), saved), "") << "a change the unit did not keep";

        const auto file = getSessionFixtureFile (fixture);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (saved.toRawUTF8(), saved.getNumBytesAsUTF8()));
    }
}
