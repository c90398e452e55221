/*
 * Checks the driver's entry points within one process: versions, enumeration and handles, sample
 * rates, ASIO settings, stream-format profiles, unplugging, and injected failures. Most tests
 * build a folder from profile names, call driver() and compare its answers with the emulator's
 * view of the same units. The variant tests load the variant libraries by path with dlopen. Each
 * variant is named after the one entry point it must lack. They count the exported symbols through
 * the VELTO_DRIVER_ENTRY_POINTS X-macro.
 */
#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"
#include "platform/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace velto::emu;
using velto::test::driver;

namespace
{
// Maps each char to the char16_t of the same value, which matches only for ASCII text; for
// example, "ab" becomes u"ab". The text must be NUL-terminated.
std::u16string wide (const char* text)
{
    std::u16string result;

    while (*text != 0)
        result += char16_t (*text++);

    return result;
}
} // namespace

TEST (DriverFunctions, VersionDriverInfoAndDeviceIdentity)
{
    ScopedEmulatorFolder folder ({"default", "usb-mode"});
    auto& d = driver();
    // Major 5 and minor 7 sit in the upper and lower 16 bits, matching the checks that follow.
    EXPECT_EQ (d.TUSBAUDIO_GetApiVersion(), 0x50007u);
    // CheckApiVersion returns non-zero for the version the library has and 0 for the newer 6.0.
    EXPECT_NE (d.TUSBAUDIO_CheckApiVersion (5, 7), 0u);
    EXPECT_EQ (d.TUSBAUDIO_CheckApiVersion (6, 0), 0u);

    DriverInfo info{};
    ASSERT_EQ (d.TUSBAUDIO_GetDriverInfo (&info), 0u);
    EXPECT_EQ (info.apiVersionMajor, 5u);
    EXPECT_NE (info.driverVersionMajor, 0u);

    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    // One unit per profile name given to the folder.
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceCount(), 2u);
    DriverHandle first = 0, second = 0;
    ASSERT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (0, &first), 0u);
    ASSERT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (1, &second), 0u);
    EXPECT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (2, &second), uint32_t (statusInvalidDeviceIndex));

    // Starts at 9, so a call that leaves the output untouched cannot pass as mode 0.
    uint32_t mode = 9;
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceUsbMode (first, &mode), 0u);
    EXPECT_EQ (mode, 0u);
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceUsbMode (second, &mode), 0u);
    EXPECT_EQ (mode, 1u);

    char16_t id[driverInstanceIdChars] = {};
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceInstanceIdString (first, id, driverInstanceIdChars), 0u);
    EXPECT_EQ (std::u16string (id), wide (folder.emulator().getUnit (1).deviceInstanceId.c_str()));
    // A five-character buffer is too small for the id.
    EXPECT_EQ (d.TUSBAUDIO_GetDeviceInstanceIdString (first, id, 5), uint32_t (statusBufferTooSmall));
}

TEST (DriverFunctions, SampleRateFollowsTheModules)
{
    ScopedEmulatorFolder folder ({"default", "mic"});
    auto& d = driver();
    // Device indices 0 and 1 are units 1 and 2, as the emulator checks at the end show.
    const auto qvm = d.open (0), withMicModule = d.open (1);

    uint32_t rate = 0;
    ASSERT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (qvm, &rate), 0u);
    EXPECT_EQ (rate, 48000u);
    EXPECT_EQ (d.TUSBAUDIO_SetSampleRate (qvm, 192000), 0u);
    // Each unit has its own accepted rates. Unit 1 takes 192000 but not 12345, and unit 2 rejects
    // 96000 but takes 44100.
    EXPECT_EQ (d.TUSBAUDIO_SetSampleRate (qvm, 12345), uint32_t (statusSampleRateRejected));
    EXPECT_EQ (d.TUSBAUDIO_SetSampleRate (withMicModule, 96000), uint32_t (statusSampleRateRejected));
    EXPECT_EQ (d.TUSBAUDIO_SetSampleRate (withMicModule, 44100), 0u);
    EXPECT_EQ (folder.emulator().getUnit (1).sampleRate, 192000u);
    EXPECT_EQ (folder.emulator().getUnit (2).sampleRate, 44100u);
}

TEST (DriverFunctions, AsioInstance)
{
    ScopedEmulatorFolder folder;
    auto& d = driver();
    DriverAsioInstanceInfo info{};
    // Only ASIO instance 0 exists in the default folder.
    EXPECT_EQ (d.TUSBAUDIO_GetASIOInstanceInfo (1, &info), uint32_t (statusNoAsioInstance));
    ASSERT_EQ (d.TUSBAUDIO_GetASIOInstanceInfo (0, &info), 0u);
    EXPECT_EQ (info.preferredBufferSize, 512u);
    EXPECT_EQ (info.flags & driverAsioSafeModeFlag, 0u);
    ASSERT_EQ (info.bufferSizeCount, 7u);
    EXPECT_EQ (info.bufferSizes[2], 128u);

    // An instance id that does not match is an invalid parameter. A size of 100, which is not in
    // the list, is rejected.
    EXPECT_EQ (d.TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId + 1, 256, 0), uint32_t (statusInvalidParameter));
    EXPECT_EQ (d.TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId, 100, 0), uint32_t (statusBufferSizeRejected));
    // A single call sets both the new size and the safe-mode flag.
    ASSERT_EQ (d.TUSBAUDIO_SetASIOBufferPreferredSize (0, info.instanceId, 256, driverAsioSafeModeFlag), 0u);
    ASSERT_EQ (d.TUSBAUDIO_GetASIOInstanceInfo (0, &info), 0u);
    EXPECT_EQ (info.preferredBufferSize, 256u);
    EXPECT_NE (info.flags & driverAsioSafeModeFlag, 0u);
}

TEST (DriverFunctions, SoundDeviceProfilesOfTheStreamFormats)
{
    ScopedEmulatorFolder folder;
    auto& d = driver();
    const auto device = d.open();
    DriverStreamFormat formats[driverMaxStreamFormats] = {};
    uint32_t count = 0;
    ASSERT_EQ (d.TUSBAUDIO_GetSupportedStreamFormats (device, 1, driverMaxStreamFormats, formats, &count), 0u);
    ASSERT_GE (count, 1u);
    const auto input = formats[0].formatId;
    EXPECT_EQ (formats[0].channelCount, 8u);
    ASSERT_EQ (d.TUSBAUDIO_GetSupportedStreamFormats (device, 0, driverMaxStreamFormats, formats, &count), 0u);
    const auto output = formats[0].formatId;
    EXPECT_NE (input, output);

    auto profileOf = [&] (uint32_t formatId)
    {
        // driverExtendedInfoSize / 2 UTF-16 units make exactly the driverExtendedInfoSize bytes
        // that the call is told it may fill.
        char16_t text[driverExtendedInfoSize / 2] = {};
        uint32_t length = 0;
        // The format id is the 4-byte input that selects which stream's profile is returned.
        EXPECT_EQ (d.TUSBAUDIO_GetExtendedInfo (device, driverExtendedInfoProfileName, &formatId, 4, text, driverExtendedInfoSize, &length), 0u);
        return std::u16string (text);
    };

    EXPECT_EQ (profileOf (input), u"rec");
    EXPECT_EQ (profileOf (output), u"plb");

    DriverSoundDeviceProfile entries[2] = {};
    entries[0].formatId = input;
    entries[1].formatId = output;
    // Copies 11 units: ten letters plus the terminator.
    std::memcpy (entries[0].name, u"rec_no_dev", 11 * sizeof (char16_t));
    std::memcpy (entries[1].name, u"plb_no_dev", 11 * sizeof (char16_t));
    ASSERT_EQ (d.TUSBAUDIO_SetSoundDeviceProfile (device, entries, 2), 0u);
    EXPECT_EQ (profileOf (input), u"rec_no_dev");
    EXPECT_EQ (folder.emulator().getSoundDeviceProfile (1, output), "plb_no_dev");

    // Copies "rec" with its terminator over the start of the output's name.
    std::memcpy (entries[1].name, u"rec", 4 * sizeof (char16_t)); // an output cannot take a recording profile
    EXPECT_EQ (d.TUSBAUDIO_SetSoundDeviceProfile (device, entries, 2), uint32_t (statusProfileRejected));
    // The rejected call leaves the output's profile as it was.
    EXPECT_EQ (profileOf (output), u"plb_no_dev");
}

TEST (DriverFunctions, UnpluggedUnitKillsItsHandles)
{
    ScopedEmulatorFolder folder;
    auto& d = driver();
    const auto device = d.open();
    uint32_t rate = 0;

    folder.emulator().unplug (1);
    // Unplugging invalidates the open handle, and enumeration no longer lists the unit.
    EXPECT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (device, &rate), uint32_t (statusDeviceNotPresent));
    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    EXPECT_EQ (d.TUSBAUDIO_GetDeviceCount(), 0u);

    folder.emulator().replug (1);
    // A replug does not revive the old handle. Only a fresh open works, and a value never handed
    // out is an invalid handle.
    EXPECT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (device, &rate), uint32_t (statusDeviceNotPresent));
    EXPECT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (d.open(), &rate), 0u);
    EXPECT_EQ (d.TUSBAUDIO_GetCurrentSampleRate (0xBAD, &rate), uint32_t (statusInvalidHandle));
}

TEST (DriverFunctions, InjectedCallFailures)
{
    ScopedEmulatorFolder folder;
    // The next two enumerations fail with the given code, and the third succeeds again.
    folder.emulator().failCall ("TUSBAUDIO_EnumerateDevices", 2, 0xE0000042);
    EXPECT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0xE0000042u);
    EXPECT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0xE0000042u);
    EXPECT_EQ (driver().TUSBAUDIO_EnumerateDevices(), 0u);
    // A name that matches no entry point, such as this partial one, is refused with an
    // EmulatorError.
    EXPECT_THROW (folder.emulator().failCall ("Enumerate", 1), EmulatorError);
}

TEST (DriverVariants, EachVariantLacksExactlyItsEntryPoint)
{
    const std::string built = VELTO_EMU_DRIVER_VARIANTS_TEXT;
    std::vector<std::string> variants;

    // Splits the comma-separated list. On the last item find returns npos, which min clamps to the
    // size, and start = end + 1 then ends the loop. For example, "A,B" gives "A" and "B".
    for (size_t start = 0; start < built.size();)
    {
        const auto end = std::min (built.find (',', start), built.size());
        variants.push_back (built.substr (start, end - start));
        start = end + 1;
    }

    EXPECT_FALSE (variants.empty());

    for (const auto& name : variants)
    {
        const auto* missing = name.c_str();
        const auto path = velto::test::programFolder() + "/variants/" + name + "/libveltoqvmapi_x64.so";
        auto* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << path;
        int bound = 0;

// Expands once per entry point, adding 1 for each symbol the variant exports.
#define VELTO_COUNT(ret, name, args) bound += ::dlsym (library, #name) != nullptr ? 1 : 0;
        VELTO_DRIVER_ENTRY_POINTS (VELTO_COUNT)
#undef VELTO_COUNT

        EXPECT_EQ (bound, 31) << missing;
        EXPECT_EQ (::dlsym (library, missing), nullptr) << missing;
    }
}

TEST (DriverVariants, MainLibraryExportsAllEntryPoints)
{
    int bound = 0;

// Counts the function pointers in the driver() table rather than symbols looked up in a library.
#define VELTO_COUNT(ret, name, args) bound += driver().name != nullptr ? 1 : 0;
    VELTO_DRIVER_ENTRY_POINTS (VELTO_COUNT)
#undef VELTO_COUNT

    EXPECT_EQ (bound, 32);
}

TEST (DriverVariants, UnloadingALibraryWithARunningWatcherIsClean)
{
    ScopedEmulatorFolder folder;
    // Uses the variant that lacks only QueryDeviceStatistics, so its PnP registration is still
    // present.
    const auto path = velto::test::programFolder() + "/variants/TUSBAUDIO_QueryDeviceStatistics/libveltoqvmapi_x64.so";
    velto::AutoResetEvent arrival, removal;

    for (int round = 0; round < 3; ++round)
    {
        auto* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << ::dlerror();
        auto registerPnp = reinterpret_cast<TUSBAUDIO_RegisterPnpNotification_Fn> (::dlsym (library, "TUSBAUDIO_RegisterPnpNotification"));
        ASSERT_NE (registerPnp, nullptr);
        // Registering starts the watcher. The handle is closed below with the registration still
        // in place.
        ASSERT_EQ (registerPnp (arrival.getDescriptor(), removal.getDescriptor(), nullptr, 0, 0), 0u);

        folder.emulator().unplug (1);
        EXPECT_TRUE (removal.wait (10000));
        folder.emulator().replug (1);
        EXPECT_TRUE (arrival.wait (10000));

        // dlclose must succeed in each of the three rounds, while the watcher has just delivered
        // events.
        EXPECT_EQ (::dlclose (library), 0);
    }
}
