// Preloaded into veltocli by the benchmark. VeltoAPI waits on purpose (before it
// announces a unit-level change to a running control panel); a benchmark of the
// commands' own work leaves those waits out. A sleep asked for by code inside
// libVeltoAPI.so returns at once, and its length is appended, in nanoseconds, to the
// file named by VELTO_BENCH_SKIPPED_WAITS. Every other sleep runs as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace
{
using NanosleepFunction = int (*) (const timespec*, timespec*);

bool isCalledFromVeltoAPI (const void* returnAddress)
{
    Dl_info info{};
    return dladdr (returnAddress, &info) != 0 && info.dli_fname != nullptr && std::string (info.dli_fname).find ("libVeltoAPI.so") != std::string::npos;
}

void recordSkipped (const timespec* request)
{
    const char* path = getenv ("VELTO_BENCH_SKIPPED_WAITS");

    if (path == nullptr || request == nullptr)
        return;

    const auto nanoseconds = (long long) request->tv_sec * 1000000000LL + request->tv_nsec;
    const auto line = std::to_string (nanoseconds) + "\n";
    const int fd = open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    if (fd >= 0)
    {
        [[maybe_unused]] const auto written = write (fd, line.data(), line.size());
        close (fd);
    }
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int nanosleep (const timespec* request, timespec* remaining)
{
    if (isCalledFromVeltoAPI (__builtin_return_address (0)))
    {
        recordSkipped (request);
        return 0;
    }

    static const auto next = reinterpret_cast<NanosleepFunction> (dlsym (RTLD_NEXT, "nanosleep"));
    return next (request, remaining);
}
