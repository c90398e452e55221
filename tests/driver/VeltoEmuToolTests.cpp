/*
 * Runs the veltoemu command-line tool as its own process against the private emulator state folder
 * of each test. Each command is then checked two ways: through the Emulator's own view of the
 * state, and through the driver library this process loaded. Malformed commands must end with a
 * nonzero exit and some text. runTool turns a command line into words and gathers the tool's exit
 * code and output.
 */
#include "LoadedDriver.h"

#include "helpers/ProcessRunner.h"

#include "driver/EmulatorControl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace velto::emu;

namespace
{
struct ToolRun
{
    // Stays -1 only if the outcome gives no exit status.
    int exitCode = -1;
    std::string output;
};

/** Runs veltoemu (beside the test program) on the current state folder; the arguments
    are the words of the text. Standard error follows standard output in the output.
*/
ToolRun runTool (const std::string& arguments)
{
    std::vector<std::string> words;
    std::istringstream stream (arguments);

    // Splitting on whitespace means no argument can contain a space; an empty text runs the tool
    // with no arguments at all.
    for (std::string word; stream >> word;)
        words.push_back (word);

    const auto outcome = velto::test::runProcess (velto::test::programFolder() + "/veltoemu", words);
    // Standard error is appended after standard output, so an exact match such as "0x8123\n" also
    // proves nothing went to standard error.
    return {outcome.exitStatus, outcome.standardOutput + outcome.standardError};
}
} // namespace

TEST (VeltoEmuTool, SetsUpEveryProfile)
{
    ScopedEmulatorFolder folder;

    // Each reset replaces all units, so exactly one unit of the named profile must remain after
    // each pass.
    for (const auto& [name, description] : profileDescriptions())
    {
        const auto run = runTool ("reset " + name);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto units = folder.emulator().listUnits();
        ASSERT_EQ (units.size(), 1u);
        EXPECT_EQ (units[0].profile.name, name);
    }

    // One reset with three profiles gives three units in the order given. "fw=4037" is read as
    // 0x4037, "slots=h-" puts a headphone module in the first slot, and "actual=11,1" sets the
    // actual types of two slots.
    EXPECT_EQ (runTool ("reset ztq default:fw=4037:slots=h- tdm:actual=11,1").exitCode, 0);
    const auto units = folder.emulator().listUnits();
    ASSERT_EQ (units.size(), 3u);
    EXPECT_EQ (units[1].profile.firmwareVersion, 0x4037u);
    EXPECT_EQ (units[1].profile.moduleTypes[0], moduleHeadphone);
    EXPECT_EQ (units[2].profile.moduleTypes[0], moduleTdm);
    EXPECT_EQ (units[2].profile.actualModuleTypes[0], 11);
    EXPECT_EQ (units[2].profile.actualModuleTypes[1], moduleAnalog);

    // Each of these reset arguments must be refused with a nonzero exit.
    for (auto refused : {"tdm:actual=11", "tdm:actual=11,256", "tdm:actual=a,1"})
        EXPECT_NE (runTool (std::string ("reset ") + refused).exitCode, 0) << refused;
}

TEST (VeltoEmuTool, CommandsReachTheState)
{
    ScopedEmulatorFolder folder;
    auto& emu = folder.emulator();

    // A register written by the tool must read back the same through the emulator and through the
    // tool, which prints it in hex.
    EXPECT_EQ (runTool ("register 1 1 7 0x8123").exitCode, 0);
    EXPECT_EQ (emu.getModuleRegister (1, 1, 7), 0x8123);
    EXPECT_EQ (runTool ("register 1 1 7").output, "0x8123\n");

    EXPECT_EQ (runTool ("unplug 1").exitCode, 0);
    EXPECT_FALSE (emu.getUnit (1).present);
    EXPECT_EQ (runTool ("replug 1").exitCode, 0);
    EXPECT_TRUE (emu.getUnit (1).present);

    EXPECT_EQ (runTool ("name 1 Bench").exitCode, 0);
    EXPECT_EQ (emu.getUnit (1).profile.storedName, "Bench");

    // The injected fault makes the driver return 0xE0000001 for a SET on entity 161, selector 130,
    // channel 2. The request log records that status together with the sent gain byte, 10 written
    // as 0a.
    EXPECT_EQ (runTool ("fault 161 130 2 3 e0000001 set").exitCode, 0);
    const auto device = velto::test::driver().open();
    uint8_t gain = 10;
    EXPECT_EQ (velto::test::driver().TUSBAUDIO_AudioControlRequestSet (device, 161, 1, 130, 2, &gain, 1, nullptr, 1000), 0xE0000001u);
    EXPECT_NE (runTool ("log").output.find ("SET entity 161 selector 130 channel 2 length 1 status e0000001 bytes 0a"), std::string::npos);

    // Negative and oversized numbers are refused, not wrapped (an image of size -4 would take 4 GiB).
    const auto image = folder.getPath() + "/image.bin";

    // 4294967297 is one more than the largest 32-bit value, so it would become 1 if cut to 32
    // bits. Every entry, the empty one included, must fail and print something.
    const std::vector<std::string> badCommands{"", "bogus", "register 1", "register 9 0 0", "reset nosuch", "meter 1 sideways 0 0.5", "unplug x", "unplug -1", "unplug 4294967297", "register 1 1 7 -1", "image 5000 -4 " + image, "image 5000 99999999999 " + image, "image 5000 4000000000 " + image};

    for (const auto& bad : badCommands)
    {
        const auto run = runTool (bad);
        EXPECT_NE (run.exitCode, 0) << bad;
        EXPECT_FALSE (run.output.empty()) << bad;
    }
}
