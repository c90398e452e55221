// A writer process for the parallel-writer tests: one VeltoAPI state that sets one
// module parameter, started together with other writers.
//
//   capi_register_writer <go read fd> <go write fd> <slot> <parameter id> <value>
//
// It initialises VeltoAPI, closes its copy of the go pipe's write end and waits for
// the pipe to reach its end, which happens once every writer is ready and the test
// has let go. Then it sets the parameter and shuts the library down (TDM settings
// reach the module there). Exits 0 when the set was taken.
#include "capi/VeltoAPI.h"
#include "driver/LoadedDriver.h"

#include <cstdlib>
#include <unistd.h>

int main (int argc, char* argv[])
{
    if (argc != 6)
        return 2;

    const int goRead = std::atoi (argv[1]);
    const int goWrite = std::atoi (argv[2]);
    const int slot = std::atoi (argv[3]);
    const int parameterId = (int) std::strtol (argv[4], nullptr, 0);
    const int value = std::atoi (argv[5]);

    // Held loaded as a long-running host would, so that a sanitizer build's leak checker
    // does not take the driver's process-wide instance for a leak once VeltoAPI lets go.
    [[maybe_unused]] void* const driverPin = ::dlopen ((velto::test::programFolder() + "/libveltoqvmapi_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);

    QVM_initialize();
    ::close (goWrite);

    char ignored = 0;

    while (::read (goRead, &ignored, 1) > 0)
    {
    }

    const int result = QVM_setModuleIntParameter (slot, parameterId, value);
    QVM_shutdown();
    return result == 0 ? 0 : 1;
}
