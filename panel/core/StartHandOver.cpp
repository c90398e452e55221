/*
 * Loops until a start knows what to do. Each pass makes a fresh instance lock and then keeps it,
 * hands the text to the lock's holder over the broadcast bus, or gives up once the patience has
 * run out. Passes are 50 ms apart, so a later pass reaches a holder that was still opening its
 * receiver, or takes the lock from a holder that has ended in the meantime.
 */
#include "StartHandOver.h"

#include "InterProcessBroadcasts.h"

#include "platform/InstanceLock.h"

#include <thread>

StartHandOver::Decision::Decision() = default;
StartHandOver::Decision::Decision (Decision&&) noexcept = default;
StartHandOver::Decision& StartHandOver::Decision::operator= (Decision&&) noexcept = default;
StartHandOver::Decision::~Decision() = default;

StartHandOver::Decision StartHandOver::settle (const juce::String& lockName,
                                               const juce::String& handOverText,
                                               bool isQuitStart,
                                               const juce::String& folder,
                                               std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt = Clock::now() + patience;
    Decision decision;

    for (;;)
    {
        // A new lock on each pass, so a holder that ended since the last pass leaves the name free
        // for this one.
        auto lock = std::make_unique<velto::InstanceLock> (lockName.toStdString(), folder.toStdString());

        if (lock->isHeld())
        {
            // Nobody runs: a quit has nothing to do, and must not keep the next start from running.
            decision.outcome = isQuitStart ? Outcome::nothingToQuit : Outcome::run;
            decision.lock = isQuitStart ? nullptr : std::move (lock);
            return decision;
        }

        const bool lockUnusable = !lock->getError().empty();
        // Sent even when the lock is unusable, so a running copy still gets the text; a count
        // above zero means at least one receiver took it.
        const bool reached = InterProcessBroadcasts::send (handOverText, folder) > 0;

        if (reached)
        {
            decision.outcome = Outcome::handedOver;
            return decision;
        }

        // Without a usable lock nobody can tell whether a copy runs: a quit ends, another start runs.
        if (lockUnusable)
        {
            decision.outcome = isQuitStart ? Outcome::nothingToQuit : Outcome::run;
            decision.lock = isQuitStart ? nullptr : std::move (lock);
            return decision;
        }

        if (Clock::now() >= giveUpAt)
        {
            decision.outcome = Outcome::nobodyListened;
            return decision;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
