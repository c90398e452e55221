// The settings file's format, pinned by a file an earlier build wrote (FormatFixtures.h):
// every value in it is read into its place, and a save writes the same keys and values.
#include "FormatFixtures.h"

#include "helpers/PanelIds.h"
#include "helpers/TempFolder.h"
#include "panel/core/Settings.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{

const juce::String fixtureName ("settings/VeltoQVMControlPanel.xml");

struct StoredValue
{
    juce::Identifier key;
    juce::String text;
};

// Every root value of the fixture, each other than its default so that a key read under
// another name shows. SettingsVersion is the format's version, which a save writes anyway.
std::vector<StoredValue> getStoredValues()
{
    return {
        {ids.SettingsVersion, "2"},
        {ids.HardwareRenderer, "0"},
        {ids.ShowTrayIcon, "0"},
        {ids.ShowMainWindowOnDeviceArrival, "0"},
        {ids.DiagnosticLoggingEnabled, "1"},
        {ids.DiagnosticLoggingDirectory, "/home/lab/Velto logs"},
        {ids.ShowInverseUnits, "0"},
        {ids.AutoFirmwareUpdate, "0"},
        {ids.MainWindowState, "40 30 1100 720"},
        {ids.RecentFiles, "/home/lab/ztq.ztqsession\n/home/lab/bench.qvmsession"},
        {ids.LastFolder, "/home/lab/firmware"},
        {ids.SelectedTab, "QVM-C"},
        {Settings::getLastSessionFileKey ("QVM-AC"), "/home/lab/bench.qvmsession"},
        {Settings::getLastSessionFileKey ("ZTQ"), "/home/lab/ztq.ztqsession"},
    };
}

// The strips' chosen meter units by position; empty: a strip entry without a choice.
const juce::StringArray inputMeterUnits{"dBu", "", "V", "dBFS"};
const juce::StringArray outputMeterUnits{"%", "dBV"};

// Every group of both lists is collapsed; the default is expanded.
constexpr int groupsPerList = 3;

using GroupState = juce::ValueTree (Settings::*) (int) const;
const GroupState groupStates[] = {&Settings::getInputGroupState, &Settings::getOutputGroupState};

struct StripList
{
    const juce::Identifier& list;
    const juce::Identifier& item;
    const juce::StringArray& meterUnits;
};

const StripList stripLists[] = {{ids.Inputs, ids.Input, inputMeterUnits}, {ids.Outputs, ids.Output, outputMeterUnits}};

} // namespace

// The fixture is read in a copy: the store writes its file when it closes.
TEST (SettingsFileFormat, EveryStoredValueIsReadIntoItsPlaceAndSavedAsItWas)
{
    const auto fixture = getFormatFixtures().getChildFile (fixtureName);
    ASSERT_TRUE (fixture.existsAsFile()) << fixture.getFullPathName();

    TempFolder folder;
    const juce::File file (folder / "VeltoQVMControlPanel.xml");
    ASSERT_TRUE (fixture.copyFileTo (file));

    {
        Settings settings (file);
        EXPECT_TRUE (settings.getStartUpWarnings().isEmpty()) << settings.getStartUpWarnings().joinIntoString ("\n");

        for (const auto& [key, text] : getStoredValues())
            EXPECT_EQ (settings.getTree()[key].toString(), text) << key.toString();

        for (auto state : groupStates)
        {
            for (int group = 0; group < groupsPerList; ++group)
            {
                ASSERT_TRUE ((settings.*state) (group).hasProperty (ids.Expanded)) << group;
                EXPECT_FALSE (static_cast<bool> ((settings.*state) (group)[ids.Expanded])) << group;
            }

            EXPECT_FALSE ((settings.*state) (groupsPerList).isValid());
        }

        for (const auto& strips : stripLists)
        {
            SCOPED_TRACE (strips.list.toString());
            EXPECT_EQ (settings.getChannelsTab().getChildWithName (strips.list).getNumChildren(), strips.meterUnits.size());

            for (int strip = 0; strip < strips.meterUnits.size(); ++strip)
                EXPECT_EQ (settings.getChannelsTabChild (strips.list, strips.item, strip)[ids.MeterUnits].toString(), strips.meterUnits[strip]) << strip;
        }
    }

    EXPECT_EQ (describeDifferences (fixture.loadFileAsString(), file.loadFileAsString()), "");
}

// Writes the fixture with this build; run only when the format is meant to change.
TEST (SettingsFileFormat, DISABLED_WriteTheFixture)
{
    const auto fixture = getFormatFixtures().getChildFile (fixtureName);
    ASSERT_TRUE (!fixture.exists() || fixture.deleteFile());

    Settings settings (fixture);

    for (const auto& [key, text] : getStoredValues())
        settings.getTree().setProperty (key, text, nullptr);

    for (auto state : groupStates)
        for (int group = 0; group < groupsPerList; ++group)
            (settings.*state) (group).setProperty (ids.Expanded, false, nullptr);

    for (const auto& strips : stripLists)
        for (int strip = 0; strip < strips.meterUnits.size(); ++strip)
            if (strips.meterUnits[strip].isNotEmpty())
                settings.getChannelsTabChild (strips.list, strips.item, strip).setProperty (ids.MeterUnits, strips.meterUnits[strip], nullptr);
}
