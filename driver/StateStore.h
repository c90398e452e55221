#pragma once

#include "EmulatorState.h"

#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace velto::emu
{

/**
    The state folder of the emulated units: the state file, its lock, the
    request log, module flash files and the folder of the broadcast bus that
    wakes watching processes.

    A transaction takes the folder's file lock (serialising every process of the
    user), reloads the state only when another writer changed it (generation
    counter in the lock file plus the file's identity), runs the caller's change
    and, when something changed, writes the file anew and renames it into place,
    so a crash never leaves a torn file. Thread-safe.
*/
class StateStore
{
public:
    /** Opens (creating, mode 0700) the folder. Check getError() for a folder that cannot be used. */
    explicit StateStore (std::string folder);
    ~StateStore();

    StateStore (const StateStore&) = delete;
    StateStore& operator= (const StateStore&) = delete;

    /** $VELTO_EMU_STATE_DIR, $XDG_STATE_HOME/velto-emu or ~/.local/state/velto-emu. */
    static std::string resolveFolder();

    /** True when resolveFolder() names this folder; with the folder variable set, found
        without building a path (the driver asks on every call).
    */
    static bool resolvesTo (const std::string& folder);

    const std::string& getFolder() const noexcept { return folder; }

    /** The reason of the last failed transaction. */
    std::string getError() const;

    /** What a transaction does: change the state and say whether it changed. */
    using Change = std::function<bool (EmulatorState&)>;

    /**
        Runs the change on the current state under the lock. Returns statusOk, or
        statusStateUnavailable / statusStateCorrupt with getError() set. With
        startAfresh, a corrupt or missing file is replaced by an empty state
        instead (used by reset).
    */
    uint32_t transact (const Change& change, bool startAfresh = false);

    /** Appends one record to the request log. Call inside a transaction's change. */
    void appendLog (const RequestRecord& record);
    std::vector<RequestRecord> readLog();
    void clearLog();

    /** Flash memories of a unit: slots 0 and 1 (module flash), unitFlash, sectorBuffer.
        Unwritten bytes read 0xFF. Call inside a transaction's change.
    */
    enum : int
    {
        unitFlash = 2,
        sectorBuffer = 3
    };
    Bytes readFlash (uint32_t unitId, int memory, uint32_t address, uint32_t size);
    bool writeFlash (uint32_t unitId, int memory, uint32_t address, const Bytes& bytes);
    void removeFlashFiles();

    /** The folder of the broadcast bus that belongs to this state folder (empty when refused). */
    std::string getBusFolder();

    /** Milliseconds of the wall clock, shared by every process. */
    static int64_t nowMs();

private:
    uint32_t openFiles();
    uint32_t refresh (bool startAfresh);
    bool commit();
    std::string flashPath (uint32_t unitId, int memory) const;

    std::string folder, statePath;
    mutable std::mutex mutex;
    int lockDescriptor = -1, logDescriptor = -1;
    int appendsSinceCheck = 255; ///< the first append checks too: short runs must not grow the log without end
    static constexpr off_t maxLogBytes = 16 * 1024 * 1024;
    static constexpr off_t maxStateBytes = 64 * 1024 * 1024;
    std::string error;

    EmulatorState cache;
    bool cacheValid = false;
    uint64_t cachedGeneration = 0;
    ino_t cachedInode = 0;
    off_t cachedSize = -1;
    int64_t cachedMtimeNs = -1;
    std::string busFolder;
};

/** Applies what time brings (a DFU that ends, a unit that returns). True when it changed the state. */
bool advanceTime (EmulatorState& state, int64_t nowMs);

} // namespace velto::emu
