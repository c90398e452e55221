#pragma once

#include <string>

namespace velto
{

/** The running kernel's release as the system reports it (uname's release field, for
    example "6.1.0-18-amd64"); empty when the system does not say.
*/
std::string getKernelRelease();

} // namespace velto
