/*
 * Reads the kernel release through uname(), giving an empty string when the call fails.
 */
#include "KernelRelease.h"

#include <sys/utsname.h>

namespace velto
{

std::string getKernelRelease()
{
    struct utsname names = {};
    return ::uname (&names) == 0 ? std::string (names.release) : std::string();
}

} // namespace velto
