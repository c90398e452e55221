#pragma once

#include "DriverApi.h"
#include "StateStore.h"

#include "platform/BroadcastBus.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace velto::emu
{

/**
    What the emulating driver keeps per process: the state folder in use, the
    devices of the last enumeration, open handles, the registered events and the
    firmware image loaded into the driver.

    A watcher thread, started by the first event registration, listens on the
    state folder's broadcast bus: other processes announce plug-and-play and
    device notifications there, and the watcher sets this process's registered
    events. It is stopped and joined first thing at exit, and when the library is
    unloaded. Every entry point runs under one process-wide mutex.
*/
class DriverProcess
{
public:
    /** The process's one instance, made on first use. It lives until the library is
        unloaded, or at exit until after every static destructor, so host objects that
        close their devices during exit still find it.
    */
    static DriverProcess& get();

    /** Stops the watcher and deletes the instance, if there is one. */
    static void unload();

    /** Stops and joins the watcher for good, if it runs; the instance stays usable.
        Runs first thing at exit (see startWatching), so the watcher has ended before
        any static object it might read is destroyed. Call without holding the mutex.
    */
    void stopWatching();

    ~DriverProcess();

    struct Handle
    {
        uint32_t unitId = 0;
        uint32_t plugCount = 0;
        DriverEvent event = -1;
        uint64_t readSequence = 0;      ///< last notification read
        uint64_t signalledSequence = 0; ///< last notification the event was set for
    };

    /** Body of an entry point: acts on the state, sets changed when it must be written. */
    using Body = std::function<uint32_t (EmulatorState&, bool& changed)>;

    /** Runs a body in a transaction under the process mutex. A call fault of the
        entry point (when named) fails it first.
    */
    uint32_t call (const char* entryPoint, const Body& body);

    /** The unit of a handle, with the status why there is none. */
    UnitState* unitOf (EmulatorState& state, DriverHandle handle, uint32_t& status);

    /** Must be called under the mutex. */
    StateStore& store();

    std::recursive_mutex mutex;
    std::vector<uint32_t> enumerated;
    std::map<DriverHandle, Handle> handles;
    DriverHandle nextHandle = 0x1001;
    DriverEvent arrivalEvent = -1, removalEvent = -1;
    std::vector<uint8_t> loadedImage;
    bool imageLoaded = false;

    /** Starts the watcher when it does not run yet and has not been stopped for good.
        Call under the mutex.
    */
    void startWatching();

private:
    DriverProcess();
    void watch();
    void deliver (bool arrival, bool removal, bool notify, bool& dfuPending);

    std::unique_ptr<StateStore> currentStore;
    std::string currentFolder;
    void ensureReceiver();

    std::mutex busMutex;
    std::string busFolder;
    std::shared_ptr<BroadcastReceiver> receiver; ///< opened before a registration returns, so no message is missed
    std::atomic<bool> stopping{false};
    bool watchingEnded = false; ///< set under the mutex: the watcher never starts again
    int wakeDescriptor = -1;
    std::thread watcher;
};

/** Sets an eventfd; a descriptor that is no eventfd (closed and reused by its owner) is left alone. */
void setEvent (DriverEvent event) noexcept;

} // namespace velto::emu
