#include "DriverProcess.h"
#include "UnitControls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace velto::emu
{

namespace
{
    std::atomic<DriverProcess*> instance{nullptr};

    bool isEventDescriptor (int descriptor)
    {
        char link[64] = {}, target[64] = {};
        std::snprintf (link, sizeof (link), "/proc/self/fd/%d", descriptor);
        const auto length = ::readlink (link, target, sizeof (target) - 1);
        return length > 0 && std::strcmp (target, "anon_inode:[eventfd]") == 0;
    }

    // Runs when the library is unloaded, and at exit after every static destructor,
    // so no thread of ours outlives the code it runs.
    __attribute__ ((destructor)) void unloadDriver()
    {
        DriverProcess::unload();
    }

    // Registered when the watcher first starts, so it runs before the destructors of
    // every static object made until then, the host program's too (exit handlers run
    // in reverse order of registration): the watcher never reads a destroyed object.
    void stopWatchingAtExit()
    {
        if (auto* process = instance.load())
            process->stopWatching();
    }
} // namespace

void setEvent (DriverEvent event) noexcept
{
    if (event >= 0 && isEventDescriptor (event))
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto ignored = ::write (event, &one, sizeof (one));
    }
}

DriverProcess& DriverProcess::get()
{
    if (auto* existing = instance.load())
        return *existing;

    static std::mutex creation;
    std::lock_guard<std::mutex> guard (creation);

    if (instance.load() == nullptr)
        instance = new DriverProcess();

    return *instance.load();
}

DriverProcess::~DriverProcess()
{
    if (wakeDescriptor >= 0)
        ::close (wakeDescriptor);
}

DriverProcess::DriverProcess()
    : wakeDescriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

void DriverProcess::unload()
{
    auto* process = instance.exchange (nullptr);

    if (process == nullptr)
        return;

    process->stopWatching();
    delete process;
}

void DriverProcess::stopWatching()
{
    {
        std::lock_guard<std::recursive_mutex> guard (mutex);
        watchingEnded = true;
    }

    // Joined outside the mutex: the watcher takes it to deliver.
    if (watcher.joinable())
    {
        stopping = true;
        setEvent (wakeDescriptor);
        watcher.join();
    }
}

StateStore& DriverProcess::store()
{
    if (currentStore != nullptr && StateStore::resolvesTo (currentFolder))
        return *currentStore;

    // Tests name a new folder per test: a new folder starts a new driver session.
    auto folder = StateStore::resolveFolder();

    if (currentStore == nullptr || folder != currentFolder)
    {
        currentStore = std::make_unique<StateStore> (folder);
        currentFolder = folder;
        enumerated.clear();
        handles.clear();

        // Never take the store's lock inside busMutex: a registration inside a transaction
        // takes busMutex while it holds the store's lock.
        auto newBusFolder = currentStore->getBusFolder();

        {
            std::lock_guard<std::mutex> guard (busMutex);
            busFolder = std::move (newBusFolder);
        }

        if (watcher.joinable())
            ensureReceiver();
    }

    return *currentStore;
}

uint32_t DriverProcess::call (const char* entryPoint, const Body& body)
{
    std::lock_guard<std::recursive_mutex> guard (mutex);
    auto& stateStore = store();
    uint32_t result = statusOk;

    const auto status = stateStore.transact ([&] (EmulatorState& state)
                                             {
        if (entryPoint != nullptr)
        {
            if (const auto injected = takeCallFault (state, entryPoint); injected != 0)
            {
                result = injected;
                return true;
            }
        }

        bool changed = false;
        result = body (state, changed);
        return changed; });

    return status != statusOk ? status : result;
}

UnitState* DriverProcess::unitOf (EmulatorState& state, DriverHandle handle, uint32_t& status)
{
    const auto found = handles.find (handle);

    if (found == handles.end())
    {
        status = statusInvalidHandle;
        return nullptr;
    }

    auto* unit = state.findUnit (found->second.unitId);

    if (unit == nullptr || !unit->present || unit->plugCount != found->second.plugCount)
    {
        status = statusDeviceNotPresent;
        return nullptr;
    }

    status = statusOk;
    return unit;
}

//==============================================================================
void DriverProcess::startWatching()
{
    store();
    ensureReceiver();

    if (watcher.joinable() || wakeDescriptor < 0 || watchingEnded)
        return;

    static bool stopsAtExit = false;

    if (!stopsAtExit)
        stopsAtExit = std::atexit (stopWatchingAtExit) == 0;

    watcher = std::thread ([this]
                           { watch(); });
}

void DriverProcess::ensureReceiver()
{
    {
        std::lock_guard<std::mutex> guard (busMutex);

        if (receiver != nullptr && receiver->getSocketPath().rfind (busFolder + "/", 0) == 0)
            return;

        receiver = busFolder.empty() ? nullptr : std::make_shared<BroadcastReceiver> (busFolder);
    }

    setEvent (wakeDescriptor);
}

void DriverProcess::watch()
{
    bool dfuPending = true;

    while (!stopping)
    {
        std::shared_ptr<BroadcastReceiver> listening;
        {
            std::lock_guard<std::mutex> guard (busMutex);
            listening = receiver;
        }

        pollfd fds[2] = {{wakeDescriptor, POLLIN, 0}, {listening != nullptr ? listening->getDescriptor() : -1, POLLIN, 0}};
        const int ready = ::poll (fds, 2, dfuPending ? 50 : -1);

        if (ready < 0 && errno != EINTR)
            break;

        uint64_t ignored = 0;

        if ((fds[0].revents & POLLIN) != 0)
            [[maybe_unused]]
            const auto got = ::read (wakeDescriptor, &ignored, sizeof (ignored));

        bool arrival = false, removal = false, notify = false;
        std::string text;

        while (listening != nullptr && listening->receive (text, 0))
        {
            arrival = arrival || text == "arrival";
            removal = removal || text == "removal";
            notify = notify || text == "notify";
            dfuPending = dfuPending || text == "dfu";
        }

        if (!stopping)
            deliver (arrival, removal, notify, dfuPending);
    }
}

void DriverProcess::deliver (bool arrival, bool removal, bool notify, bool& dfuPending)
{
    std::lock_guard<std::recursive_mutex> guard (mutex);

    if (removal)
        setEvent (removalEvent);

    if (arrival)
        setEvent (arrivalEvent);

    if (!notify && !dfuPending)
        return;

    // Reading the state also lets a download that ran out of time finish. The watcher keeps to
    // the store it listens for: resolving the folder anew would read the environment, which the
    // host may be changing on another thread.
    auto& stateStore = currentStore != nullptr ? *currentStore : store();

    stateStore.transact ([&] (EmulatorState& state)
                         {
        dfuPending = state.dfu.active && ! state.dfu.finished;

        for (auto& [id, handle] : handles)
        {
            if (handle.event < 0)
                continue;

            for (const auto& event : state.events)
            {
                if (event.unitId == handle.unitId && event.sequence > handle.signalledSequence)
                {
                    handle.signalledSequence = event.sequence;
                    setEvent (handle.event);
                }
            }
        }

        return false; });
}

} // namespace velto::emu
