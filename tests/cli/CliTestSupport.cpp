/*
 * Helpers for the command-line tests: capturing what a function writes to std::cout, reading
 * golden files, and staging a copy of veltocli with a chosen library in a temporary folder. Each
 * run of that copy gets XDG runtime, state and config variables, and the emulator state folder,
 * all pointing inside the same folder.
 */
#include "CliTestSupport.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace velto::test
{

std::string captureStandardOutput (const std::function<void()>& function)
{
    std::ostringstream captured;
    // Swapping the stream buffer redirects everything written to std::cout into the string stream
    // until the old buffer is put back.
    auto* previous = std::cout.rdbuf (captured.rdbuf());
    function();
    std::cout.rdbuf (previous);
    return captured.str();
}

std::string readGoldenFile (const std::string& name)
{
    std::ifstream in (std::string (VELTO_CLI_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void copyFile (const std::string& from, const std::string& to)
{
    {
        std::ifstream in (from, std::ios::binary);
        std::ofstream out (to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }

    // The mask clears group and other write bits, for example 0775 becomes 0755 and 0644 stays
    // 0644.
    struct stat info;
    ::stat (from.c_str(), &info);
    ::chmod (to.c_str(), info.st_mode & 0755);
}

InstalledProgram::InstalledProgram (const std::string& libraryToInstall)
{
    copyFile (VELTO_CLI_PROGRAM, folder / "veltocli");
    copyFile (libraryToInstall, folder / "libVeltoAPI.so");
    // The subfolders must exist before run, which uses them as the working folder and in the
    // environment.
    for (const auto* name : {"work", "runtime", "state", "config"})
        ::mkdir ((folder / name).c_str(), 0700);
}

ProcessOutcome InstalledProgram::run (const std::vector<std::string>& arguments) const
{
    // Every path lies inside the temporary folder, so the program's runtime, state and settings
    // files never reach the user's own folders.
    const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", folder / "runtime"},
                                                         {"XDG_STATE_HOME", folder / "state"},
                                                         {"VELTO_EMU_STATE_DIR", folder / "state/velto-emu"},
                                                         {"XDG_CONFIG_HOME", folder / "config"}};
    return runProcess (folder / "veltocli", arguments, environment, folder / "work");
}

} // namespace velto::test
