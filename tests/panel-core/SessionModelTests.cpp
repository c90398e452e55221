// The session model against emulated units: the tree a build makes, what a build
// must not do, and the refreshes from the unit list, broadcasts and notifications.
#include "SessionTestSupport.h"
#include "helpers/ChangeCount.h"
#include "helpers/PanelIds.h"

#include "panel/core/ComboSessionConfiguration.h"

#include <thread>

using namespace velto::test;

namespace
{

/** The types and property names of a tree in order: Type[a,b]{Child Child}. */
juce::String shapeOf (const juce::ValueTree& tree)
{
    // Builds a compact text of a tree's structure without its values: the type, then its property
    // names in the order the tree holds them, then each child's own shape, found by recursion. For
    // example, an Input with ConstantCurrent and MicGain and no children gives
    // "Input[ConstantCurrent,MicGain]".
    auto text = tree.getType().toString();
    juce::StringArray names, children;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    for (const auto& child : tree)
        children.add (shapeOf (child));

    // Empty brackets and braces are left out, so a child with no properties and no children is
    // just its type, like the bare "Input" and "Output" items in the expected shapes.
    if (!names.isEmpty())
        text << "[" << names.joinIntoString (",") << "]";

    if (!children.isEmpty())
        text << "{" << children.joinIntoString (" ") << "}";

    return text;
}

// Joins count copies of item with single spaces, the same separator shapeOf puts between children.
// repeated ("Output", 3) gives "Output Output Output"; a count of zero or less gives an empty
// string.
juce::String repeated (const juce::String& item, int count)
{
    juce::StringArray items;

    for (int i = 0; i < count; ++i)
        items.add (item);

    return items.joinIntoString (" ");
}

using velto::test::ChangeCount;

/** Hears a unit's notifications on its notification thread. */
struct NotificationLatch : QVMXUInterface::Listener
{
    // Both notifications signal the same event, so a wait on heard ends on whichever arrives. The
    // latch does not tell the two apart.
    void sampleRateChanged() override { heard.signal(); }
    void asioBufferSizeChanged() override { heard.signal(); }
    juce::WaitableEvent heard;
};

// The root type with its property names in their expected order; each case appends its children in
// braces to this text.
const juce::String rootDescription = "VeltoQVMSession[QVMModel,SampleRate,ASIOBufferSize,ASIOSafeMode,WASAPIEnabled,ClockSource]";
} // namespace

TEST (SessionBuild, TreeShapesFollowTheUnitsModulesAndChannelKinds)
{
    struct Case
    {
        std::string profile;
        juce::String model, shape;
    };

    // Each expected shape lists the inputs that carry settings before the bare ones, and the
    // module children in slot order, because shapeOf keeps the tree's own order.
    const Case cases[] = {
        {"default:slots=am", "QVM-M1", rootDescription + "{Inputs{" + repeated ("Input[ConstantCurrent,MicGain]", 4) + " " + repeated ("Input", 10) + "} Outputs{" + repeated ("Output", 12) + "} Modules{Module Module}}"},
        {"ztq", "ZTQ", rootDescription + "{VeltoZTQ[DigitalIOMode,WordClockTerminated,ImpedanceMode] Inputs{" + repeated ("Input[ConstantCurrent,MicGain,DCCoupling]", 8) + " " + repeated ("Input", 2) + "} Outputs{" + repeated ("Output[AnalogOutputMode]", 2) + " " + repeated ("Output", 4) + "} Modules{ZTQAnalogModule[AUX_OUTPUT] Module}}"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        EmulatedSession s ({c.profile});
        // The capture starts before the refresh so that the build's read lines are in it.
        LogCapture log;
        s.session->refresh();

        const auto tree = s.session->getTree();
        EXPECT_EQ (tree[ids.QVMModel].toString(), c.model);
        EXPECT_EQ (shapeOf (tree), c.shape);

        // Nothing read goes back to the unit, and the new document has nothing to save.
        EXPECT_EQ (s.requests(), std::vector<std::string>());
        EXPECT_FALSE (s.document().hasChangedSinceSaved());
        EXPECT_EQ (s.document().getFile(), juce::File());
        EXPECT_EQ (s.messageText(), "");
        // Channel 3 is among the inputs with settings in both profiles: the last of the four in
        // the first case, and one of the eight in the ZTQ case.
        EXPECT_TRUE (log.contains ("Get channel 3 constant current: 0"));
        EXPECT_TRUE (log.contains ("Get channel 3 mic gain: 1"));
    }
}

TEST (SessionBuild, ZTQValuesAreReadInTheirOrderAndLogged)
{
    EmulatedSession s ({"ztq"});
    // A value is put on the emulated unit before the build, so the logged 2 and the true
    // ImpedanceMode can only come from a read of the unit.
    s.emulator().setControlValue (1, 176, 148, 0, {2});
    LogCapture log;
    s.session->refresh();

    const auto lines = log.getLines();
    // indexOf gives -1 for a missing line. The checks therefore chain: impedance must be found,
    // digital must come after it, and word clock after digital. This pins the order of the reads,
    // not only their presence.
    const auto impedance = lines.indexOf ("Get impedance mode: 2");
    const auto digital = lines.indexOf ("Get digital I/O mode: 0");
    EXPECT_GE (impedance, 0);
    EXPECT_GT (digital, impedance);
    EXPECT_GT (lines.indexOf ("Get word clock terminated: 0"), digital);
    EXPECT_TRUE (log.contains ("Get channel 0 DC coupling: 0"));
    EXPECT_TRUE (log.contains ("Get channel 0 analog output mode: "));

    const auto ztq = s.session->getTree().getChildWithName (ids.VeltoZTQ);
    // The unit answered 2, yet the tree keeps a bool, which is true.
    EXPECT_TRUE (ztq[ids.ImpedanceMode].isBool());
    EXPECT_TRUE ((bool) ztq[ids.ImpedanceMode]);
}

TEST (SessionBuild, AFailedReadKeepsItsPresetAndOnlyTheLastTextOfABuildRemains)
{
    EmulatedSession s ({"default:slots=al"});
    // The injected fault makes one read of the build fail. The test then expects input 2's MicGain
    // to keep its preset of 1 and the error to appear in the log.
    s.emulator().injectFault ({0, 161, 130, 2, 1, 1});
    LogCapture log;
    s.session->refresh();

    const auto input = s.session->getInputTree (s.session->findInputChannel (2));
    EXPECT_EQ ((int) input[ids.MicGain], 1);
    EXPECT_TRUE (log.contains ("Get channel 2 mic gain error: Error getting MIC gain 2: "));
    EXPECT_EQ (s.messageText(), ""); // later reads succeeded
}

TEST (SessionBuild, AFailureFollowedByASuccessShowsNoMessage)
{
    EmulatedSession s ({"default:slots=al"});
    juce::StringArray seen;

    // Records every text the message Value reports, so an error text shown during the build would
    // be caught even if it is cleared later. pumpPending before the listener is removed lets
    // queued valueChanged calls arrive.
    struct Watcher : juce::Value::Listener
    {
        explicit Watcher (juce::StringArray& texts) : seen (texts) {}
        void valueChanged (juce::Value& value) override { seen.add (value.toString()); }
        juce::StringArray& seen;
    } watcher (seen);

    s.session->getMessage().addListener (&watcher);
    s.emulator().injectFault ({0, 161, 131, 0, 1, 1});
    s.session->refresh();
    pumpPending();
    s.session->getMessage().removeListener (&watcher);

    for (const auto& text : seen)
        EXPECT_EQ (text, "");
}

TEST (SessionBuild, ASIOValuesFallBackWhenTheDriverGivesNone)
{
    {
        EmulatedSession s ({"default:slots=al"});
        s.emulator().setAsioSettings ({1, 16, true, {16, 32, 512}});
        s.session->refresh();
        EXPECT_EQ ((int) s.session->getTree()[ids.ASIOBufferSize], 512);
        EXPECT_TRUE ((bool) s.session->getTree()[ids.ASIOSafeMode]);
    }

    // A driver without the ASIO entry points: the fallbacks, no list, and no write.
    EmulatedSession s ({"default:slots=al"}, "TUSBAUDIO_GetASIOInstanceInfo");
    // The second argument picks a driver without the named entry point. The assertion stops the
    // test if that variant is missing, so the fallback checks never run against a full driver.
    ASSERT_TRUE (s.units.getThesycon()->isLoaded()) << "the driver variant is not built";
    s.emulator().setAsioSettings ({1, 256, true, {128, 256}});
    s.session->refresh();

    // The emulator holds 256 and safe mode on, yet the tree gets the fallbacks 512 and false, and
    // no buffer size list.
    EXPECT_EQ ((int) s.session->getTree()[ids.ASIOBufferSize], 512);
    EXPECT_FALSE ((bool) s.session->getTree()[ids.ASIOSafeMode]);
    EXPECT_TRUE (s.session->getASIOBufferSizes().isEmpty());

    // With no driver support the write changes nothing: the tree stays at 512 and the emulator's
    // preferred size stays at 256.
    s.session->writeASIOBufferSize (128, false);
    EXPECT_EQ ((int) s.session->getTree()[ids.ASIOBufferSize], 512);
    EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 256u);
}

TEST (SessionBuild, UnpluggingTheOnlyUnitKeepsTheTreeAndStillNotifies)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto shape = shapeOf (s.session->getTree());
    auto* document = s.session->getDocument();
    ChangeCount changes (s.session->getChangeBroadcaster());

    // Unplugging is reported through a change broadcast on the message loop, and pumpUntil waits
    // for it. Afterwards the tree keeps its shape and the same document object stays in place.
    s.emulator().unplug (1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return changes.count > 0; }));

    EXPECT_EQ (s.session->isUnitConnected(), false);
    EXPECT_EQ (shapeOf (s.session->getTree()), shape);
    EXPECT_EQ (s.session->getDocument(), document);

    // Back again: the same unit, built again into the same document.
    const auto refreshes = changes.count;
    // The count is kept so that the wait needs a broadcast from the replug, not the one from the
    // unplug.
    s.emulator().replug (1);
    ASSERT_TRUE (pumpUntil ([&]
                            { return s.session->isUnitConnected() && changes.count > refreshes; }));
    EXPECT_EQ (s.session->getDocument(), document);
}

// A refresh of the unit the document was made for keeps the document, its file and its
// unsaved changes; it marks the document changed only when the unit now holds other
// settings, compared as the unit holds them, also those a module's read brings later.
TEST (SessionBuild, ARefreshOfTheSameUnitKeepsTheDocument)
{
    using Step = std::function<void (EmulatedSession&)>;

    // Uses exactly the text that OnlyTheExactBroadcastTextRefreshes shows to be the only one that
    // refreshes.
    const Step broadcast = [] (EmulatedSession& s)
    { s.session->actionListenerCallback ("Velto QVM control change"); };

    // Waits for exactly one change after the unplug and two after the replug, so the unplug's
    // handling has finished before the unit returns.
    const Step replug = [] (EmulatedSession& s)
    {
        ChangeCount changes (s.session->getChangeBroadcaster());
        s.emulator().unplug (1);
        ASSERT_TRUE (pumpUntil ([&]
                                { return changes.count == 1; }));
        s.emulator().replug (1);
        ASSERT_TRUE (pumpUntil ([&]
                                { return changes.count == 2 && s.session->isUnitConnected(); }));
    };

    // setGain edits through the session, as the panel would. unitGain writes a code straight into
    // the emulated unit, as another program would.
    const auto setGain = [] (int channel, float gain)
    { return [=] (EmulatedSession& s)
      { s.session->setMicGain (s.session->findInputChannel (channel), gain); }; };
    const auto unitGain = [] (int channel, uint8_t code)
    { return [=] (EmulatedSession& s)
      { s.emulator().setControlValue (1, 161, 130, (uint8_t) channel, {code}); }; };

    struct Case
    {
        const char* name;
        std::string profile;
        Step edit;       // what the session does before saving
        Step changeUnit; // what another program does; none: nothing
        Step refresh;
        bool changed;
    };

    const Case cases[] = {
        {"nothing changed, broadcast", "default:slots=al", {}, {}, broadcast, false},
        {"nothing changed, plugged in again", "default:slots=al", {}, {}, replug, false},
        {"a gain changed by another program", "default:slots=al", {}, unitGain (1, 100), broadcast, true},
        {"a gain changed while unplugged", "default:slots=al", {}, unitGain (1, 100), replug, true},
        {"a ZTQ gain kept as a decimal equals its code", "ztq", setGain (1, 31.623f), {}, broadcast, false},
        {"a ZTQ gain kept as a decimal, changed on the unit", "ztq", setGain (1, 31.623f), unitGain (1, 3), broadcast, true},
        {"the combination module as it was", "default", {}, {}, replug, false},
        {"the combination module's outputs changed", "default", {}, [] (EmulatedSession& s)
         { s.emulator().setModuleRegister (1, 1, 3, 0x0F00); },
         broadcast,
         true},
        {"a ZTQ unit's outputs changed", "ztq", {}, [] (EmulatedSession& s)
         { s.emulator().setControlValue (1, 176, 112, 0, {0x05}); },
         replug,
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EmulatedSession s ({c.profile});
        // Gives every combination module configuration the session makes zero read pauses. The
        // other module configurations are left as they are.
        s.session->onModuleConfigurationCreated = [] (ModuleSessionConfiguration& configuration)
        {
            if (auto* combo = dynamic_cast<ComboSessionConfiguration*> (&configuration))
                combo->setReadPauses ({0, 0});
        };
        s.session->refresh();
        // Waiting for an idle task queue lets a module's later read finish before the save, so the
        // saved state includes it. The same wait after the refresh puts those later reads into the
        // comparison.
        ASSERT_TRUE (pumpUntil ([&]
                                { return !s.taskQueue.hasCurrentTask(); }));

        if (c.edit)
            c.edit (s);

        const auto file = juce::File (juce::String (s.folder / "kept.session"));
        // Saving clears the changed flag, so hasChangedSinceSaved afterwards shows only what the
        // refresh found.
        ASSERT_EQ (s.document().saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
        auto* document = s.session->getDocument();

        if (c.changeUnit)
            c.changeUnit (s);

        c.refresh (s);
        ASSERT_TRUE (pumpUntil ([&]
                                { return !s.taskQueue.hasCurrentTask(); }));

        EXPECT_EQ (s.session->getDocument(), document);
        EXPECT_EQ (s.document().getFile(), file);
        EXPECT_EQ (s.document().hasChangedSinceSaved(), c.changed);
    }

    // Unsaved changes stay unsaved through a refresh that brings nothing new.
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    // The edit marks the document changed; a broadcast that finds the same unit settings must not
    // clear that mark.
    s.session->setMicGain (s.session->findInputChannel (0), 10.0f);
    ASSERT_TRUE (s.document().hasChangedSinceSaved());
    s.session->actionListenerCallback ("Velto QVM control change");
    EXPECT_TRUE (s.document().hasChangedSinceSaved());
}

// Another unit gets a new document, without a file.
TEST (SessionBuild, AnotherUnitGetsANewDocument)
{
    // Two units of the same profile, so the new document comes from picking another unit, not from
    // different settings.
    EmulatedSession s ({"default:slots=al", "default:slots=al"});
    s.session->refresh();
    auto* first = s.session->getDocument();
    ASSERT_EQ (first->saveAs (juce::File (juce::String (s.folder / "first.qvmsession")), false, false, false), juce::FileBasedDocument::savedOk);

    s.units.selectUnit (1);
    // The switch takes effect through the message loop, so the test waits until the document
    // object differs.
    ASSERT_TRUE (pumpUntil ([&]
                            { return s.session->getDocument() != first; }));
    EXPECT_EQ (s.document().getFile(), juce::File());
    EXPECT_FALSE (s.document().hasChangedSinceSaved());
}

TEST (SessionBuild, OnlyTheExactBroadcastTextRefreshes)
{
    EmulatedSession s ({"default:slots=al"});
    ChangeCount changes (s.session->getChangeBroadcaster());

    // Each near miss must be ignored: a trailing space, lower case, a newline, a leading space,
    // and the empty text. None of them refreshes or makes a document.
    for (auto text : {"Velto QVM control change ", "velto qvm control change", "Velto QVM control change\n", " Velto QVM control change", ""})
        s.session->actionListenerCallback (text);

    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (s.session->getDocument(), nullptr);

    // No refresh ran before this call, so a document exists only because the exact text triggered
    // a build.
    s.session->actionListenerCallback ("Velto QVM control change");
    EXPECT_EQ (changes.count, 1);
    EXPECT_NE (s.session->getDocument(), nullptr);
}

TEST (SessionBuild, NotificationsUpdateTheTreeWithoutWritingBack)
{
    EmulatedSession s ({"default:slots=al"});
    // Clearing the log after the refresh means requests() lists only what the notifications cause.
    // An empty list then shows that the updates only read.
    s.refreshAndClearLog();

    s.emulator().setSampleRate (1, 96000);
    ASSERT_TRUE (pumpUntil ([&]
                            { return (int) s.session->getTree()[ids.SampleRate] == 96000; }));

    auto asio = s.emulator().getAsioSettings();
    asio.preferredBufferSize = 1024;
    s.emulator().setAsioSettings (asio);
    ASSERT_TRUE (pumpUntil ([&]
                            { return (int) s.session->getTree()[ids.ASIOBufferSize] == 1024; }));

    EXPECT_EQ (s.requests(), std::vector<std::string>());
    EXPECT_FALSE (s.document().hasChangedSinceSaved());

    // Without a unit the posted update leaves the rate alone.
    s.dropUnits();
    // With no unit the read gives 0. updateSampleRate keeps the last rate, 96000, instead of
    // storing that 0.
    EXPECT_EQ (s.session->readSampleRate(), 0);
    s.session->updateSampleRate();
    EXPECT_EQ ((int) s.session->getTree()[ids.SampleRate], 96000);
}

TEST (SessionBuild, NothingReachesADestroyedSession)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto unit = s.units.getSelectedUnit();

    // Work already posted from the notification thread finds the session gone.
    std::thread ([&]
                 {
                     // Calls the handlers from another thread while holding the units lock, as
                     // notification work would arrive. The session is reset before pumpPending, so
                     // any work they posted runs only after the session is gone.
                     const juce::ScopedLock hold (s.units.getLock());
                     s.session->sampleRateChanged();
                     s.session->asioBufferSizeChanged(); })
        .join();
    s.session.reset();
    pumpPending();

    // And the unit no longer calls it: the notification reaches only the latch.
    NotificationLatch latch;
    unit->addListener (&latch);
    s.emulator().setSampleRate (1, 44100);
    // Waits up to 20000 ms. A true result shows that the notification was delivered while the
    // destroyed session was no longer a listener.
    EXPECT_TRUE (latch.heard.wait (20000));
    pumpPending();
    unit->removeListener (&latch);
}

TEST (SessionBuild, QueriesFollowTheSelectedUnit)
{
    EmulatedSession s ({"ztq", "bluetooth", "default"});
    s.session->refresh();

    EXPECT_TRUE (s.session->isZTQUnit());
    EXPECT_TRUE (s.session->isUnitConnected (Session::ztqUnit));
    EXPECT_FALSE (s.session->isUnitConnected (Session::qvmUnit));
    EXPECT_FALSE (s.session->hasBluetoothModule());
    // On the ZTQ unit, inputs 10 and -1 give the default ChannelAddress, and so does output 0 once
    // the units are dropped.
    EXPECT_EQ (s.session->findInputChannel (9), (ChannelAddress{1, 1, 9}));
    EXPECT_EQ (s.session->findOutputChannel (3), (ChannelAddress{0, 3, 3}));
    EXPECT_EQ (s.session->findInputChannel (10), ChannelAddress{});
    EXPECT_EQ (s.session->findInputChannel (-1), ChannelAddress{});
    EXPECT_FALSE (s.session->getInputTree ({0, 0, 10}).isValid());
    EXPECT_TRUE (s.session->getModuleTree (1).hasType (ids.Module));
    // Slot 2 gives an invalid tree: this unit's tree has modules only at 0 and 1.
    EXPECT_FALSE (s.session->getModuleTree (2).isValid());

    s.units.selectUnit (1);
    // The rebuild for the second unit arrives through the message loop, so the test waits until
    // the bluetooth module is seen.
    ASSERT_TRUE (pumpUntil ([&]
                            { return s.session->hasBluetoothModule(); }));
    EXPECT_TRUE (s.session->isUnitConnected (Session::qvmUnit));
    EXPECT_TRUE (s.session->hasNonComboModule());

    s.dropUnits();
    EXPECT_FALSE (s.session->isUnitConnected());
    EXPECT_EQ (s.session->findOutputChannel (0), ChannelAddress{});
}
