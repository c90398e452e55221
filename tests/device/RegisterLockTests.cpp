// The per-unit register lock and the read-modify-write of module registers built on it.
#include "DeviceTestHelpers.h"
#include "helpers/TempFolder.h"

#include "device/UnitRegisterLock.h"

#include <gtest/gtest.h>

using namespace velto::test;

namespace
{
/** Points the runtime folder, where lock files live, at a private folder for the scope. */
struct PrivateRuntimeFolder
{
    // Keeps any existing value so that the destructor can put it back.
    PrivateRuntimeFolder()
    {
        if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
            previous = old;

        ::setenv ("XDG_RUNTIME_DIR", folder.getPath().c_str(), 1);
    }

    ~PrivateRuntimeFolder()
    {
        // An empty saved value leads to unsetting, so a variable that was set but empty comes back
        // unset.
        if (previous.empty())
            ::unsetenv ("XDG_RUNTIME_DIR");
        else
            ::setenv ("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }

    // Declared first, so the folder exists while the constructor body runs and is removed only
    // after the destructor has restored the variable.
    TempFolder folder;
    std::string previous;
};

const juce::String unitPath = "USB\\VID_7A5D&PID_00A0\\10000001";
} // namespace

TEST (RegisterLock, ReentrantForItsHolderExclusiveForAnyOtherHolderOfTheUnit)
{
    PrivateRuntimeFolder runtime;
    // Each lock gives up after 50 ms, which keeps the refused cases short.
    UnitRegisterLock held (unitPath, 50), sameUnit (unitPath, 50), otherUnit ("USB\\VID_7A5D&PID_00A0\\10000002", 50);

    ASSERT_TRUE (held.enter().wasOk());
    // Entering twice means it takes two exits to release.
    ASSERT_TRUE (held.enter().wasOk()) << "the holder takes it again";

    // Another lock object of the same unit stands for another process.
    const auto refused = sameUnit.enter();
    EXPECT_TRUE (refused.getErrorMessage().startsWith ("Unable to lock the unit's registers: Timed out after 50 ms")) << refused.getErrorMessage();

    // A different instance path is a different lock, so it is free while the first unit's lock is
    // held.
    ASSERT_TRUE (otherUnit.enter().wasOk());
    otherUnit.exit();

    held.exit();
    // One of the two entries is still open, so the lock stays held.
    EXPECT_TRUE (sameUnit.enter().failed()) << "held until the last exit";
    held.exit();

    {
        // The hold enters on construction and exits at the end of the scope; isHeld reports that
        // the entry succeeded.
        const UnitRegisterLock::ScopedHold hold (sameUnit);
        EXPECT_TRUE (hold.isHeld());
        EXPECT_TRUE (held.enter().failed());
    }

    EXPECT_TRUE (held.enter().wasOk());
    held.exit();
}

TEST (RegisterLock, EveryInstancePathGetsItsOwnSafeFileName)
{
    const auto a = UnitRegisterLock::lockNameFor ("USB\\VID_1&PID_2\\3");
    // Only the backslash and ampersand positions are swapped, so the name must encode more than
    // the letters.
    const auto b = UnitRegisterLock::lockNameFor ("USB&VID_1\\PID_2\\3");
    // A 400-character path must still give a short name.
    const auto longName = UnitRegisterLock::lockNameFor (juce::String::repeatedString ("/x", 200));

    EXPECT_NE (a, b) << "paths that differ only in their punctuation";
    EXPECT_TRUE (a.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-")) << a;
    EXPECT_TRUE (longName.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"));
    EXPECT_LT (longName.length(), 120);
}

TEST (RegisterLock, AModuleRegisterUpdateWritesOnlyAWordItCouldReadAndChange)
{
    PrivateRuntimeFolder runtime;
    velto::emu::ScopedEmulatorFolder emulator ({"default"});
    QVMXUInterfaces units (loadEmulator());
    auto unit = units.getUnit (0);
    ASSERT_NE (unit, nullptr);

    auto& emu = emulator.emulator();
    // Other bits are preset in the word, so the update must show that it keeps them.
    emu.setModuleRegister (1, 1, 4, 0x2000 | 1200);

    const auto setFiveVolts = [] (juce::uint16& word)
    {
        word |= 0x8000;
        return juce::Result::ok();
    };

    EXPECT_TRUE (unit->updateModuleRegister (1, 4, setFiveVolts).wasOk());
    // Read, change, write: the old bits stay and the callback's bit is added.
    EXPECT_EQ (emu.getModuleRegister (1, 1, 4), 0x8000 | 0x2000 | 1200);

    const auto countSets = [&emu]
    {
        int sets = 0;

        for (const auto& request : emu.requestLog())
            sets += request.isSet ? 1 : 0;

        return sets;
    };

    // Clearing the log makes countSets count only the SET requests made by the calls below.
    emu.clearRequestLog();
    // The callback's failure comes back unchanged, and nothing is written.
    const auto refused = unit->updateModuleRegister (1, 4, [] (juce::uint16&)
                                                     { return juce::Result::fail ("no such range"); });
    EXPECT_EQ (refused.getErrorMessage(), "no such range");

    velto::emu::ControlFault fault;
    fault.entity = 164;
    fault.direction = 1;
    // The injected fault makes the register read fail, and the update stops before any SET, as the
    // count of zero shows for both refusals.
    emu.injectFault (fault);
    EXPECT_TRUE (unit->updateModuleRegister (1, 4, setFiveVolts).getErrorMessage().startsWith ("Error getting module register"));
    EXPECT_EQ (countSets(), 0);

    // The unit's own lock is the one every process of the user shares for it.
    UnitRegisterLock otherProcess (unit->getDeviceInstanceId(), 50);
    {
        // While the unit holds its own lock, any lock on the same instance id times out.
        const UnitRegisterLock::ScopedHold hold (unit->getRegisterLock());
        EXPECT_TRUE (otherProcess.enter().failed());
    }
    EXPECT_TRUE (otherProcess.enter().wasOk());
    otherProcess.exit();
}
