#include "ApiFixture.h"

#include <cstdlib>
#include <dlfcn.h>

namespace velto::test
{

void ApiFixture::start (const std::string& profile)
{
    // The emulating driver keeps its process-wide instance until the process ends;
    // unmapping it after each shutdown would make the leak checker report that
    // instance, so the tests hold it loaded, as a long-running host would.
    static void* const driverPin = ::dlopen (VELTO_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (driverPin, nullptr) << ::dlerror();

    emulatorFolder = std::make_unique<velto::emu::ScopedEmulatorFolder> (std::vector<std::string>{profile});
    QVM_initialize();
    emulator().clearRequestLog();
}

void ApiFixture::TearDown()
{
    QVM_shutdown();
}

std::vector<velto::emu::RequestRecord> ApiFixture::setRequests()
{
    std::vector<velto::emu::RequestRecord> sets;

    for (const auto& request : emulator().requestLog())
        if (request.isSet)
            sets.push_back (request);

    return sets;
}

std::string ApiFixture::lastError()
{
    char text[512] = {};
    QVM_getErrorString (text, sizeof (text));
    return text;
}

std::vector<uint8_t> wordBytes (uint16_t value)
{
    return {static_cast<uint8_t> (value & 0xff), static_cast<uint8_t> (value >> 8)};
}

} // namespace velto::test
