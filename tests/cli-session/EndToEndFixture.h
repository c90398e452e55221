#pragma once

#include "helpers/ProcessRunner.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#if VELTO_HAVE_EMULATOR_CONTROL
    #include "driver/EmulatorControl.h"
#endif

namespace velto::test
{

/** Runs the real veltocli, with the real VeltoAPI and the emulating driver beside it,
    against a private emulator state folder holding the units a test asks for, with
    private runtime, state and settings folders. Tests skip while any of those is not built.
*/
class CliEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override;

    /** Replaces the emulated units by one unit of this profile. */
    void useUnit (const std::string& profile);

    /** Runs veltocli in the work folder; returns its output after the banner. */
    std::vector<std::string> veltocli (const std::vector<std::string>& arguments) const;

    /** The last line a run printed (its failure text, when it failed). */
    std::string lastLine (const std::vector<std::string>& arguments) const;

    /** The text of a file in the work folder. */
    std::string readWorkFile (const std::string& name) const;

    std::string workPath (const std::string& name) const { return work / name; }

#if VELTO_HAVE_EMULATOR_CONTROL
    velto::emu::Emulator& emulator()
    {
        return emulatorFolder->emulator();
    }

    /** How many SET requests reached the unit since the log was last cleared. */
    int countWrites();
#endif

    /** The private emulator, runtime, state and settings folders for a program the test starts. */
    std::map<std::string, std::string> programEnvironment() const;

    TempFolder work;

private:
#if VELTO_HAVE_EMULATOR_CONTROL
    std::unique_ptr<velto::emu::ScopedEmulatorFolder> emulatorFolder;
#endif
};

} // namespace velto::test
