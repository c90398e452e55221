#include "helpers/GuiTestSupport.h"
#include "helpers/TaskTestSupport.h"
#include "panel/core/TaskQueue.h"
#include "panel/core/ThreadedModalDialogTask.h"

#include <gtest/gtest.h>

#include <thread>

using velto::test::boxSays;
using velto::test::currentBox;
using velto::test::findButton;
using velto::test::pumpPending;
using velto::test::pumpUntil;

namespace
{
using DialogTask = velto::test::GatedTask<ThreadedModalDialogTask>;

// Stands in for the main window's content: something to put dialogs over.
class FakeContent : public juce::Component
{
public:
    // The content sets its own size, and the window that owns it takes that size, so every window
    // here is 720 by 460 plus its frame.
    FakeContent()
    {
        label.setText ("Unit panel", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (28.0f));
        addAndMakeVisible (label);
        setSize (720, 460);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b3440)); }
    // The label fills only the top 80 pixels, which leaves the rest of the content free for the
    // dialogs and boxes placed over it.
    void resized() override { label.setBounds (getLocalBounds().removeFromTop (80)); }

private:
    juce::Label label;
};

struct StandInMainWindow : juce::DocumentWindow
{
    // The title is the same text that BoxesAnswerByButtonAndKey expects each box to carry as its
    // name.
    StandInMainWindow() : juce::DocumentWindow ("Velto Control Panel", juce::Colours::darkgrey, 0)
    {
        setContentOwned (new FakeContent(), true);
        // Centres the window at the size its content has just given it.
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }
};

// The window and its queue, as the application sets them up.
struct QueueOverWindow : ::testing::Test
{
    // Order matters: the window must exist before its content can become the alert parent, and
    // pumping afterwards puts the window on screen before a test queues anything.
    QueueOverWindow()
    {
        window = std::make_unique<StandInMainWindow>();
        queue.setAlertParent (window->getContentComponent());
        velto::test::pumpMessages (100);
    }

    ~QueueOverWindow() override
    {
        // Cancelling ends any box still showing and calls its callback with 0. This runs in the
        // destructor body, before any member is destroyed.
        queue.cancelAll();
        // Delivers the messages the cancel posted while the queue and window still exist.
        pumpPending();
    }

    // Records the answers of boxes. A member, so that boxes left over when a check fails
    // are cancelled (by the destructor) while it still exists.
    std::function<void (int)> recordAnswer()
    {
        return [this] (int result)
        { answers.push_back (result); };
    }

    std::vector<int> answers;
    // Members are destroyed in reverse order: the window first, then the queue, then answers.
    TaskQueue queue{TaskQueue::createStateTree()};
    std::unique_ptr<StandInMainWindow> window;
};

} // namespace

// A firmware-style dialog keeps later boxes back; they then come one at a time, in order.
TEST_F (QueueOverWindow, BoxesWaitBehindADialogTaskThenShowInTurn)
{
    // The work reports a status and a progress of 0.424, which the bar shows as "42%". It then
    // blocks on release until the test signals it, so the dialog stays up while the boxes wait
    // behind it.
    DialogTask::Ptr task = new DialogTask (
        [] (DialogTask& self)
        {
            self.setStatusMessage ("Writing module flash, block 27 of 64");
            self.setProgress (0.424);
            self.release.wait (-1);
        },
        "Updating firmware",
        nullptr);

    queue.addTask (task);
    // Each callback records the box's own number rather than its answer, so the final vector shows
    // the order in which the boxes ended.
    for (int i = 1; i <= 3; ++i)
        queue.showMessageBox ("Box " + juce::String (i), juce::MessageBoxIconType::InfoIcon, [this, i] (int)
                              { answers.push_back (i); });

    auto& bar = task->getProgressBar();
    ASSERT_TRUE (pumpUntil ([&]
                            { return bar.getProgressText() == "42%"; }));
    // This is only a wait for the status text to arrive; its result is not checked.
    pumpUntil ([&]
               { return task->getComponent()->getDescription().contains ("block 27"); });
    velto::test::pumpMessages (100);

    auto* dialog = task->getComponent();
    EXPECT_TRUE (dialog->isShowing());
    EXPECT_EQ (dialog->getParentComponent(), window->getContentComponent());
    EXPECT_TRUE (bar.isShowing());
    // A count of zero shows that none of the three boxes has appeared yet, and also that the
    // dialog itself is not held as a modal component.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no box may show yet";
    velto::test::writeSnapshot (*window, "tasks/threaded-dialog-42.png");

    // Ending the work lets the queue move on to the boxes.
    task->release.signal();
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE (pumpUntil ([&]
                                { return boxSays ("Box " + juce::String (i)); }))
            << i;
        // Exactly one box is modal at a time, and answers holds only the earlier boxes; for
        // example, while box 2 shows, answers is {1}.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        EXPECT_EQ ((int) answers.size(), i - 1);
        velto::test::clickOn (*findButton (*currentBox(), "Close"));
        ASSERT_TRUE (pumpUntil ([&]
                                { return (int) answers.size() == i; }));
    }

    EXPECT_EQ (answers, std::vector<int> ({1, 2, 3}));
    EXPECT_FALSE (task->getComponent()->isShowing()) << "the finished dialog left the window";
    EXPECT_FALSE (queue.hasCurrentTask());
}

// Buttons and keys give the answers the callers expect.
TEST_F (QueueOverWindow, BoxesAnswerByButtonAndKey)
{
    struct Case
    {
        bool question;
        const char* button; // clicked when set
        int key;            // pressed otherwise
        int expected;
    };

    // Question boxes answer 1 for "Revert" or Return and 0 for "Don't revert" or Escape. Message
    // boxes answer 0 whichever way they are closed.
    const Case cases[] = {
        {true, "Revert", 0, 1},
        {true, nullptr, juce::KeyPress::returnKey, 1},
        {true, "Don't revert", 0, 0},
        {true, nullptr, juce::KeyPress::escapeKey, 0},
        {false, "Close", 0, 0},
        {false, nullptr, juce::KeyPress::returnKey, 0},
        {false, nullptr, juce::KeyPress::escapeKey, 0},
    };

    for (const auto& c : cases)
    {
        // Labels failures with the case, such as "question, Revert", or the key's description when
        // a key is pressed.
        const auto what = juce::String (c.question ? "question, " : "message, ") + (c.button != nullptr ? c.button : juce::KeyPress (c.key).getTextDescription());
        // Cleared for each case, so each case expects exactly one answer.
        answers.clear();
        auto record = recordAnswer();

        if (c.question)
            queue.showOkCancelBox ("Revert this unit to the factory firmware?", "Revert", "Don't revert", record);
        else
            queue.showMessageBox ("Firmware update complete.", juce::MessageBoxIconType::InfoIcon, record);

        ASSERT_TRUE (pumpUntil ([]
                                { return currentBox() != nullptr && currentBox()->isShowing(); }))
            << what;
        auto& box = *currentBox();
        EXPECT_EQ (box.getName(), "Velto Control Panel");
        EXPECT_EQ (box.getAlertType(), c.question ? juce::MessageBoxIconType::QuestionIcon : juce::MessageBoxIconType::InfoIcon);

        if (c.button != nullptr)
            velto::test::clickOn (*findButton (box, c.button));
        else
            velto::test::pressKey (box, juce::KeyPress (c.key));

        ASSERT_TRUE (pumpUntil ([&]
                                { return !answers.empty(); }))
            << what;
        // Pumping before the check lets any second answer arrive, and the comparison would then
        // catch it.
        pumpPending();
        EXPECT_EQ (answers, std::vector<int>{c.expected}) << what;
        EXPECT_FALSE (queue.hasCurrentTask()) << what;
    }
}

TEST_F (QueueOverWindow, SnapshotOfAQuestionOverTheWindow)
{
    queue.showOkCancelBox ("Revert this unit to the factory firmware?", "Revert", "Don't revert", [] (int) {});
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("factory firmware"); }));
    velto::test::pumpMessages (100);

    auto& box = *currentBox();
    const auto inContent = window->getContentComponent()->getLocalBounds();
    // The box's bounds are in its parent's coordinates, and its parent is the window's content, so
    // both rectangles share one origin.
    EXPECT_TRUE (inContent.contains (box.getBounds())) << "the box fits inside the window";
    velto::test::writeSnapshot (*window, "tasks/ok-cancel-box.png");
}

// A box that loses the window it sits in moves onto the desktop and still waits for its answer.
TEST_F (QueueOverWindow, BoxThatLosesItsWindowWaitsOnTheDesktop)
{
    // The first pass deletes the window, so the second pass builds a new one and sets it as the
    // alert parent again.
    for (const bool deleteWindow : {true, false})
    {
        const auto what = deleteWindow ? "window deleted" : "window hidden";
        if (window == nullptr)
        {
            window = std::make_unique<StandInMainWindow>();
            queue.setAlertParent (window->getContentComponent());
        }
        window->setVisible (true);
        velto::test::pumpMessages (100);

        answers.clear();
        queue.showOkCancelBox ("Update the module firmware?", "Update", "Don't update", recordAnswer());
        ASSERT_TRUE (pumpUntil ([]
                                { return boxSays ("module firmware"); }))
            << what;
        auto* box = currentBox();
        // The box starts out inside the window, not on the desktop.
        ASSERT_NE (box->getParentComponent(), nullptr) << what;

        if (deleteWindow)
            window = nullptr;
        else
            window->setVisible (false);

        velto::test::pumpMessages (200);
        // The same pointer shows the box was moved, not replaced by a new box.
        ASSERT_EQ (currentBox(), box) << what;
        EXPECT_TRUE (box->isOnDesktop()) << what;
        EXPECT_TRUE (box->isShowing()) << what;
        EXPECT_TRUE (answers.empty()) << what << ": the box ended unanswered";

        velto::test::clickOn (*findButton (*box, "Update"));
        ASSERT_TRUE (pumpUntil ([&]
                                { return !answers.empty(); }))
            << what;
        pumpPending();
        EXPECT_EQ (answers, std::vector<int>{1}) << what;
    }
}

// With the main window closed (the program in the tray), a box shows on the desktop.
TEST_F (QueueOverWindow, BoxWithoutAlertParentShowsOnTheDesktop)
{
    window = nullptr;
    // Deleting the window alone leaves the queue with no alert parent; setAlertParent is not
    // called again.
    EXPECT_EQ (queue.getAlertParent(), nullptr);

    queue.showMessageBox ("Unable to create log file directory /nowhere", juce::MessageBoxIconType::WarningIcon, recordAnswer());
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("/nowhere"); }));

    auto& box = *currentBox();
    EXPECT_TRUE (box.isOnDesktop());
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Allows one pixel of difference, because centring a box of odd width rounds.
    EXPECT_LE (std::abs (box.getScreenBounds().getCentreX() - screen.getCentreX()), 1);
    velto::test::writeSnapshot (box, "tasks/box-on-desktop.png");

    // Return on a message box answers 0, as in BoxesAnswerByButtonAndKey.
    velto::test::pressKey (box, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&]
                            { return !answers.empty(); }));
    EXPECT_EQ (answers, std::vector<int>{0});
}

// Cancelling everything ends a shown box once with 0 and deletes it.
TEST_F (QueueOverWindow, CancelAllEndsAShownBoxOnceWithZero)
{
    auto log = velto::test::makeEventLog();
    queue.showOkCancelBox ("Please disconnect all outputs from this unit.", "Continue", "Stop", recordAnswer());
    // Two recording tasks are queued behind the box, each logging what happens to it.
    velto::test::RecordingTask::Ptr a = new velto::test::RecordingTask ("A", log), b = new velto::test::RecordingTask ("B", log);
    queue.addTask (a);
    queue.addTask (b);
    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("disconnect"); }));

    // The answer is checked with no pumping in between, so cancelAll ends the box synchronously.
    queue.cancelAll();
    EXPECT_EQ (answers, std::vector<int>{0});
    EXPECT_EQ (*log, std::vector<juce::String> ({"start A", "cancel B"}));

    // The box's late end must not call the callback a second time, so answers stays {0}.
    velto::test::pumpMessages (100); // the framework's own late end of the deleted box
    EXPECT_EQ (answers, std::vector<int>{0});
    EXPECT_EQ (currentBox(), nullptr);
}

// Progress above 1 fills the bar; reports that arrive after the task is gone are dropped.
TEST (ThreadedModalDialogTask, LimitsProgressAndDropsLateReports)
{
    DialogTask::Ptr task = new DialogTask (
        [] (DialogTask& self)
        {
            // A progress of 1.7 is expected to show as a full bar, 1.0 and "100%". The later
            // status and progress are only sent after the task has been released and dropped.
            self.setProgress (1.7);
            self.release.wait (-1);
            self.setStatusMessage ("too late");
            self.setProgress (0.5);
        },
        "Reverting firmware...",
        nullptr);

    // Started directly, with no queue, so nothing else owns the task.
    task->start();
    ASSERT_TRUE (pumpUntil ([&]
                            { return task->getProgressBar().getProgress() == 1.0; }));
    EXPECT_EQ (task->getProgressBar().getProgressText(), "100%");

    task->release.signal();
    // The test then drops its last reference and pumps, which delivers those reports after the
    // task is gone. No check follows, so the run must simply end without a failure.
    task->waitUntilWorkEnded(); // the late reports are posted by now
    task = nullptr;
    velto::test::pumpMessages (100);
}

// The diagnostic logger's failure sink: a warning box from any thread, nothing once the queue is gone.
TEST_F (QueueOverWindow, WarningSinkQueuesAWarningBox)
{
    auto sink = queue.makeWarningBoxSink();
    // Called from another thread; join makes sure the call has finished before the test waits for
    // the box.
    std::thread ([sink]
                 { sink ("Unable to create log file directory /nowhere"); })
        .join();

    ASSERT_TRUE (pumpUntil ([]
                            { return boxSays ("/nowhere"); }));
    EXPECT_EQ (currentBox()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // Clears the box so that the check for no box below starts from empty.
    queue.cancelAll();

    auto orphan = std::make_unique<TaskQueue> (TaskQueue::createStateTree());
    auto orphanSink = orphan->makeWarningBoxSink();
    // The sink outlives its queue; calling it afterwards must show no box.
    orphan = nullptr;
    orphanSink ("nobody hears this");
    pumpPending();
    EXPECT_EQ (currentBox(), nullptr);
}
