/*
 * Prepares each end-to-end CLI test with a scoped emulator folder reset to one "default" unit. A
 * test skips when the libraries or the emulator control API are not built. veltocli runs the
 * program in the work folder with that folder's environment and fails the test on any standard
 * error text. It strips the banner before returning the lines.
 */
#include "EndToEndFixture.h"

#include <juce_core/juce_core.h>

namespace velto::test
{

namespace
{
    // Both libraries are looked for in the folder holding the program.
    const juce::File binFolder = juce::File (VELTO_CLI_PROGRAM).getParentDirectory();

    bool isSuiteBuilt()
    {
        return binFolder.getChildFile ("libVeltoAPI.so").existsAsFile() && binFolder.getChildFile ("libveltoqvmapi_x64.so").existsAsFile();
    }

    /** Drops the program's banner, with the empty lines around it. */
    void dropBanner (std::vector<std::string>& lines)
    {
        const auto banner = std::find_if (lines.begin(), lines.end(), [] (const std::string& line)
                                          { return line.rfind ("Velto QVM Command-Line Interface", 0) == 0; });

        if (banner != lines.end())
            lines.erase (lines.begin(), banner + (banner + 1 != lines.end() && (banner + 1)->empty() ? 2 : 1));
    }
} // namespace

void CliEndToEnd::SetUp()
{
#if VELTO_HAVE_EMULATOR_CONTROL
    if (!isSuiteBuilt())
        GTEST_SKIP() << "libVeltoAPI.so or the emulating driver is not built";

    emulatorFolder = std::make_unique<velto::emu::ScopedEmulatorFolder>();
    useUnit ("default");
#else
    GTEST_SKIP() << "the emulator's control API is not built";
#endif
}

std::map<std::string, std::string> CliEndToEnd::programEnvironment() const
{
#if VELTO_HAVE_EMULATOR_CONTROL
    return emulatorFolder->getProgramEnvironment();
#else
    return {};
#endif
}

void CliEndToEnd::useUnit (const std::string& profile)
{
#if VELTO_HAVE_EMULATOR_CONTROL
    emulator().reset (std::vector<std::string>{profile});
    emulator().setMetersMoving (false);
#else
    juce::ignoreUnused (profile);
#endif
}

std::vector<std::string> CliEndToEnd::veltocli (const std::vector<std::string>& arguments) const
{
    const auto outcome = runProcess (VELTO_CLI_PROGRAM, arguments, programEnvironment(), work.getPath());
    // Non-empty standard error marks the test failed, but the output lines are still returned.
    EXPECT_EQ (outcome.standardError, "");
    auto lines = outcome.lines();
    dropBanner (lines);
    return lines;
}

std::string CliEndToEnd::lastLine (const std::vector<std::string>& arguments) const
{
    const auto lines = veltocli (arguments);
    return lines.empty() ? std::string() : lines.back();
}

std::string CliEndToEnd::readWorkFile (const std::string& name) const
{
    return juce::File (work / name).loadFileAsString().toStdString();
}

#if VELTO_HAVE_EMULATOR_CONTROL
int CliEndToEnd::countWrites()
{
    int writes = 0;

    // Only SET requests count; GET requests add nothing.
    for (const auto& request : emulator().requestLog())
        writes += request.isSet ? 1 : 0;

    return writes;
}
#endif

} // namespace velto::test
