#pragma once

#include "helpers/ScopedEnvironment.h"
#include "helpers/TempFolder.h"

#include "driver/EmulatorControl.h"
#include "panel/core/CoreContext.h"
#include "panel/core/Settings.h"
#include "panel/core/TaskQueue.h"

#include <string>
#include <vector>

namespace velto::test
{

/**
    What the session's module configurations run on, built over one emulated unit:
    the unit list on the emulating driver beside the tests (unit 0 selected), a
    settings store and a task queue, each in private folders, and a message value.
    The request log starts empty.
*/
class EmulatedUnitContext
{
public:
    explicit EmulatedUnitContext (const std::string& profile);
    ~EmulatedUnitContext();

    velto::emu::Emulator& emulator() { return emulatorFolder.emulator(); }

    /** The selected unit. */
    QVMXUInterfaceWindows::Ptr getUnit() const;

    /** Takes the unit out of the list, so that no unit is selected. */
    void deselectUnit() { units.clear(); }

    /** The message value's text. */
    juce::String getMessage() const { return message.toString(); }

    /** The text the emulating driver gives for its injected failure. */
    static juce::String injectedFailureText();

    //==============================================================================
    /** The module register requests of a slot since the last clear, as "GET r" or
        "SET r=0xWORD" (lower-case hexadecimal, four digits).
    */
    std::vector<std::string> moduleRegisterRequests (int slot);

    /** The SET requests of one control since the last clear, as their byte lists. */
    std::vector<std::vector<uint8_t>> setBytes (int entity, int selector, int channel);

    /** Makes the next request of a module register fail (direction 1 GET, 2 SET). */
    void failModuleRegister (int slot, int registerIndex, int direction, int count = 1);

    /** Makes the next requests of a control fail. */
    void failControl (int entity, int selector, int channel, int direction, int count = 1);

    /** The selector of a slot's "module register" request. */
    static int moduleRegisterSelector (int slot) { return (slot << 7) | 3; }

private:
    TempFolder folder;
    ScopedEnvironmentVariable runtimeDirectory;
    velto::emu::ScopedEmulatorFolder emulatorFolder;

public:
    QVMXUInterfaces units;
    Settings settings;
    TaskQueue taskQueue;
    CoreContext context;
    juce::Value message;
};

} // namespace velto::test
