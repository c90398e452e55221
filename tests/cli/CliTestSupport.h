#pragma once

#include "helpers/ProcessRunner.h"
#include "helpers/TempFolder.h"

#include <functional>
#include <string>

namespace velto::test
{

/** Runs the function and returns what it wrote to std::cout. */
std::string captureStandardOutput (const std::function<void()>& function);

/** The content of a golden file of the command-line tests. */
std::string readGoldenFile (const std::string& name);

/** Copies a file, keeping it writable by its owner only (as an installed file is). */
void copyFile (const std::string& from, const std::string& to);

/** A private folder holding a copy of veltocli and, beside it as libVeltoAPI.so,
    the given library: the program binds that library before any other. The program
    runs with private runtime, state and settings folders inside it.
*/
class InstalledProgram
{
public:
    explicit InstalledProgram (const std::string& libraryToInstall);

    /** Runs the copy with the arguments in the folder's own working subfolder. */
    ProcessOutcome run (const std::vector<std::string>& arguments) const;

    const std::string& getFolder() const { return folder.getPath(); }

private:
    TempFolder folder;
};

} // namespace velto::test
