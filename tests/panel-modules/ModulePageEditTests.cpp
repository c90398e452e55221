// What a user changes on a module page is a change of the session document, as a
// channel edit is: the document has unsaved changes (the title's "*") and Exit asks
// before it ends. What the module, a refresh or a loaded session file brings is none.
#include "ModulePageFixture.h"

#include "helpers/PanelIds.h"
#include "panel/core/HeadphoneSessionConfiguration.h"
#include "panel/modules/ComboModuleComponent.h"
#include "panel/modules/ModulePages.h"
#include "panel/modules/TDMComponent.h"
#include "panel/modules/ZTQAnalogModuleComponent.h"

#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{
using Answer = ScriptedDocumentActions::Answer;

constexpr int comboModuleSlot = 1;     // default: analog + combination module
constexpr int headphoneModuleSlot = 1; // headphone: analog + headphone module

/** A unit whose module reads are in, the page of one slot's module (none for a module
    without a page) and a session saved to a file, so that the document has a title and
    no unsaved changes.
*/
struct SavedSessionWithPage : ModulePageFixture
{
    SavedSessionWithPage (const std::string& profile, int slot)
        : ModulePageFixture ({profile})
    {
        EXPECT_TRUE (waitForTasks());
        showPageOf (slot);
        controller.documentActions->fileToChoose = file;
        EXPECT_TRUE (perform (CommandIds::saveSession));
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (isChanged());
    }

    ~SavedSessionWithPage() { page.reset(); }

    /** Takes the Session's configuration of the slot (a refresh makes new ones) and builds
        its page, as the unit panel does.
    */
    void showPageOf (int slot)
    {
        page.reset();
        configuration = controller->getSession().getModuleConfiguration (slot);
        EXPECT_NE (configuration, nullptr);

        if (const auto kind = getModulePageKind (configuration.get()); kind.isNotEmpty())
            page = createModulePage (kind, configuration, getController());
    }

    bool perform (juce::CommandID command)
    {
        return getController().getCommander().perform (juce::ApplicationCommandTarget::InvocationInfo (command));
    }

    Session::Document& document() { return *controller->getSession().getDocument(); }
    bool isChanged() { return document().hasChangedSinceSaved(); }

    /** File > Exit answered with "Cancel": true when Exit stopped to ask (the program
        goes on), false when it went straight to quitting.
    */
    bool exitAsks()
    {
        const auto quitsBefore = controller.shell.count ("quit");
        controller.documentActions->answer = Answer::cancel;
        EXPECT_TRUE (perform (CommandIds::exit));
        return controller.shell.count ("quit") == quitsBefore;
    }

    template <typename Page>
    Page& pageAs()
    {
        auto* typed = dynamic_cast<Page*> (page.get());
        EXPECT_NE (typed, nullptr);
        return *typed;
    }

    ModuleSessionConfiguration::Ptr configuration;
    std::unique_ptr<juce::Component> page;
    TempFolder folder;
    juce::File file{juce::String (folder / "bench.session")};
};

using Edit = std::function<void (SavedSessionWithPage&)>;

ComboModuleComponent::DCPowerComponent& dcPanel (SavedSessionWithPage& s)
{
    return s.pageAs<ComboModuleComponent>().getDCPowerPanel();
}

TDMComponent& tdmPage (SavedSessionWithPage& s)
{
    return s.pageAs<TDMComponent>();
}

/** The TDM page's logic level choice (the row without a name of its own). */
juce::ChoicePropertyComponent* findLogicLevelRow (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* row = dynamic_cast<juce::ChoicePropertyComponent*> (child); row != nullptr && row->getName() == " ")
            return row;

        if (auto* below = findLogicLevelRow (*child))
            return below;
    }

    return nullptr;
}
} // namespace

//==============================================================================
// Each control of each page that sets a module setting, and the headphone module's
// selection (it has no page), leaves the document with unsaved changes, and Exit asks.
// The TDM page's edit goes to the module with "Update", and stays unsaved after it.
TEST (ModulePageEdits, MarkTheDocumentChangedAndExitAsks)
{
    struct Case
    {
        const char* name;
        std::string profile;
        int slot;
        Edit edit;
    };

    const Case cases[] = {
        {"QVM-C 5 V supply", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         { dcPanel (s).dc5VToggle.setToggleState (true, juce::sendNotificationSync); }},
        {"QVM-C variable supply", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         { dcPanel (s).variableDCToggle.setToggleState (true, juce::sendNotificationSync); }},
        {"QVM-C target voltage", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         { dcPanel (s).targetVoltageSlider.setValue (3300.0, juce::sendNotificationSync); }},
        {"QVM-C current range", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         {
             auto& ranges = dcPanel (s).currentRangeBox;
             ranges.setSelectedId (ranges.getSelectedId() % ranges.getNumItems() + 1, juce::sendNotificationSync);
         }},
        {"QVM-C over-current threshold", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         { dcPanel (s).thresholdSlider.setValue (dcPanel (s).thresholdSlider.getMaximum() / 2, juce::sendNotificationSync); }},
        {"QVM-C AUX output", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         {
             auto& line = s.pageAs<ComboModuleComponent>().getAuxPanel().getOutToggle (1);
             line.setToggleState (!line.getToggleState(), juce::sendNotificationSync);
         }},
        {"ZTQ analog AUX output", "ztq", 0, [] (SavedSessionWithPage& s)
         {
             auto& line = s.pageAs<ZTQAnalogModuleComponent>().getAuxPanel().getOutToggle (0);
             line.setToggleState (!line.getToggleState(), juce::sendNotificationSync);
         }},
        {"TDM SCLK, then Update", "tdm", 0, [] (SavedSessionWithPage& s)
         {
             tdmPage (s).invertSclkToggle.setToggleState (true, juce::sendNotificationSync);
             s.emulator().clearRequestLog();
             EXPECT_TRUE (s.perform (CommandIds::updateModuleSettings));
             EXPECT_TRUE (s.waitForTasks());
             EXPECT_FALSE (s.moduleRegisterRequests (0).empty()) << "Update wrote nothing";
         }},
        {"TDM frame length", "tdm", 0, [] (SavedSessionWithPage& s)
         { tdmPage (s).bitsPerFrameBox.setSelectedId (128, juce::sendNotificationSync); }},
        {"TDM FSYNC width", "tdm", 0, [] (SavedSessionWithPage& s)
         { tdmPage (s).fsyncWidthSlider.setValue (8.0, juce::sendNotificationSync); }},
        {"TDM logic level", "tdm", 0, [] (SavedSessionWithPage& s)
         {
             auto* row = findLogicLevelRow (tdmPage (s));
             ASSERT_NE (row, nullptr);
             auto* choices = dynamic_cast<juce::ComboBox*> (row->getChildComponent (0));
             ASSERT_NE (choices, nullptr);
             choices->setSelectedItemIndex (1, juce::sendNotificationSync); // "3.3 V"
         }},
        {"headphone selection", "headphone", headphoneModuleSlot, [] (SavedSessionWithPage& s)
         { dynamic_cast<HeadphoneSessionConfiguration&> (*s.configuration).setImpedanceSelect (2); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SavedSessionWithPage s (c.profile, c.slot);

        c.edit (s);
        EXPECT_TRUE (s.isChanged());
        EXPECT_TRUE (s.exitAsks());
        EXPECT_EQ (s.document().getFile().getFullPathName(), s.file.getFullPathName());
    }
}

// What the module or the unit brings is no edit: reading the module (also values that
// differ from the session's), a refresh of an unchanged unit, and loading the saved file
// back over an edit (whose writes end after the load) leave no unsaved changes, and Exit
// goes straight on.
TEST (ModulePageEdits, ReadsRefreshesAndLoadsLeaveTheDocumentUnchanged)
{
    struct Case
    {
        const char* name;
        std::string profile;
        int slot;
        Edit read; ///< reads the module after it changed behind the session's back
        Edit edit; ///< an edit that the loaded file then takes back
    };

    const Case cases[] = {
        {"QVM-C", "default", comboModuleSlot, [] (SavedSessionWithPage& s)
         {
             CombinationRegisterMap::DCPower power;
             power.fiveVoltOn = true;
             power.targetMillivolts = 2000;
             s.emulator().setModuleRegister (1, comboModuleSlot, CombinationRegisterMap::dcPowerRegister, CombinationRegisterMap::encodeDCPower (power));
             auto& combo = dynamic_cast<ComboSessionConfiguration&> (*s.configuration);
             combo.setReadPauses ({0, 0});
             combo.readRegisters();
             EXPECT_TRUE (s.waitForTasks());
             combo.pollStatusRegisters();
             dynamic_cast<ComboModuleComponent&> (*s.page).heartbeat (after (1000)); },
         [] (SavedSessionWithPage& s)
         { dcPanel (s).dc5VToggle.setToggleState (!dcPanel (s).dc5VToggle.getToggleState(), juce::sendNotificationSync); }},
        {"ZTQ analog", "ztq", 0, [] (SavedSessionWithPage& s)
         { dynamic_cast<ZTQAnalogSessionConfiguration&> (*s.configuration).readAuxIn(); },
         [] (SavedSessionWithPage& s)
         {
             auto& line = s.pageAs<ZTQAnalogModuleComponent>().getAuxPanel().getOutToggle (2);
             line.setToggleState (!line.getToggleState(), juce::sendNotificationSync);
         }},
        {"TDM", "tdm", 0, [] (SavedSessionWithPage& s)
         {
             // Another frame length and SCLK: the page follows, and its sliders fit the frame.
             TDMRegisterMap::ControlSettings settings;
             settings.bitsPerFrame = 128;
             settings.sclkInverted = true;
             settings.logicLevelHigh = true;
             s.emulator().setModuleRegister (1, 0, TDMRegisterMap::controlRegister, TDMRegisterMap::encodeControl (settings));
             auto& tdm = dynamic_cast<TDMSessionConfiguration&> (*s.configuration);
             tdm.readRegisters (false, {});
             EXPECT_TRUE (s.waitForTasks());
             EXPECT_TRUE (tdm.getTree().getChildWithName (ids.ControlRegister)[ids.SCLK_POL]); },
         [] (SavedSessionWithPage& s)
         {
             tdmPage (s).invertSclkToggle.setToggleState (!tdmPage (s).invertSclkToggle.getToggleState(), juce::sendNotificationSync);
             EXPECT_TRUE (s.perform (CommandIds::updateModuleSettings));
         }},
        {"headphone", "headphone", headphoneModuleSlot, [] (SavedSessionWithPage&) {}, // read only when the session is built
         [] (SavedSessionWithPage& s)
         { dynamic_cast<HeadphoneSessionConfiguration&> (*s.configuration).setImpedanceSelect (1); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SavedSessionWithPage s (c.profile, c.slot);

        c.read (s);
        EXPECT_FALSE (s.isChanged()) << "read";

        // The file holds what the unit holds now: a refresh finds nothing new.
        ASSERT_TRUE (s.perform (CommandIds::saveSession));
        s.getController().getSession().actionListenerCallback (Session::controlChangeMessage);
        EXPECT_TRUE (s.waitForTasks());
        EXPECT_FALSE (s.isChanged()) << "refresh";

        s.showPageOf (c.slot);
        EXPECT_FALSE (s.isChanged()) << "page shown";
        c.edit (s);
        ASSERT_TRUE (s.isChanged()) << "edit";
        s.controller.documentActions->answer = Answer::discard;
        s.getController().getCommander().openSessionFile (s.file.getFullPathName());
        EXPECT_TRUE (s.waitForTasks());
        EXPECT_FALSE (s.isChanged()) << "load";
        EXPECT_FALSE (s.exitAsks());
    }
}
