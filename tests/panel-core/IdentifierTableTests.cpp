/*
 * Checks the panel's identifier table in two ways. The first test requires every key from getAll()
 * to have its own text, and each key to survive a Settings file both as a property name and as a
 * child type. The second requires each key the command-line program's table shares with the panel
 * to have the same text. The first test fills a tree through one Settings object inside a block,
 * then checks it through a second Settings object opened on the same file.
 */
#include "cli/Identifiers.h"
#include "helpers/TempFolder.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"

#include <gtest/gtest.h>

#include <set>

// Every key names attributes and elements of the settings file and of session files:
// each is a distinct name that survives a save and a new start with its value.
TEST (IdentifierTable, EveryKeySurvivesTheSettingsFile)
{
    // The order of getAll() fixes each key's index i below, and the checks after the reread depend
    // on that order.
    const auto all = getIdentifierTable().getAll();
    ASSERT_FALSE (all.isEmpty());

    // Texts go into a set, so two keys with the same text make it smaller than the list: 40 keys
    // with one shared text give a size of 39.
    std::set<juce::String> distinct;
    for (const auto* key : all)
        distinct.insert (key->toString());
    EXPECT_EQ (distinct.size(), (size_t) all.size()) << "two keys share a text";

    velto::test::TempFolder folder;
    const juce::File file (folder / "VeltoQVMControlPanel.xml");
    {
        // The braces end this Settings object before the second one opens the file, so the checks
        // see what reached the file and not the first object's tree in memory.
        Settings settings (file);
        juce::ValueTree everyKey ("EveryKey");
        for (int i = 0; i < all.size(); ++i)
        {
            // Key i gets a property whose value names its index, such as "value 3" for key 3, and
            // a child of its own type that carries Name = i. Both are compared after the reread.
            everyKey.setProperty (*all[i], "value " + juce::String (i), nullptr);
            everyKey.appendChild (juce::ValueTree (*all[i], {{getIdentifierTable().Name, i}}), nullptr);
        }
        settings.getTree().appendChild (everyKey, nullptr);
    }

    Settings reread (file);
    const auto everyKey = reread.getTree().getChildWithName ("EveryKey");
    ASSERT_TRUE (everyKey.isValid()) << file.loadFileAsString();
    // A lost or merged child would shift every later index, so the count is asserted before the
    // loop that indexes children.
    ASSERT_EQ (everyKey.getNumChildren(), all.size());

    for (int i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (everyKey[*all[i]].toString(), "value " + juce::String (i)) << all[i]->toString();
        // The type at child i must be key i, so children have to come back in the order they were
        // appended.
        EXPECT_EQ (everyKey.getChild (i).getType(), *all[i]);
        // The cast to int lets a value that comes back as text still compare with i.
        EXPECT_EQ ((int) everyKey.getChild (i)[getIdentifierTable().Name], i) << all[i]->toString();
    }
}

// Both programs read and write the same session files, so every key the command-line
// program shares with the control panel must be spelt alike.
TEST (IdentifierTable, SharedKeysMatchTheCommandLineTable)
{
    // Each pair compares the texts, because the two tables are separate objects with their own
    // members.
    const auto& cli = velto::cli::getIdentifiers();
    const auto& panel = getIdentifierTable();
    EXPECT_EQ (cli.Modules.toString(), panel.Modules.toString());
    EXPECT_EQ (cli.ComboModule.toString(), panel.ComboModule.toString());
    EXPECT_EQ (cli.AUX_OUTPUT.toString(), panel.AUX_OUTPUT.toString());
    EXPECT_EQ (cli.DC5V_POWER_ENABLED.toString(), panel.DC5V_POWER_ENABLED.toString());
    EXPECT_EQ (cli.VARIABLE_DC_POWER_ENABLED.toString(), panel.VARIABLE_DC_POWER_ENABLED.toString());
    EXPECT_EQ (cli.TARGET_MILLIVOLTS.toString(), panel.TARGET_MILLIVOLTS.toString());
    EXPECT_EQ (cli.DC_CURRENT_RANGE.toString(), panel.DC_CURRENT_RANGE.toString());
    EXPECT_EQ (cli.OVER_CURRENT_THRESHOLD_AMPERES.toString(), panel.OVER_CURRENT_THRESHOLD_AMPERES.toString());
    EXPECT_EQ (cli.TDM.toString(), panel.TDM.toString());
    EXPECT_EQ (cli.ControlRegister.toString(), panel.ControlRegister.toString());
    EXPECT_EQ (cli.OutputShiftEnabled.toString(), panel.OutputShiftEnabled.toString());
    EXPECT_EQ (cli.InputShiftEnabled.toString(), panel.InputShiftEnabled.toString());
    EXPECT_EQ (cli.OutputShiftBits.toString(), panel.OutputShiftBits.toString());
    EXPECT_EQ (cli.InputShiftBits.toString(), panel.InputShiftBits.toString());
    EXPECT_EQ (cli.OutputPhaseDelay.toString(), panel.OutputPhaseDelay.toString());
    EXPECT_EQ (cli.InputPhaseDelay.toString(), panel.InputPhaseDelay.toString());
    EXPECT_EQ (cli.CLOCK_SINK.toString(), panel.CLOCK_SINK.toString());
    EXPECT_EQ (cli.SCLK_POL.toString(), panel.SCLK_POL.toString());
    EXPECT_EQ (cli.BitsPerFrame.toString(), panel.BitsPerFrame.toString());
    EXPECT_EQ (cli.BitsPerWord.toString(), panel.BitsPerWord.toString());
    EXPECT_EQ (cli.LogicLevelToggle.toString(), panel.LogicLevelToggle.toString());
    EXPECT_EQ (cli.FsyncFormatRegister.toString(), panel.FsyncFormatRegister.toString());
    EXPECT_EQ (cli.WIDTH.toString(), panel.WIDTH.toString());
    EXPECT_EQ (cli.POSITION.toString(), panel.POSITION.toString());
    EXPECT_EQ (cli.HeadphoneModule.toString(), panel.HeadphoneModule.toString());
    EXPECT_EQ (cli.HeadphoneImpedanceSelect.toString(), panel.HeadphoneImpedanceSelect.toString());
    EXPECT_EQ (cli.VeltoQVMSession.toString(), panel.VeltoQVMSession.toString());
    EXPECT_EQ (cli.OutputGroups.toString(), panel.OutputGroups.toString());
    EXPECT_EQ (cli.OutputGroup.toString(), panel.OutputGroup.toString());
    EXPECT_EQ (cli.InputGroups.toString(), panel.InputGroups.toString());
    EXPECT_EQ (cli.InputGroup.toString(), panel.InputGroup.toString());
    EXPECT_EQ (cli.Expanded.toString(), panel.Expanded.toString());
    EXPECT_EQ (cli.QVMModel.toString(), panel.QVMModel.toString());
    EXPECT_EQ (cli.ClockSource.toString(), panel.ClockSource.toString());
    EXPECT_EQ (cli.ASIOBufferSize.toString(), panel.ASIOBufferSize.toString());
    EXPECT_EQ (cli.SampleRate.toString(), panel.SampleRate.toString());
    EXPECT_EQ (cli.WASAPIEnabled.toString(), panel.WASAPIEnabled.toString());
    EXPECT_EQ (cli.Inputs.toString(), panel.Inputs.toString());
    EXPECT_EQ (cli.Input.toString(), panel.Input.toString());
    EXPECT_EQ (cli.Outputs.toString(), panel.Outputs.toString());
    EXPECT_EQ (cli.Output.toString(), panel.Output.toString());
    EXPECT_EQ (cli.ConstantCurrent.toString(), panel.ConstantCurrent.toString());
    EXPECT_EQ (cli.MicGain.toString(), panel.MicGain.toString());
}
