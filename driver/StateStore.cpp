/*
 * Keeps one EmulatorState in a folder shared by every process using the emulator. transact is the
 * main path: under the in-process mutex and an exclusive flock on state.lock, refresh reloads
 * state.txt only when it or the generation counter kept in state.lock has moved. advanceTime and
 * the caller's change then edit the cache, and commit writes a new generation file and renames a
 * symbolic link over state.txt. The folder also holds a size-rotated request log and inverted-byte
 * flash files, and broadcasts go out after both locks are released.
 */
#include "StateStore.h"

#include "platform/BroadcastBus.h"
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::emu
{

namespace
{
    constexpr const char* folderVariable = "VELTO_EMU_STATE_DIR";

    // Creates each prefix that ends at a '/' and then the whole path, e.g. "/a/b" makes "/a" then
    // "/a/b"; starting at 1 skips the empty prefix of an absolute path. EEXIST is accepted at each
    // step, so the final stat is what proves the path is a directory.
    bool makeFolders (const std::string& path)
    {
        for (size_t pos = 1; pos <= path.size(); ++pos)
        {
            if (pos != path.size() && path[pos] != '/')
                continue;

            const auto part = path.substr (0, pos);

            if (::mkdir (part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }

        struct stat info
        {
        };
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    bool writeAll (int descriptor, const std::string& text)
    {
        size_t done = 0;

        while (done < text.size())
        {
            const auto written = ::write (descriptor, text.data() + done, text.size() - done);

            // A short write only advances done; EINTR retries, and any other failure or a
            // zero-byte write gives up so the loop cannot spin.
            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            done += size_t (written);
        }

        return true;
    }

    /** Reads a whole file of at most maxBytes (false with errno EFBIG when it is longer). */
    bool readFile (const std::string& path, std::string& text, size_t maxBytes)
    {
        // O_NONBLOCK keeps open from waiting on a named pipe that has no writer.
        const int descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

        if (descriptor < 0)
            return false;

        text.clear();
        char buffer[16384];

        for (;;)
        {
            const auto got = ::read (descriptor, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            if (got == 0)
            {
                ::close (descriptor);
                return true;
            }

            // The limit is checked before each append, so text never holds more than maxBytes;
            // errno is saved across close, which may change it.
            if (got < 0 || text.size() + size_t (got) > maxBytes)
            {
                const auto failure = got < 0 ? errno : EFBIG;
                ::close (descriptor);
                text.clear();
                errno = failure;
                return false;
            }

            text.append (buffer, size_t (got));
        }
    }

    int64_t mtimeNs (const struct stat& info)
    {
        return int64_t (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }

    // Every request writes one of these, so it is built without printf's format parsing.
    std::string formatRecord (const RequestRecord& r)
    {
        // Nine space-separated fields, all decimal but the status, which is hex without a prefix;
        // empty bytes become "-" so the field count stays fixed. Example: process 1234 setting 4
        // bytes on unit 1, entity 5, selector 2, channel 0 with status 0 gives "1234 1 S 5 2 0 4 0
        // 0a0b0c0d".
        std::string line;
        line.reserve (48 + 2 * r.bytes.size());

        const auto field = [&line] (unsigned long long value, int base)
        {
            char digits[24];
            const auto end = std::to_chars (digits, digits + sizeof (digits), value, base).ptr;
            line.append (digits, end);
            line += ' ';
        };

        field ((unsigned long long) r.processId, 10);
        field (r.unitId, 10);
        line += r.isSet ? "S " : "G ";
        field (r.entity, 10);
        field (r.selector, 10);
        field (r.channel, 10);
        field (r.length, 10);
        field (r.status, 16);
        line += r.bytes.empty() ? std::string ("-") : toHex (r.bytes);
        line += '\n';
        return line;
    }

    // Reads the nine fields of formatRecord back. Any direction letter but 'S' counts as a get,
    // and entity, selector and channel keep their low eight bits; a line with fewer fields or bad
    // hex is rejected.
    bool parseRecord (const std::string& line, RequestRecord& r)
    {
        std::istringstream in (line);
        char direction = 0;
        unsigned entity = 0, selector = 0, channel = 0;
        std::string status, bytes;

        if (!(in >> r.processId >> r.unitId >> direction >> entity >> selector >> channel >> r.length >> status >> bytes))
            return false;

        r.isSet = direction == 'S';
        r.entity = uint8_t (entity);
        r.selector = uint8_t (selector);
        r.channel = uint8_t (channel);
        r.status = uint32_t (std::strtoul (status.c_str(), nullptr, 16));
        r.bytes.clear();
        return bytes == "-" || fromHex (bytes, r.bytes);
    }

    // Folds each byte in by xor and multiply, so the same folder text gives the same bus folder
    // name in every process.
    uint64_t hashText (const std::string& text)
    {
        uint64_t hash = 1469598103934665603ull;

        for (auto c : text)
            hash = (hash ^ uint8_t (c)) * 1099511628211ull;

        return hash;
    }
} // namespace

//==============================================================================
StateStore::StateStore (std::string stateFolder)
    : folder (std::move (stateFolder)), statePath (folder + "/state.txt")
{
    std::lock_guard<std::mutex> guard (mutex);
    openFiles();
}

StateStore::~StateStore()
{
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);

    if (logDescriptor >= 0)
        ::close (logDescriptor);
}

// Order: VELTO_EMU_STATE_DIR if non-empty, then XDG_STATE_HOME only when it is an absolute path,
// then $HOME/.local/state/velto-emu, with /tmp in place of an unset or empty HOME.
std::string StateStore::resolveFolder()
{
    if (const char* value = std::getenv (folderVariable); value != nullptr && *value != 0)
        return value;

    if (const char* value = std::getenv ("XDG_STATE_HOME"); value != nullptr && *value == '/')
        return std::string (value) + "/velto-emu";

    const char* home = std::getenv ("HOME");
    return std::string (home != nullptr && *home != 0 ? home : "/tmp") + "/.local/state/velto-emu";
}

bool StateStore::resolvesTo (const std::string& folder)
{
    if (const char* value = std::getenv (folderVariable); value != nullptr && *value != 0)
        return folder == value;

    return folder == resolveFolder();
}

std::string StateStore::getError() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return error;
}

int64_t StateStore::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}

// Opens only the descriptor still missing, so a later call can finish what an earlier failed one
// left; callers hold the mutex. A failure leaves a message in error for getError.
uint32_t StateStore::openFiles()
{
    if (lockDescriptor >= 0 && logDescriptor >= 0)
        return statusOk;

    if (folder.empty() || !makeFolders (folder))
    {
        error = "Emulator state folder " + folder + " cannot be created: " + std::strerror (errno);
        return statusStateUnavailable;
    }

    if (lockDescriptor < 0)
        lockDescriptor = ::open ((folder + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (logDescriptor < 0)
        logDescriptor = ::open ((folder + "/requests.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    if (lockDescriptor < 0 || logDescriptor < 0)
    {
        error = "Emulator state folder " + folder + " cannot be used: " + std::strerror (errno);
        return statusStateUnavailable;
    }

    return statusOk;
}

uint32_t StateStore::refresh (bool startAfresh)
{
    uint64_t generation = 0;

    // commit keeps the latest generation in the first eight bytes of state.lock; a short read, as
    // from a new empty lock file, counts as generation 0.
    if (::pread (lockDescriptor, &generation, sizeof (generation), 0) != sizeof (generation))
        generation = 0;

    struct stat info
    {
    };

    if (::stat (statePath.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
        {
            error = "Emulator state file " + statePath + " cannot be read: " + std::strerror (errno);
            return statusStateUnavailable;
        }

        // No state yet: one unit of the default profile, written at once so its id stays.
        cache = EmulatorState();

        if (!startAfresh)
        {
            // Without startAfresh, a missing file becomes one default unit committed at once. With
            // it the cache stays empty and invalid, and transact commits after the change.
            cache.units.push_back (makeUnit (profile ("default"), cache.nextInstanceId++));
            cachedGeneration = generation;
            cacheValid = commit();
            return cacheValid ? statusOk : statusStateUnavailable;
        }

        cacheValid = false;
        cachedGeneration = generation;
        return statusOk;
    }

    // Fast path: the generation in state.lock catches a commit by any process, while inode, size
    // and modification time catch a file replaced or edited by other means.
    if (cacheValid && generation == cachedGeneration && info.st_ino == cachedInode
        && info.st_size == cachedSize && mtimeNs (info) == cachedMtimeNs)
        return statusOk;

    std::string text, why;

    // Whatever lies in the folder, reading it must neither block nor take memory without end.
    int readError = 0;

    // The size test stops an oversized file before reading, and readFile's own cap covers a file
    // that grows in between; a directory or pipe is reported as corrupt rather than read.
    if (!S_ISREG (info.st_mode))
        why = "not a regular file";
    else if (info.st_size > maxStateBytes)
        readError = EFBIG;
    else if (!readFile (statePath, text, maxStateBytes))
        readError = errno;

    if (readError == EFBIG)
        why = "larger than " + std::to_string (maxStateBytes) + " bytes";
    else if (readError != 0)
    {
        error = "Emulator state file " + statePath + " cannot be read: " + std::strerror (readError);
        return statusStateUnavailable;
    }

    if (!why.empty() || !parseState (text, cache, why))
    {
        cacheValid = false;

        // When starting afresh, a file that is not a regular file, too large or fails to parse is
        // set aside for an empty state, which transact then commits.
        if (startAfresh)
        {
            cache = EmulatorState();
            cachedGeneration = generation;
            return statusOk;
        }

        error = "Emulator state file " + statePath + " is corrupt (" + why + "); run \"veltoemu reset\" to start afresh";
        return statusStateCorrupt;
    }

    cacheValid = true;
    cachedGeneration = generation;
    cachedInode = info.st_ino;
    cachedSize = info.st_size;
    cachedMtimeNs = mtimeNs (info);
    return statusOk;
}

// The state file is a symbolic link to a file written whole under a new name. Renaming a
// link into place is atomic like renaming the file itself, and it spares ext4 the flush it
// makes when a regular file is renamed over another (which costs far more than the write).
bool StateStore::commit()
{
    // The new generation passes both the counter read from state.lock and the one stored in the
    // state text: with 7 in the lock and 9 in the file, the next is 10.
    const auto generation = std::max (cachedGeneration, cache.generation) + 1;
    cache.generation = generation;
    const auto text = serialiseState (cache);
    // Each generation gets its own file, e.g. state-10-4321.txt for generation 10 written by
    // process 4321.
    const auto name = "state-" + std::to_string (generation) + "-" + std::to_string (::getpid()) + ".txt";
    const auto target = folder + "/" + name;
    const int descriptor = ::open (target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    if (descriptor < 0)
    {
        error = "Emulator state file " + target + " cannot be written: " + std::strerror (errno);
        return false;
    }

    const bool written = writeAll (descriptor, text);
    ::close (descriptor);

    // The old link target is read before the rename so its file can be removed once the new link
    // is in place; the zeroed buffer is read one byte short, so the name stays terminated.
    char previous[256] = {};
    const auto previousLength = ::readlink (statePath.c_str(), previous, sizeof (previous) - 1);
    // symlink fails on an existing name, so a link left by an earlier failed commit of this
    // process is removed first.
    const auto link = statePath + ".link-" + std::to_string (::getpid());
    ::unlink (link.c_str());

    if (!written || ::symlink (name.c_str(), link.c_str()) != 0 || ::rename (link.c_str(), statePath.c_str()) != 0)
    {
        error = "Emulator state file " + statePath + " cannot be written: " + std::strerror (errno);
        ::unlink (target.c_str());
        ::unlink (link.c_str());
        return false;
    }

    // Only a bare name starting with state- is deleted, so a link pointed elsewhere never removes
    // a file outside the folder.
    if (previousLength > 0 && std::strncmp (previous, "state-", 6) == 0 && std::strchr (previous, '/') == nullptr)
        ::unlink ((folder + "/" + previous).c_str());

    [[maybe_unused]] const auto ignored = ::pwrite (lockDescriptor, &generation, sizeof (generation), 0);
    cachedGeneration = generation;

    struct stat info
    {
    };

    // Recording the new file's identity lets this process's next refresh take the fast path
    // instead of reading back what it just wrote.
    if (::stat (statePath.c_str(), &info) == 0)
    {
        cachedInode = info.st_ino;
        cachedSize = info.st_size;
        cachedMtimeNs = mtimeNs (info);
    }

    return true;
}

uint32_t StateStore::transact (const Change& change, bool startAfresh)
{
    // Filled from cache.broadcasts inside the locked section and sent only after both the flock
    // and the mutex are released.
    std::vector<std::string> broadcasts;
    uint32_t status = statusOk;

    {
        std::lock_guard<std::mutex> guard (mutex);

        if ((status = openFiles()) != statusOk)
            return status;

        // flock waits for other processes' transactions; an interrupted wait is retried, and any
        // other error ends the transaction.
        while (::flock (lockDescriptor, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                error = "Emulator state lock cannot be taken: " + std::string (std::strerror (errno));
                return statusStateUnavailable;
            }
        }

        status = refresh (startAfresh);

        if (status == statusOk)
        {
            cache.broadcasts.clear();
            bool changed = advanceTime (cache, nowMs());
            // change is called first in the expression so it runs even when advanceTime already
            // changed something; either change leads to a commit.
            changed = change (cache) || changed;

            // A fresh start with nothing valid loaded commits even when unchanged, so a state file
            // exists afterwards.
            if (changed || (startAfresh && !cacheValid))
            {
                cacheValid = commit();

                if (!cacheValid)
                    status = statusStateUnavailable;
            }

            broadcasts.swap (cache.broadcasts);
        }

        ::flock (lockDescriptor, LOCK_UN);
    }

    if (!broadcasts.empty())
    {
        // Called outside the guarded block because getBusFolder takes the same non-recursive
        // mutex.
        const auto bus = getBusFolder();

        if (!bus.empty())
            for (const auto& text : broadcasts)
                BroadcastBus::send (text, bus);
    }

    return status;
}

//==============================================================================
// A program that polls meters for days must not fill the disk: past maxLogBytes the log
// moves to requests.log.1 (replacing the one before), and every writer follows to the new file.
void StateStore::appendLog (const RequestRecord& record)
{
    if (logDescriptor < 0)
        return;

    // The size and name are checked only on every 256th append, so the log can grow past
    // maxLogBytes by up to 255 records.
    if (++appendsSinceCheck >= 256)
    {
        appendsSinceCheck = 0;
        const auto path = folder + "/requests.log";
        struct stat open
        {
        }, named{};

        if (::fstat (logDescriptor, &open) == 0 && open.st_size > maxLogBytes)
            ::rename (path.c_str(), (path + ".1").c_str());

        // A name that no longer matches the open file means the log was rotated; reopening makes
        // the writer follow to the new requests.log, and a missing name is created.
        if (::stat (path.c_str(), &named) != 0 || named.st_ino != open.st_ino)
        {
            ::close (logDescriptor);
            logDescriptor = ::open (path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

            if (logDescriptor < 0)
                return;
        }
    }

    writeAll (logDescriptor, formatRecord (record));
}

std::vector<RequestRecord> StateStore::readLog()
{
    std::string text;
    std::vector<RequestRecord> records;
    {
        // Older records come first; each file is capped at twice maxLogBytes, and a missing one
        // adds nothing.
        std::lock_guard<std::mutex> guard (mutex);

        if (lockDescriptor >= 0)
            ::flock (lockDescriptor, LOCK_EX);

        std::string older;
        readFile (folder + "/requests.log.1", older, size_t (maxLogBytes) * 2);
        readFile (folder + "/requests.log", text, size_t (maxLogBytes) * 2);
        text = older + text;

        if (lockDescriptor >= 0)
            ::flock (lockDescriptor, LOCK_UN);
    }

    std::istringstream lines (text);
    std::string line;

    while (std::getline (lines, line))
    {
        RequestRecord record;

        if (parseRecord (line, record))
            records.push_back (std::move (record));
    }

    return records;
}

void StateStore::clearLog()
{
    std::lock_guard<std::mutex> guard (mutex);

    if (openFiles() != statusOk)
        return;

    ::flock (lockDescriptor, LOCK_EX);
    // Truncating keeps the inode that other processes hold open in append mode, so their later
    // records land in the emptied file.
    [[maybe_unused]] const auto ignored = ::truncate ((folder + "/requests.log").c_str(), 0);
    ::unlink ((folder + "/requests.log.1").c_str());
    ::flock (lockDescriptor, LOCK_UN);
}

//==============================================================================
std::string StateStore::flashPath (uint32_t unitId, int memory) const
{
    return folder + "/flash-" + std::to_string (unitId) + "-" + std::to_string (memory) + ".bin";
}

// Flash files hold every byte inverted, so the holes of a sparse file read as erased (0xFF).
Bytes StateStore::readFlash (uint32_t unitId, int memory, uint32_t address, uint32_t size)
{
    // Bytes start at zero and are inverted at the end, so a missing file or a read past its end
    // yields 0xFF: with a 4-byte file and size 8, the last four bytes read as 0xFF.
    Bytes bytes (size, 0);
    // Non-blocking, so a flash file that is a named pipe cannot stall every process behind the lock.
    const int descriptor = ::open (flashPath (unitId, memory).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (descriptor >= 0)
    {
        [[maybe_unused]] const auto got = ::pread (descriptor, bytes.data(), size, off_t (address));
        ::close (descriptor);
    }

    for (auto& byte : bytes)
        byte = uint8_t (~byte);

    return bytes;
}

// Without O_TRUNC, bytes outside the written range stay, and writing past the end leaves a hole
// that reads back as erased.
bool StateStore::writeFlash (uint32_t unitId, int memory, uint32_t address, const Bytes& bytes)
{
    const int descriptor = ::open (flashPath (unitId, memory).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);

    if (descriptor < 0)
        return false;

    Bytes inverted (bytes);

    for (auto& byte : inverted)
        byte = uint8_t (~byte);

    const bool ok = ::pwrite (descriptor, inverted.data(), inverted.size(), off_t (address)) == ssize_t (inverted.size());
    ::close (descriptor);
    return ok;
}

void StateStore::removeFlashFiles()
{
    // Covers memories 0 through sectorBuffer for each unit in the cache, so it must run before
    // units are dropped from it.
    for (const auto& unit : cache.units)
        for (int memory = 0; memory <= sectorBuffer; ++memory)
            ::unlink (flashPath (unit.instanceId, memory).c_str());
}

std::string StateStore::getBusFolder()
{
    std::lock_guard<std::mutex> guard (mutex);

    // Worked out once and kept. While the runtime folder cannot be found or made private, an empty
    // name comes back, the next call tries again, and transact sends nothing.
    if (busFolder.empty())
    {
        std::string why;
        const auto runtime = RuntimeFolder::locate (why);

        if (runtime.empty())
            return {};

        char name[40];
        // The name is /emu- plus sixteen hex digits of the folder's hash, so processes sharing a
        // state folder share a bus folder.
        std::snprintf (name, sizeof (name), "/emu-%016llx", static_cast<unsigned long long> (hashText (folder)));
        const auto candidate = runtime + name;

        if (RuntimeFolder::ensurePrivate (candidate, why))
            busFolder = candidate;
    }

    return busFolder;
}

} // namespace velto::emu
