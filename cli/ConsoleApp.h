#pragma once

#include "Library.h"

namespace velto::cli
{

/** The whole command-line program: banner, binding of VeltoAPI, dispatch of the
    command named by the first argument.

    Returns the process exit status: 0 when the command worked (or printed a
    usage or the help), 1 when the command failed, a setting VeltoAPI writes at
    shutdown did not arrive, or VeltoAPI could not be used, -4 when the first
    argument is an option instead of a command word.

    An argument that is not valid UTF-8 text ends the program with status 1 before
    anything is loaded: converting it would silently make another file name or value.
*/
int runConsoleApp (int argc, char* const* argv);

/** The same with a given argument list and binding (for tests). */
int runConsoleApp (const juce::ArgumentList& arguments, Library::Ptr library);

} // namespace velto::cli
