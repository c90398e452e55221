#pragma once

#include "driver/DriverApi.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace velto::test
{

/** The folder of the running test program, where the build puts the driver library. */
inline std::string programFolder()
{
    char path[4096] = {};
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    std::string text (path, length > 0 ? size_t (length) : 0);
    return text.substr (0, text.rfind ('/'));
}

/** The emulating driver library loaded with dlopen and bound by name, as the device layer does. */
struct LoadedDriver
{
    explicit LoadedDriver (const std::string& path = programFolder() + "/libveltoqvmapi_x64.so")
    {
        handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            throw std::runtime_error ("cannot load " + path + ": " + ::dlerror());

#define VELTO_BIND(ret, name, args) name = reinterpret_cast<name##_Fn> (::dlsym (handle, #name));
        VELTO_DRIVER_ENTRY_POINTS (VELTO_BIND)
#undef VELTO_BIND
    }

    ~LoadedDriver()
    {
        // Kept loaded: the library's watcher thread may still run in this process.
    }

    LoadedDriver (const LoadedDriver&) = delete;
    LoadedDriver& operator= (const LoadedDriver&) = delete;

    /** Enumerates and opens the device at index; throws when that fails. */
    DriverHandle open (uint32_t index = 0)
    {
        if (TUSBAUDIO_EnumerateDevices() != 0)
            throw std::runtime_error ("enumeration failed");

        DriverHandle device = 0;

        if (TUSBAUDIO_OpenDeviceByIndex (index, &device) != 0)
            throw std::runtime_error ("open failed");

        return device;
    }

    void* handle = nullptr;

#define VELTO_MEMBER(ret, name, args) name##_Fn name = nullptr;
    VELTO_DRIVER_ENTRY_POINTS (VELTO_MEMBER)
#undef VELTO_MEMBER
};

/** The library as this test program loaded it: one copy per process, as in a real program. */
inline LoadedDriver& driver()
{
    static LoadedDriver loaded;
    return loaded;
}

} // namespace velto::test
