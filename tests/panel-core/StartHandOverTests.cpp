// How a start settles whether it runs or hands over, against the real instance lock and
// broadcast bus in a private runtime folder; the test plays the other copy.
#include "panel/core/StartHandOver.h"

#include "helpers/TempFolder.h"
#include "platform/BroadcastBus.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Outcome = StartHandOver::Outcome;

namespace
{
const juce::String lockName ("VeltoControlPanel");
const juce::String quitText ("Velto Control Panel/quit");

/** A runtime folder of the test's own, with the other copy's lock and bus in it. */
struct HandOver : ::testing::Test
{
    velto::test::TempFolder folder;
    std::string runtime = folder / "run";

    HandOver()
    {
        ::mkdir (runtime.c_str(), 0700);
    }

    std::future<StartHandOver::Decision> startInBackground (const juce::String& text, bool isQuitStart)
    {
        return std::async (std::launch::async, [this, text, isQuitStart]
                           { return StartHandOver::settle (lockName, text, isQuitStart, juce::String (runtime)); });
    }

    /** Leaves a bus socket that nobody listens on; the next send finds it refused and removes it. */
    void leaveDeadSocket() const
    {
        const auto path = runtime + "/bus-0-dead.sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT (path.size(), sizeof (address.sun_path));
        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

        const int socket = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ (::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (socket);
    }

    bool deadSocketIsGone() const
    {
        return ::access ((runtime + "/bus-0-dead.sock").c_str(), F_OK) != 0;
    }

    /** Waits until the start has sent its text that many times and found nobody
        listening; false when it gave up before.
    */
    template <typename Future>
    bool waitForFailedSends (Future& start, int count)
    {
        for (int sent = 0; sent < count; ++sent)
        {
            leaveDeadSocket();

            while (!deadSocketIsGone())
            {
                if (start.wait_for (5ms) == std::future_status::ready)
                    return false;
            }
        }

        return true;
    }
};
} // namespace

// With no copy running a quit has nothing to do: it ends at once and leaves the lock free
// for the next start, which runs.
TEST_F (HandOver, QuitAloneEndsAndLeavesTheLockFree)
{
    const auto quit = StartHandOver::settle (lockName, quitText, true, juce::String (runtime));
    EXPECT_EQ (quit.outcome, Outcome::nothingToQuit);
    EXPECT_EQ (quit.lock, nullptr);

    const auto next = StartHandOver::settle (lockName, "Velto Control Panel/", false, juce::String (runtime));
    ASSERT_EQ (next.outcome, Outcome::run);
    EXPECT_TRUE (next.lock->isHeld());
}

// A copy that holds the lock but is not listening yet (on a loaded machine it may take
// seconds to get there): the quit keeps trying, long after the first failed sends, and
// reaches it once it listens. It never runs in its place.
TEST_F (HandOver, QuitWaitsForACopyStillStarting)
{
    velto::InstanceLock starting (lockName.toStdString(), runtime);
    ASSERT_TRUE (starting.isHeld());

    auto quit = startInBackground (quitText, true);
    ASSERT_TRUE (waitForFailedSends (quit, 60)) << "the quit gave up while the copy was starting";

    velto::BroadcastReceiver listening (runtime);
    ASSERT_TRUE (listening.isOpen()) << listening.getError();
    std::string received;
    ASSERT_TRUE (listening.receive (received, -1));
    EXPECT_EQ (received, quitText.toStdString());

    const auto decision = quit.get();
    EXPECT_EQ (decision.outcome, Outcome::handedOver);
    EXPECT_EQ (decision.lock, nullptr);
}

// A start that finds the lock taken by a start that then ends without listening (a quit
// start holds it for a moment only) takes the lock and runs.
TEST_F (HandOver, StartAfterAHolderThatEndsRuns)
{
    auto quitting = std::make_unique<velto::InstanceLock> (lockName.toStdString(), runtime);
    ASSERT_TRUE (quitting->isHeld());

    auto start = startInBackground ("Velto Control Panel/", false);
    ASSERT_TRUE (waitForFailedSends (start, 1));
    quitting = nullptr;

    const auto decision = start.get();
    ASSERT_EQ (decision.outcome, Outcome::run);
    EXPECT_TRUE (decision.lock->isHeld());
}
