/*
 * Implements the event on a non-semaphore eventfd: signal adds 1 to the counter, and a read
 * returns the whole counter and zeroes it. Any number of signals is therefore consumed by one
 * read. Waiting polls for readability, but the read decides which waiter gets the event.
 */
#include "AutoResetEvent.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace velto
{

AutoResetEvent::AutoResetEvent()
    : descriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (descriptor < 0)
        throw std::system_error (errno, std::generic_category(), "eventfd");
}

AutoResetEvent::~AutoResetEvent()
{
    ::close (descriptor);
}

void AutoResetEvent::signal()
{
    const uint64_t one = 1;

    // Only EAGAIN (counter at its maximum, so already set) can fail here.
    while (::write (descriptor, &one, sizeof (one)) < 0 && errno == EINTR)
    {
    }
}

void AutoResetEvent::reset()
{
    tryConsume();
}

bool AutoResetEvent::tryConsume()
{
    uint64_t value = 0;

    for (;;)
    {
        if (::read (descriptor, &value, sizeof (value)) == (ssize_t) sizeof (value))
            return true;

        if (errno != EINTR)
            return false;
    }
}

bool AutoResetEvent::wait (int timeoutMs)
{
    return waitForAny ({this}, timeoutMs) == 0;
}

int AutoResetEvent::waitForAny (const std::vector<AutoResetEvent*>& events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs < 0 ? 0 : timeoutMs);

    std::vector<pollfd> fds;
    fds.reserve (events.size());

    for (auto* event : events)
        fds.push_back ({event->descriptor, POLLIN, 0});

    for (;;)
    {
        int remaining = -1;

        if (timeoutMs >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            // Recomputed on each pass, so a lost race or an EINTR does not restart the full
            // timeout: with 100 ms asked and 30 ms spent, poll gets 70.
            remaining = left > 0 ? (int) left : 0;
        }

        const auto ready = ::poll (fds.data(), (nfds_t) fds.size(), remaining);

        if (ready < 0 && errno != EINTR)
            return -1;

        if (ready > 0)
        {
            // Another waiter may have taken a set event between poll() and read(): then poll again.
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0 && events[i]->tryConsume())
                    return (int) i;
        }
        else if (ready == 0 && remaining == 0)
        {
            // The wait times out only when poll had no time left; a poll that returns early with
            // nothing set is repeated with the rest of the time.
            return -1;
        }
    }
}

} // namespace velto
