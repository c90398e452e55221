/*
 * Tests TDMSessionConfiguration against an emulated unit with the "tdm" profile: how control and
 * FSYNC words decode into the tree and encode back, how the tree listener keeps values possible,
 * and how reads and writes run as tasks on the unit's queue. The fixture builds a configuration
 * for slot 0 with zero pauses, counts listener calls and seeds the message with "untouched", so a
 * test can tell whether a task cleared it or wrote an error into it. Any test that starts a task
 * must wait for the queue to go idle before it checks results.
 */
#include "EmulatedUnitContext.h"

#include "helpers/LogCapture.h"
#include "helpers/PanelIds.h"
#include "helpers/TaskTestSupport.h"

#include "panel/core/IdentifierTable.h"
#include "panel/core/TDMSessionConfiguration.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace velto::test;

namespace
{
constexpr int tdmSlot = 0; // the tdm profile: TDM module (type 6), analog module

// Counts change callbacks; the tests expect one per read or apply, even a failed one.
struct ListenerCount : ModuleSessionConfiguration::Listener
{
    void moduleRegistersChanged (ModuleSessionConfiguration&) override { ++calls; }
    int calls = 0;
};

/** Remembers when each log line arrived. */
struct TimedLines : ForwardingLogger::Listener
{
    // Joins the forwarding logger for its own lifetime only, so no line reaches an object that is
    // gone.
    TimedLines() { ForwardingLogger::install().addListener (this); }
    ~TimedLines() override { ForwardingLogger::install().removeListener (this); }

    // Lines may arrive from a task's thread while the test reads times, so both sides take the
    // lock. A line logged twice keeps only its latest time.
    void lineLogged (const juce::String& line) override
    {
        const juce::ScopedLock hold (lock);
        times.set (line, juce::Time::getMillisecondCounterHiRes());
    }

    // A line never logged gives the map's default value, 0.
    double timeOf (const juce::String& line)
    {
        const juce::ScopedLock hold (lock);
        return times[line];
    }

    juce::CriticalSection lock;
    juce::HashMap<juce::String, double> times;
};

class TDMConfiguration : public ::testing::Test
{
protected:
    // Zero pauses let tasks run without their real delays. The message starts as "untouched" so
    // that an emptied or rewritten message shows a task reached it.
    TDMConfiguration()
    {
        tdm->setPauses ({0, 0});
        tdm->addListener (&listener);
        unit.message = "untouched";
    }

    ~TDMConfiguration() override { tdm->removeListener (&listener); }

    // Pumps until the queue has no current task, so completions handed back have run. It fails the
    // test if that never happens.
    void waitForTasks()
    {
        ASSERT_TRUE (pumpUntil ([this]
                                { return !unit.taskQueue.hasCurrentTask(); }));
    }

    juce::ValueTree control() const { return tdm->getTree().getChildWithName (getIdentifierTable().ControlRegister); }
    juce::ValueTree fsync() const { return tdm->getTree().getChildWithName (getIdentifierTable().FsyncFormatRegister); }

    // Fills emulator registers 0, 1 and 2 of the slot, then clears the request log. Later request
    // checks then see only the configuration's own GETs and SETs.
    void setEmulatedWords (uint16_t version, uint16_t controlWord, uint16_t fsyncWord)
    {
        unit.emulator().setModuleRegister (1, tdmSlot, 0, version);
        unit.emulator().setModuleRegister (1, tdmSlot, 1, controlWord);
        unit.emulator().setModuleRegister (1, tdmSlot, 2, fsyncWord);
        unit.emulator().clearRequestLog();
    }

    // Declared before the configuration, so unit.context and unit.message exist when it is built.
    // The message string is where the configuration reports errors.
    EmulatedUnitContext unit{"tdm"};
    // The parent tree that a build adds the configuration's tree into.
    juce::ValueTree modules{getIdentifierTable().Modules};
    TDMSessionConfiguration::Ptr tdm = new TDMSessionConfiguration (unit.context, tdmSlot, &unit.message);
    ListenerCount listener;
    LogCapture log;
};
} // namespace

//==============================================================================
TEST_F (TDMConfiguration, WordsDecodeIntoTheTreeAndEncodeBack)
{
    // These are the words a fresh configuration encodes before any read.
    EXPECT_EQ (tdm->getControlRegisterValue(), 0x020F);
    EXPECT_EQ (tdm->getFsyncRegisterValue(), 0x2000);

    struct Case
    {
        juce::uint16 word;
        int bitsPerWord, bitsPerFrame;
        bool clockSink, shiftEnabled;
        int shiftBits;
        bool phaseDelay, sclkInverted, debugOutput, logicHigh;
        juce::uint16 encoded;
    };

    // Each case gives a word to apply, the fields it should decode to, and the word those fields
    // encode back to. For example, 0x0002 and 0x000E both decode to 24-bit words in 256-bit
    // frames, and both encode as 0x000E.
    const Case cases[] = {
        {0x020F, 32, 256, true, false, 1, false, false, false, false, 0x020F},
        {0x000E, 24, 256, false, false, 1, false, false, false, false, 0x000E},
        {0x0006, 32, 64, false, false, 1, false, false, false, false, 0x0007}, // 24-bit words need 256-bit frames
        {0x000A, 32, 128, false, false, 1, false, false, false, false, 0x000B},
        {0x0002, 24, 256, false, false, 1, false, false, false, false, 0x000E}, // frame code 0 counts as 256
        {0xB2FF, 32, 256, true, true, 3, true, true, false, true, 0xB2BF},      // bit 6 has no meaning
        {0x0090, 32, 256, false, true, 1, true, false, false, false, 0x109F},   // shift amount 0 counts as 1
        {0x060F, 32, 256, true, false, 1, false, false, true, false, 0x060F},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.word).toStdString());
        tdm->applyControlRegister (c.word);
        // In clock-sink mode the shift fields are the output ones and the phase delay is the input
        // one; in source mode it is the reverse. So each case checks only its own mode's fields.
        const auto& shiftEnabled = c.clockSink ? ids.OutputShiftEnabled : ids.InputShiftEnabled;
        const auto& shiftBits = c.clockSink ? ids.OutputShiftBits : ids.InputShiftBits;
        const auto& phaseDelay = c.clockSink ? ids.InputPhaseDelay : ids.OutputPhaseDelay;

        EXPECT_EQ ((int) control()[ids.BitsPerWord], c.bitsPerWord);
        EXPECT_EQ ((int) control()[ids.BitsPerFrame], c.bitsPerFrame);
        EXPECT_EQ ((bool) control()[ids.CLOCK_SINK], c.clockSink);
        EXPECT_EQ ((bool) control()[shiftEnabled], c.shiftEnabled);
        EXPECT_EQ ((int) control()[shiftBits], c.shiftBits);
        EXPECT_EQ ((bool) control()[phaseDelay], c.phaseDelay);
        EXPECT_EQ ((bool) control()[ids.SCLK_POL], c.sclkInverted);
        EXPECT_EQ ((bool) control()[ids.DebugOutput], c.debugOutput);
        EXPECT_EQ ((bool) control()[ids.LogicLevelToggle], c.logicHigh);
        EXPECT_EQ (tdm->getControlRegisterValue(), c.encoded);
    }

    // The other mode's shift and delay keep their values.
    tdm->applyControlRegister (0x1290);
    // 0x1290 set the sink-mode output shift and input delay. The all-zero source-mode word must
    // not clear them.
    tdm->applyControlRegister (0x0000);
    EXPECT_TRUE ((bool) control()[ids.OutputShiftEnabled]);
    EXPECT_TRUE ((bool) control()[ids.InputPhaseDelay]);
    EXPECT_FALSE ((bool) control()[ids.InputShiftEnabled]);

    // The shift of clock-source mode is limited to 7 and sent only while on.
    tdm->applyControlRegister (0x000F);
    // The 9 is sent as 7: 0x708F is 0x000F plus the enable bit 0x0080 plus 7 in the top four bits.
    control().setProperty (ids.InputShiftBits, 9, nullptr).setProperty (ids.InputShiftEnabled, true, nullptr);
    EXPECT_EQ (tdm->getControlRegisterValue(), 0x708F);
    control().setProperty (ids.InputShiftEnabled, false, nullptr);
    // With the enable off, neither the enable bit nor the amount is sent, though the tree still
    // holds 9.
    EXPECT_EQ (tdm->getControlRegisterValue(), 0x000F);

    // FSYNC: a width of 0 reads as 1; position and width are limited by the frame.
    tdm->applyFsyncRegister (0x0000);
    EXPECT_EQ ((int) fsync()[ids.POSITION], 0);
    EXPECT_EQ ((int) fsync()[ids.WIDTH], 1);

    control().setProperty (ids.BitsPerFrame, 64, nullptr);
    // In a 64-bit frame, 0x50 (80) as a position becomes 63 and as a width becomes 32. They encode
    // as 0x203F: width in the high byte, position in the low byte.
    tdm->applyFsyncRegister (0x5050);
    EXPECT_EQ ((int) fsync()[ids.POSITION], 63);
    EXPECT_EQ ((int) fsync()[ids.WIDTH], 32);
    EXPECT_EQ (tdm->getFsyncRegisterValue(), 0x203F);

    fsync().setProperty (ids.POSITION, -4, nullptr).setProperty (ids.WIDTH, 500, nullptr);
    // The frame is still 64, so -4 encodes as position 0 and 500 as width 32, giving 0x2000.
    EXPECT_EQ (tdm->getFsyncRegisterValue(), 0x2000);
}

TEST_F (TDMConfiguration, TheTreeListenerKeepsWidthAndWordLengthPossible)
{
    control().setProperty (ids.BitsPerWord, 24, nullptr);
    control().setProperty (ids.InputShiftEnabled, true, nullptr);
    fsync().setProperty (ids.WIDTH, 40, nullptr).setProperty (ids.POSITION, 200, nullptr);

    // Dropping to 64-bit frames cuts the width from 40 to 32 and raises the 24-bit words to 32 at
    // once. The shift enable stays as it was.
    control().setProperty (ids.BitsPerFrame, 64, nullptr);
    EXPECT_EQ ((int) fsync()[ids.WIDTH], 32);
    EXPECT_EQ ((int) fsync()[ids.POSITION], 200); // left to the encoder
    EXPECT_EQ ((int) control()[ids.BitsPerWord], 32);
    EXPECT_TRUE ((bool) control()[ids.InputShiftEnabled]);

    // A width of 0 becomes 1 the next time the frame changes.
    fsync().setProperty (ids.WIDTH, 0, nullptr);
    control().setProperty (ids.BitsPerFrame, 128, nullptr);
    EXPECT_EQ ((int) fsync()[ids.WIDTH], 1);

    control().setProperty (ids.BitsPerFrame, 256, nullptr);
    // Back in 256-bit frames, 24-bit words stay, and setting them clears the input shift enable.
    control().setProperty (ids.BitsPerWord, 24, nullptr);
    EXPECT_EQ ((int) control()[ids.BitsPerWord], 24);
    EXPECT_FALSE ((bool) control()[ids.InputShiftEnabled]);
}

//==============================================================================
TEST_F (TDMConfiguration, AFullReadFillsWordsAndTreeAndCallsTheListeners)
{
    tdm->setPauses ({}); // the real pauses, once
    setEmulatedWords (0x0228, 0x000E, 0x1005);

    // The last argument is the AutoFirmwareUpdate flag. The tree joins modules at once, before the
    // read task has run.
    tdm->buildTreeFromHardware (unit.getUnit(), modules, false);
    EXPECT_EQ (modules.getChild (0), tdm->getTree());
    waitForTasks();

    EXPECT_EQ (tdm->getFirmwareVersion(), 0x0228);
    // The firmware text is the version in hex without a prefix: 0x0228 gives "228".
    EXPECT_EQ (tdm->getFirmwareText(), "228");
    EXPECT_EQ (tdm->getControlRegister(), 0x000E);
    EXPECT_EQ (tdm->getFsyncRegister(), 0x1005);
    EXPECT_EQ ((int) control()[ids.BitsPerWord], 24);
    EXPECT_FALSE ((bool) control()[ids.CLOCK_SINK]);
    EXPECT_EQ ((int) fsync()[ids.POSITION], 5);
    EXPECT_EQ ((int) fsync()[ids.WIDTH], 16);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (unit.getMessage(), "");
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), (std::vector<std::string>{"GET 0", "GET 1", "GET 2"}));

    // Only the lines in this list are kept, so other lines between them may come and go, but their
    // order must match.
    const juce::StringArray expectedLines{"TDMConfiguration::buildTreeFromHardware 0", "TDMConfiguration::readRegisters", "ReadControlFsyncTask::runThreadedTask", "   TDM version register 228", "   Read TDM control register e", "      Read TDM FSYNC register 1005"};
    juce::StringArray lines;

    for (const auto& line : log.getLines())
        if (expectedLines.contains (line))
            lines.add (line);

    EXPECT_EQ (lines, expectedLines);
}

TEST_F (TDMConfiguration, VersionOnlyAndModulesWithoutFirmwareReadJustTheVersion)
{
    setEmulatedWords (0x0230, 0x000E, 0x1005);
    std::optional<juce::String> completed;

    // A version-only read asks for register 0 alone. The control word stays 0xFFFF, the tree stays
    // at its defaults, and the completion gets an empty string.
    tdm->readRegisters (true, [&] (const juce::String& result)
                        { completed = result; });
    waitForTasks();

    EXPECT_EQ (completed, juce::String());
    EXPECT_EQ (tdm->getFirmwareVersion(), 0x0230);
    EXPECT_EQ (tdm->getControlRegister(), 0xFFFF);
    EXPECT_EQ ((int) control()[ids.BitsPerWord], 32);
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), std::vector<std::string>{"GET 0"});
    EXPECT_EQ (listener.calls, 1);

    // A version of 0xFFFF counts as unknown, so the build reads nothing after it and the firmware
    // text is empty.
    setEmulatedWords (0xFFFF, 0x000E, 0x1005);
    tdm->buildTreeFromHardware (unit.getUnit(), modules, false);
    waitForTasks();

    EXPECT_FALSE (tdm->isVersionKnown());
    EXPECT_EQ (tdm->getFirmwareText(), "");
    EXPECT_EQ ((int) control()[ids.BitsPerWord], 32);
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), std::vector<std::string>{"GET 0"});
}

TEST_F (TDMConfiguration, AFailedReadChangesNothingButStillCallsTheListeners)
{
    tdm->buildTreeFromHardware (unit.getUnit(), modules, false);
    waitForTasks();
    const auto before = tdm->getTree().createCopy();
    setEmulatedWords (0x0300, 0x000E, 0x1005);

    // Register 2 is the FSYNC word. Its failure leaves the tree as it was and keeps the earlier
    // version, but the build has already reset the control word to 0xFFFF, and the log shows ffff
    // for FSYNC.
    unit.failModuleRegister (tdmSlot, 2, 1);
    tdm->buildTreeFromHardware (unit.getUnit(), modules, false);
    waitForTasks();

    EXPECT_EQ (unit.getMessage(), "Error getting module register: " + EmulatedUnitContext::injectedFailureText());
    EXPECT_EQ (tdm->getFirmwareVersion(), 0x0228); // from the first read
    EXPECT_EQ (tdm->getControlRegister(), 0xFFFF); // forgotten by the build
    EXPECT_TRUE (tdm->getTree().isEquivalentTo (before));
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (log.contains ("      Read TDM FSYNC register ffff"));

    // With AutoFirmwareUpdate on, the build reports nothing.
    unit.message = "untouched";
    // A failing version read with the flag on leaves the message alone but still calls the
    // listeners.
    unit.failModuleRegister (tdmSlot, 0, 1);
    tdm->buildTreeFromHardware (unit.getUnit(), modules, true);
    waitForTasks();
    EXPECT_EQ (unit.getMessage(), "untouched");
    EXPECT_EQ (listener.calls, 3);
}

//==============================================================================
TEST_F (TDMConfiguration, ALoadedTreeIsWrittenAfterTheVersionReadWithControlFirst)
{
    tdm->setPauses ({}); // the real pauses, once
    TimedLines timed;
    auto loaded = tdm->getDefaultTree();
    // 128-bit frames turn the default 0x020F into 0x020B, as in the 0x000A case above. The removed
    // DebugOutput encodes as off.
    loaded.getChildWithName (ids.ControlRegister).setProperty (ids.BitsPerFrame, 128, nullptr).removeProperty (ids.DebugOutput, nullptr);
    loaded.getChildWithName (ids.FsyncFormatRegister).setProperty (ids.POSITION, 7, nullptr);

    // The tree is taken and the listeners called at once. A task then reads the version, writes
    // control, pauses, and writes FSYNC.
    tdm->applyTree (loaded);

    EXPECT_TRUE (tdm->getTree().isEquivalentTo (loaded));
    EXPECT_EQ (listener.calls, 1); // at once, before the read
    waitForTasks();

    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), (std::vector<std::string>{"GET 0", "SET 1=0x020b", "SET 2=0x2007"}));
    // With the real pauses, the FSYNC write comes at least about a second after the control write.
    EXPECT_GE (timed.timeOf ("   Write FSYNC register 2007") - timed.timeOf ("Write control register 20b"), 990.0);
    EXPECT_EQ (tdm->getControlRegister(), 0xFFFF); // a write never changes the words read
    EXPECT_EQ (tdm->getFsyncRegister(), 0xFFFF);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (unit.getMessage(), "");
}

TEST_F (TDMConfiguration, FailuresAfterLoadingReachTheMessageValue)
{
    const auto failure = EmulatedUnitContext::injectedFailureText();

    // A failed control write stops the task before the FSYNC write and reports through the
    // message.
    unit.failModuleRegister (tdmSlot, 1, 2);
    tdm->applyTree (tdm->getDefaultTree());
    waitForTasks();
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), (std::vector<std::string>{"GET 0", "SET 1=0x020f"}));
    EXPECT_EQ (unit.getMessage(), "Error setting module register: " + failure);

    unit.emulator().clearRequestLog();
    // A failed version read queues no write at all.
    unit.failModuleRegister (tdmSlot, 0, 1);
    tdm->applyTree (tdm->getDefaultTree());
    waitForTasks();
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), std::vector<std::string>{"GET 0"});
    EXPECT_EQ (unit.getMessage(), "Error getting module register: " + failure);
}

TEST_F (TDMConfiguration, WithoutAUnitBothCompletionsRunAtOnce)
{
    // With no unit, read and write call their completions at once, in call order and with empty
    // results. applyTree queues nothing.
    unit.deselectUnit();
    juce::StringArray completed;

    tdm->readRegisters (false, [&] (const juce::String& result)
                        { completed.add ("read '" + result + "'"); });
    tdm->writeRegisters ([&] (const juce::String& result)
                         { completed.add ("write '" + result + "'"); });
    tdm->applyTree (tdm->getDefaultTree());

    EXPECT_EQ (completed, juce::StringArray ({"read ''", "write ''"}));
    EXPECT_FALSE (unit.taskQueue.hasCurrentTask());
    EXPECT_EQ (unit.getMessage(), "");
}

TEST_F (TDMConfiguration, WriteCancelledInItsPauseSkipsTheFsyncWrite)
{
    // The second pause is ten minutes between the two writes, so the test can cancel inside it.
    tdm->setPauses ({0, 600000});
    std::optional<juce::String> completed;
    tdm->writeRegisters ([&] (const juce::String& result)
                         { completed = result; });
    ASSERT_TRUE (pumpUntil ([this]
                            { return unit.moduleRegisterRequests (tdmSlot).size() == 1; }));

    // After the cancel, the completion still gets an empty result, and FSYNC is never written.
    unit.taskQueue.cancelAll();
    waitForTasks(); // a pause that ignored the cancel would last ten minutes

    EXPECT_EQ (completed, juce::String());
    EXPECT_EQ (unit.moduleRegisterRequests (tdmSlot), std::vector<std::string>{"SET 1=0x020f"});
}

TEST_F (TDMConfiguration, AConfigurationDroppedWhileItsReadRunsIsLeftAlone)
{
    // The 50 ms pause keeps the read running while the configuration is released. The failure
    // would set the message if the task still reached it.
    tdm->setPauses ({50, 0});
    unit.failModuleRegister (tdmSlot, 1, 1); // a live configuration would report this
    tdm->buildTreeFromHardware (unit.getUnit(), modules, false);
    tdm->removeListener (&listener);
    tdm = nullptr;
    ASSERT_TRUE (pumpUntil ([this]
                            { return !unit.taskQueue.hasCurrentTask(); }));

    EXPECT_EQ (unit.getMessage(), "untouched");
    EXPECT_EQ (listener.calls, 0);
    // Gives the fixture's destructor an object to call removeListener on.
    tdm = new TDMSessionConfiguration (unit.context, tdmSlot, &unit.message);
}
