/*
 * Gives the C test program one process-wide session: a scratch folder, a scoped emulator folder
 * and a broadcast bus receiver. emuSetUp builds the session and emuTearDown destroys it, and every
 * other entry point reaches the emulator or receiver through it, so those calls belong between the
 * two. Exceptions during setup and reset come back as -1. The value, register and unplug helpers
 * act on unit 1.
 */
#include "EmulatorSupport.h"

#include "driver/EmulatorControl.h"
#include "helpers/TempFolder.h"
#include "platform/BroadcastBus.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
// On reset the members are destroyed in reverse order: the receiver first, then the emulator
// folder, then the scratch folder.
struct Session
{
    velto::test::TempFolder scratchFolder;
    std::unique_ptr<velto::emu::ScopedEmulatorFolder> emulatorFolder;
    std::unique_ptr<velto::BroadcastReceiver> receiver;
};

std::unique_ptr<Session> session;

// A null or empty profile gives an empty list, meaning no unit. Any other text becomes the single
// profile.
std::vector<std::string> profilesOf (const char* profile)
{
    if (profile == nullptr || *profile == '\0')
        return {};

    return {profile};
}

velto::emu::Emulator& emulator() { return session->emulatorFolder->emulator(); }
} // namespace

extern "C"
{
    int emuSetUp (const char* profile)
    {
        try
        {
            // Replaces any earlier session, destroying its folders and receiver first.
            session = std::make_unique<Session>();

            // The emulator's scope names a private bus folder too, so parallel tests never hear each other.
            session->emulatorFolder = std::make_unique<velto::emu::ScopedEmulatorFolder> (profilesOf (profile));
            session->receiver = std::make_unique<velto::BroadcastReceiver>();
            // A receiver that could not open fails setup, though the session stays in place for
            // emuTearDown.
            return session->receiver->isOpen() ? 0 : -1;
        }
        catch (const std::exception&)
        {
            return -1;
        }
    }

    int emuReset (const char* profile)
    {
        try
        {
            emulator().reset (profilesOf (profile));
            return 0;
        }
        catch (const std::exception&)
        {
            return -1;
        }
    }

    void emuTearDown (void)
    {
        session.reset();
    }

    int emuRequestCount (void)
    {
        return static_cast<int> (emulator().requestLog().size());
    }

    int emuRequest (int index, EmuRequest* request)
    {
        const auto log = emulator().requestLog();

        // A negative or out-of-range index returns -1 and leaves *request untouched.
        if (index < 0 || static_cast<size_t> (index) >= log.size())
            return -1;

        const auto& record = log[static_cast<size_t> (index)];
        // Zeroing first leaves every byte past byteCount at 0.
        std::memset (request, 0, sizeof (*request));
        request->isSet = record.isSet ? 1 : 0;
        request->entity = record.entity;
        request->selector = record.selector;
        request->channel = record.channel;
        request->length = static_cast<int> (record.length);
        // Copies at most the 256-byte array: a 300-byte record gives byteCount 256, while length
        // keeps the record's own value.
        request->byteCount = static_cast<int> (std::min (record.bytes.size(), sizeof (request->bytes)));
        std::memcpy (request->bytes, record.bytes.data(), static_cast<size_t> (request->byteCount));
        request->status = record.status;
        return 0;
    }

    void emuClearLog (void)
    {
        emulator().clearRequestLog();
    }

    void emuFailControl (int entity, int selector, int direction, int count)
    {
        velto::emu::ControlFault fault;
        fault.entity = entity;
        fault.selector = selector;
        fault.direction = direction;
        fault.count = count;
        emulator().injectFault (fault);
    }

    void emuUnplugFirstUnit (void)
    {
        emulator().unplug (1);
    }

    void emuSetControlValue (int entity, int selector, int channel, const uint8_t* bytes, int count)
    {
        emulator().setControlValue (1, static_cast<uint8_t> (entity), static_cast<uint8_t> (selector), static_cast<uint8_t> (channel), std::vector<uint8_t> (bytes, bytes + count));
    }

    void emuSetModuleRegister (int slot, int reg, uint16_t value)
    {
        emulator().setModuleRegister (1, slot, reg, value);
    }

    uint16_t emuGetModuleRegister (int slot, int reg)
    {
        return emulator().getModuleRegister (1, slot, reg);
    }

    int busReceive (char* text, size_t size, int timeoutMs)
    {
        std::string received;

        if (!session->receiver->receive (received, timeoutMs))
            return 0;

        // snprintf writes at most size - 1 characters plus a terminator, so a longer text arrives
        // cut short and still returns 1.
        std::snprintf (text, size, "%s", received.c_str());
        return 1;
    }

    const char* testFolder (void)
    {
        return session->scratchFolder.getPath().c_str();
    }

    int copyFileInto (const char* file, const char* folder)
    {
        std::error_code error;
        const std::filesystem::path source (file);
        // Without copy options, copy_file reports an error instead of overwriting an existing
        // target. The error_code form returns -1 rather than throwing.
        std::filesystem::copy_file (source, std::filesystem::path (folder) / source.filename(), error);
        return error ? -1 : 0;
    }

    int64_t nowMs (void)
    {
        using namespace std::chrono;
        // steady_clock's epoch is unspecified, so only differences between calls mean anything.
        return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
    }

} // extern "C"
