#pragma once

#include "capi/VeltoAPI.h"
#include "driver/EmulatorControl.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/**
    A library state on one emulated unit in private folders: the emulator's state
    and the broadcast bus (the emulator's scope names both, so a shutdown never
    reaches a running control panel).
    The request log starts empty after QVM_initialize.
*/
class ApiFixture : public ::testing::Test
{
protected:
    /** Resets the emulator to one unit of the profile and initialises the library. */
    void start (const std::string& profile);

    void TearDown() override;

    velto::emu::Emulator& emulator() { return emulatorFolder->emulator(); }

    /** The SET requests logged since the last clear, oldest first. */
    std::vector<velto::emu::RequestRecord> setRequests();

    /** The number of requests logged since the last clear. */
    size_t requestCount() { return emulator().requestLog().size(); }

    /** The last error text of the library. */
    static std::string lastError();

    /** The module register request's selector byte for a slot. */
    static int moduleRegisterSelector (int slot) { return (slot << 7) | 3; }

private:
    std::unique_ptr<velto::emu::ScopedEmulatorFolder> emulatorFolder;
};

/** The bytes of a 16-bit little-endian value. */
std::vector<uint8_t> wordBytes (uint16_t value);

} // namespace velto::test
