// The process runner of the tests: a program that does not end is killed at the
// runner's limit, and the test fails with what the program printed.
#include "helpers/ProcessRunner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using velto::test::ProcessOutcome;
using velto::test::runProcess;

TEST (ProcessRunner, KillsAProgramPastItsLimitAndFailsWithWhatItPrinted)
{
    ::testing::TestPartResultArray failures;
    ProcessOutcome outcome;

    {
        ::testing::ScopedFakeTestPartResultReporter reporter (::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        outcome = runProcess ("/bin/sh", {"-c", "echo started; echo complaint >&2; exec sleep 600"}, {}, {}, 300);
    }

    EXPECT_TRUE (outcome.timedOut);
    EXPECT_EQ (outcome.exitStatus, -1);
    EXPECT_EQ (outcome.standardOutput, "started\n");
    EXPECT_EQ (outcome.standardError, "complaint\n");

    ASSERT_EQ (failures.size(), 1);
    const std::string message = failures.GetTestPartResult (0).message();
    EXPECT_NE (message.find ("/bin/sh -c echo started"), std::string::npos) << message;
    EXPECT_NE (message.find ("killed"), std::string::npos) << message;
    EXPECT_NE (message.find ("started\n"), std::string::npos) << message;
    EXPECT_NE (message.find ("complaint\n"), std::string::npos) << message;
}
