#include "helpers/ControllerTestSupport.h"
#include "helpers/PanelIds.h"

#include <gtest/gtest.h>

using velto::test::pumpUntil;
using velto::test::RecordingTask;
using velto::test::TestController;

namespace
{

void setSetting (Controller& controller, const juce::Identifier& key, const juce::var& value)
{
    controller.getSettingsTree().setProperty (key, value, nullptr);
}

/** A queued box without a window: modal while it runs, its answer recorded once. A
    cancel before or while it runs answers 0, as the queue's boxes do.
*/
class HeadlessBox : public Task
{
public:
    HeadlessBox (juce::String boxName, std::shared_ptr<std::vector<juce::String>> answerLog)
        : name (std::move (boxName)), answers (std::move (answerLog)) {}

    void start() override
    {
        dialog.enterModalState (false, juce::ModalCallbackFunction::create ([ref = Ptr (this)] (int result)
                                                                            { ref->end (result); }));
    }

    void cancel() override
    {
        if (dialog.isCurrentlyModal (false))
            dialog.exitModalState (0);

        end (0);
    }

    juce::Component* getComponent() override { return nullptr; }

private:
    using Ptr = juce::ReferenceCountedObjectPtr<HeadlessBox>;

    void end (int result)
    {
        if (ended)
            return;

        ended = true;
        answers->push_back (name + " " + juce::String (result));
        finished();
    }

    juce::String name;
    std::shared_ptr<std::vector<juce::String>> answers;
    juce::Component dialog;
    bool ended = false;
};
} // namespace

// What a Session change does to the main window, case by case: a unit shows the window
// when the setting asks for it; no unit closes it at once with the tray icon, else
// starts the countdown; a running task (a firmware update waiting for its unit)
// leaves everything alone.
TEST (Controller, SessionChangeRule)
{
    struct Case
    {
        const char* what;
        bool unit, showOnArrival, trayIcon, taskRunning;
        std::vector<std::string> calls;
        bool countdown;
    };

    const Case cases[] = {
        {"unit, show on arrival", true, true, true, false, {"show"}, false},
        {"unit, no show on arrival", true, false, false, false, {}, false},
        {"unit and a task", true, true, false, true, {"show"}, false},
        {"no unit, tray icon", false, true, true, false, {"close"}, false},
        {"no unit, no tray icon", false, true, false, false, {}, true},
        {"no unit, task running", false, true, false, true, {}, false},
        {"no unit, task running, tray icon", false, true, true, true, {}, false},
    };

    for (const auto& c : cases)
    {
        TestController controller (c.unit ? std::vector<std::string>{"default"} : velto::test::noUnits);
        setSetting (*controller, ids.ShowMainWindowOnDeviceArrival, c.showOnArrival);
        setSetting (*controller, ids.ShowTrayIcon, c.trayIcon);

        RecordingTask::Ptr task = new RecordingTask ("firmware", velto::test::makeEventLog());
        if (c.taskRunning)
            controller->getTaskQueue().addTask (task);

        controller->getSession().refresh();

        EXPECT_EQ (controller.shell.calls, c.calls) << c.what;
        EXPECT_EQ (controller->isCountingDown(), c.countdown) << c.what;

        task->finishNow();
    }
}

// The first refresh of the start-up happens before the Controller listens: it shows or
// closes nothing by itself.
TEST (Controller, StartUpRefreshDoesNotReachIt)
{
    TestController withUnit ({"default"});
    TestController withoutUnit (velto::test::noUnits);

    EXPECT_TRUE (withUnit.shell.calls.empty());
    EXPECT_TRUE (withoutUnit.shell.calls.empty());
    EXPECT_FALSE (withoutUnit->isCountingDown());
}

// The countdown closes the main window once the deadline has passed, not a tick
// earlier; a second removal notice restarts it from 10 s.
TEST (Controller, CountdownClosesTheWindowAtItsDeadline)
{
    TestController controller (velto::test::noUnits);
    setSetting (*controller, ids.ShowTrayIcon, false);

    controller->getSession().refresh();
    ASSERT_TRUE (controller->isCountingDown());

    controller.now += 5000;
    controller->getSession().refresh(); // deadline now + 10 s from here
    controller.now += 9999;
    controller->timerCallback();
    EXPECT_TRUE (controller.shell.calls.empty());
    EXPECT_TRUE (controller->isCountingDown());

    controller.now += 1;
    controller->timerCallback();
    EXPECT_EQ (controller.shell.calls, std::vector<std::string> ({"close"}));
    EXPECT_FALSE (controller->isCountingDown());

    controller->timerCallback();
    EXPECT_EQ (controller.shell.count ("close"), 1);
}

// The unit is unplugged with the tray icon off, then plugged in again within the 10 s:
// the countdown stops at its next tick and the window stays.
TEST (Controller, UnitBackInTimeStopsTheCountdown)
{
    // Modules without settings: no background read fails (with a box) as the unit goes.
    TestController controller ({"default:slots=aa"});
    setSetting (*controller, ids.ShowTrayIcon, false);

    controller.emulator().unplug (1);
    ASSERT_TRUE (controller.waitForUnit (false));
    ASSERT_TRUE (pumpUntil ([&]
                            { return controller->isCountingDown(); }));

    controller.now += 9000;
    controller.emulator().replug (1);
    ASSERT_TRUE (controller.waitForUnit (true));
    EXPECT_TRUE (pumpUntil ([&]
                            { return !controller->isCountingDown(); }));

    controller.now += 60000;
    velto::test::pumpPending();
    EXPECT_EQ (controller.shell.count ("close"), 0);
    EXPECT_GE (controller.shell.count ("show"), 1); // the unit arrived (every Session change with a unit shows it)
}

// The orderly quit while a box is shown and two more wait: settings on disk, log file
// closed, the shown box answers 0, the first waiting box starts and is dismissed with 0,
// the last is cancelled with 0, and the quit message is posted.
TEST (Controller, QuitSavesCancelsDismissesAndPostsQuit)
{
    TestController controller ({"default:slots=aa"}); // no module reads busy in the queue
    velto::test::TempFolder logs;
    setSetting (*controller, ids.DiagnosticLoggingDirectory, juce::String (logs.getPath()));
    setSetting (*controller, ids.DiagnosticLoggingEnabled, true);
    setSetting (*controller, ids.LastFolder, "/srv/firmware");
    ASSERT_NE (controller->getDiagnosticLogger().getLogFile(), juce::File());

    auto answers = std::make_shared<std::vector<juce::String>>();
    for (const auto* name : {"shown", "first", "last"})
        controller->getTaskQueue().addTask (new HeadlessBox (name, answers));

    controller->quit();
    EXPECT_EQ (controller.shell.calls, std::vector<std::string> ({"quit"}));
    velto::test::pumpPending();

    EXPECT_EQ (velto::test::readSavedSettings (controller.getSettingsFile())[ids.LastFolder].toString(), "/srv/firmware");
    EXPECT_EQ (controller->getDiagnosticLogger().getLogFile(), juce::File());
    EXPECT_EQ (*answers, std::vector<juce::String> ({"shown 0", "last 0", "first 0"}));
    EXPECT_FALSE (controller->getTaskQueue().hasCurrentTask());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The Controller builds its members in order and takes them down in reverse: its look
// and feel is the default while it lives and no longer afterwards, the task queue's tree
// has one Module child per slot, and the settings reach the disk once more at the end.
TEST (Controller, LifetimeOfItsMembers)
{
    TestController controller ({"default"});
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &controller->getLookAndFeel());
    EXPECT_TRUE (controller->getHeartbeat().isRunning());

    const auto queueTree = controller->getTaskQueue().getStateTree();
    EXPECT_EQ (queueTree.getType(), ids.TaskQueue);
    ASSERT_EQ (queueTree.getNumChildren(), 2);
    EXPECT_EQ (queueTree.getChild (1).getType(), ids.Module);

    setSetting (*controller, ids.LastFolder, "/srv/images");
    const auto* lookAndFeel = &controller->getLookAndFeel();
    controller.shutDown();

    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel);
    EXPECT_EQ (velto::test::readSavedSettings (controller.getSettingsFile())[ids.LastFolder].toString(), "/srv/images");
}
