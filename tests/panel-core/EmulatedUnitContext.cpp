/*
 * Builds a test context over one emulated unit, then reads the emulator's request log back or
 * injects faults into it. Members are built in declaration order: the temp folder, then the
 * runtime-directory variable pointing into it, the emulator folder for the profile, the unit list
 * loaded from the driver, and the settings, queue and context that use it. The construction's own
 * requests are then cleared. The query helpers filter that log; the fault helpers forward a
 * control fault to the emulator.
 */
#include "EmulatedUnitContext.h"

#include "driver/EmulatorStatus.h"

#include <cstdio>

namespace velto::test
{
namespace
{
    Thesycon::Ptr loadEmulatingDriver()
    {
        // Only the executable's own folder is kept as a search place; programFiles is set to an
        // empty File.
        auto roots = Thesycon::SearchRoots::getDefault();
        roots.ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        roots.programFiles = juce::File();
        return new Thesycon (roots);
    }

    std::string describe (const velto::emu::RequestRecord& request)
    {
        if (!request.isSet)
            return "GET " + std::to_string (request.channel);

        char word[8];
        // Takes the first two bytes as a little-endian word, so bytes {0x34, 0x12} on channel 5
        // give "SET 5=0x1234"; fewer than two bytes give -1.
        const auto value = request.bytes.size() >= 2 ? request.bytes[0] | (request.bytes[1] << 8) : -1;
        std::snprintf (word, sizeof (word), "%04x", value);
        return "SET " + std::to_string (request.channel) + "=0x" + word;
    }
} // namespace

EmulatedUnitContext::EmulatedUnitContext (const std::string& profile)
    : runtimeDirectory ("XDG_RUNTIME_DIR", folder.getPath()),
      emulatorFolder ({profile}),
      units (loadEmulatingDriver()),
      settings (juce::File (folder / "settings.xml")),
      taskQueue (TaskQueue::createStateTree()),
      context{units, settings, taskQueue}
{
    // Drops whatever was sent while the units were loaded, so the query helpers see only the
    // test's own requests.
    emulator().clearRequestLog();
}

EmulatedUnitContext::~EmulatedUnitContext()
{
    // Tasks still queued must end before the units they hold go away.
    taskQueue.cancelAll();
}

QVMXUInterfaceWindows::Ptr EmulatedUnitContext::getUnit() const
{
    // Holds the list's lock while reading so the selection cannot change midway.
    const juce::ScopedLock hold (units.getLock());
    return units.getSelectedUnit();
}

juce::String EmulatedUnitContext::injectedFailureText()
{
    return juce::String::fromUTF8 (velto::emu::statusTextUtf8 (velto::emu::statusInjectedFailure).c_str());
}

std::vector<std::string> EmulatedUnitContext::moduleRegisterRequests (int slot)
{
    std::vector<std::string> described;

    // Keeps GET and SET requests alike, in log order; slot 1 matches selector (1 << 7) | 3 = 131.
    for (const auto& request : emulator().requestLog())
        if (request.entity == velto::emu::entityModules && request.selector == moduleRegisterSelector (slot))
            described.push_back (describe (request));

    return described;
}

std::vector<std::vector<uint8_t>> EmulatedUnitContext::setBytes (int entity, int selector, int channel)
{
    std::vector<std::vector<uint8_t>> sent;

    // A request must be a SET and match all three keys; each match adds its whole byte list.
    for (const auto& request : emulator().requestLog())
        if (request.isSet && request.entity == entity && request.selector == selector && request.channel == channel)
            sent.push_back (request.bytes);

    return sent;
}

void EmulatedUnitContext::failModuleRegister (int slot, int registerIndex, int direction, int count)
{
    failControl (velto::emu::entityModules, moduleRegisterSelector (slot), registerIndex, direction, count);
}

// The direction and count go to the emulator unchanged.
void EmulatedUnitContext::failControl (int entity, int selector, int channel, int direction, int count)
{
    velto::emu::ControlFault fault;
    fault.entity = entity;
    fault.selector = selector;
    fault.channel = channel;
    fault.direction = direction;
    fault.count = count;
    emulator().injectFault (fault);
}

} // namespace velto::test
