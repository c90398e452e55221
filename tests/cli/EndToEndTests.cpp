// End-to-end runs of the real veltocli against the real VeltoAPI and the emulating
// driver, each with a fresh emulated unit. Skipped while those are not built.
#include "CliTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using velto::test::ProcessOutcome;
using velto::test::runProcess;
using velto::test::TempFolder;

namespace
{
const std::string binFolder = juce::File (VELTO_CLI_PROGRAM).getParentDirectory().getFullPathName().toStdString();

bool isSuiteBuilt()
{
    return juce::File (binFolder + "/libVeltoAPI.so").existsAsFile()
        && juce::File (binFolder + "/libveltoqvmapi_x64.so").existsAsFile();
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! isSuiteBuilt())
            GTEST_SKIP() << "libVeltoAPI.so or the emulating driver is not built yet";
    }

    ProcessOutcome veltocli (const std::vector<std::string>& arguments) const
    {
        return runProcess (VELTO_CLI_PROGRAM, arguments, { { "VELTO_EMU_STATE_DIR", state.getPath() } }, work.getPath());
    }

    TempFolder state, work;
};
} // namespace

TEST_F (EndToEnd, HelpListsTheCommands)
{
    const auto outcome = veltocli ({});
    EXPECT_EQ (outcome.standardError, "");
    EXPECT_EQ (outcome.exitStatus, 0);
    EXPECT_NE (outcome.standardOutput.find ("Command     Description"), std::string::npos);
}
