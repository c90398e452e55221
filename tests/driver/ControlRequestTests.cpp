#include "LoadedDriver.h"

#include "driver/EmulatorControl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velto::emu;
using velto::test::LoadedDriver;

namespace
{
    LoadedDriver& driver()
    {
        static LoadedDriver loaded;
        return loaded;
    }

    struct Reply
    {
        DriverStatus status;
        std::vector<uint8_t> bytes;
    };

    Reply get (DriverHandle device, uint32_t entity, uint32_t selector, uint32_t channel, uint32_t length)
    {
        std::vector<uint8_t> bytes (length, 0xEE);
        uint32_t transferred = 0;
        const auto status = driver().TUSBAUDIO_AudioControlRequestGet (device, entity, 1, selector, channel, bytes.data(),
                                                                       length, &transferred, 1000);
        return { status, bytes };
    }

    DriverStatus set (DriverHandle device, uint32_t entity, uint32_t selector, uint32_t channel, std::vector<uint8_t> bytes)
    {
        return driver().TUSBAUDIO_AudioControlRequestSet (device, entity, 1, selector, channel, bytes.data(),
                                                          uint32_t (bytes.size()), nullptr, 1000);
    }
} // namespace

TEST (DriverEnumeration, DefaultStateIsOneQvmUnit)
{
    ScopedEmulatorFolder folder (std::vector<std::string> {});
    ::unlink ((folder.getPath() + "/state.txt").c_str());

    auto& d = driver();
    ASSERT_EQ (d.TUSBAUDIO_EnumerateDevices(), 0u);
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceCount(), 1u);

    DriverHandle device = 0;
    ASSERT_EQ (d.TUSBAUDIO_OpenDeviceByIndex (0, &device), 0u);

    DriverDeviceProperties properties {};
    ASSERT_EQ (d.TUSBAUDIO_GetDeviceProperties (device, &properties), 0u);
    EXPECT_EQ (properties.usbProductId, qvmProductId);
    EXPECT_EQ (properties.usbRevisionId, 0x5038u);

    const auto types = get (device, 161, 138, 0, 1);
    ASSERT_EQ (types.status, 0u);
    EXPECT_EQ (types.bytes[0], 0x71);
    EXPECT_EQ (d.TUSBAUDIO_CloseDevice (device), 0u);
}

TEST (DriverControls, ModuleRegisterRoundTrip)
{
    ScopedEmulatorFolder folder ({ "default" });
    const auto device = driver().open();

    ASSERT_EQ (set (device, 164, 131, 4, { 0xE4, 0x8C }), 0u);
    const auto reply = get (device, 164, 131, 4, 2);
    ASSERT_EQ (reply.status, 0u);
    EXPECT_EQ (reply.bytes, (std::vector<uint8_t> { 0xE4, 0x8C }));
    EXPECT_EQ (folder.emulator().getModuleRegister (1, 1, 4), 0x8CE4);
}
