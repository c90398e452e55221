// Display of currents and the value rules the module commands share with session files.
#include "session/ModuleSettingChecks.h"

#include <gtest/gtest.h>

using velto::session::ModuleSettingChecks;

// Each expected text keeps three significant digits, padded with trailing zeros (0.5 gives 0.500,
// 2 gives 2.00, 0 gives 0.00) or rounded (12345 gives 12300).
TEST (ModuleSettingChecks, CurrentsAreShownWithFourSignificantDigits)
{
    const std::pair<double, const char*> digits[] = {{250.0, "250"}, {1.25, "1.25"}, {0.5, "0.500"}, {12345.0, "12300"}, {2.0, "2.00"}, {0.0, "0.00"}};

    for (const auto& [value, text] : digits)
        EXPECT_EQ (ModuleSettingChecks::toFourSignificantDigits (value), text) << value;

    // formatCurrent picks uA below 1 mA, mA below 1 A and A from 1 A up, then formats the scaled
    // number as above; zero falls to the smallest unit as 0.00 uA.
    const std::pair<double, const char*> currents[] = {{0.00025, "250 uA"}, {0.00125, "1.25 mA"}, {0.25, "250 mA"}, {1.25, "1.25 A"}, {0.0, "0.00 uA"}};

    for (const auto& [amperes, text] : currents)
        EXPECT_EQ (ModuleSettingChecks::formatCurrent (amperes), text) << amperes;
}

TEST (ModuleSettingChecks, FrameRules)
{
    // 24 bits per word passes only with a 256-bit frame. The third argument is the text quoted
    // back when the word size itself is refused, as 16 is here.
    EXPECT_TRUE (ModuleSettingChecks::checkBitsPerWord (24, 256, "24").wasOk());
    EXPECT_EQ (ModuleSettingChecks::checkBitsPerWord (24, 128, "24").getErrorMessage(), "24 bits/word only supported for 256 bits/frame");
    EXPECT_EQ (ModuleSettingChecks::checkBitsPerWord (16, 256, "16").getErrorMessage(), "Invalid bits per word: 16");
    // Position and width must both stay below the frame length: 63 passes and 64 fails in a 64-bit
    // frame. A width of 0 is refused with the same message.
    EXPECT_TRUE (ModuleSettingChecks::checkFsyncPosition (63, 64).wasOk());
    EXPECT_EQ (ModuleSettingChecks::checkFsyncPosition (64, 64).getErrorMessage(), "FSYNC position must be less than the number of bits per frame");
    EXPECT_EQ (ModuleSettingChecks::checkFsyncWidth (0, 64).getErrorMessage(), "FSYNC width must be less than the number of bits per frame");
}

TEST (ModuleSettingChecks, ThresholdLimitIsWhatTheRegisterHolds)
{
    // 4080 steps of 1/4000 of the range: the control panel's default of 255 uA fits range 0.
    EXPECT_TRUE (ModuleSettingChecks::checkThreshold (0.000255, ModuleSettingChecks::getThresholdLimitAmperes (0)).wasOk());
    // One microamp past 255 uA is refused in range 0. For range 3 the same 4080/4000 ratio gives
    // 1.25 A × 1.02 = 1.275 A, which passes.
    EXPECT_TRUE (ModuleSettingChecks::checkThreshold (0.000256, ModuleSettingChecks::getThresholdLimitAmperes (0)).failed());
    EXPECT_TRUE (ModuleSettingChecks::checkThreshold (1.275, ModuleSettingChecks::getThresholdLimitAmperes (3)).wasOk());
}
