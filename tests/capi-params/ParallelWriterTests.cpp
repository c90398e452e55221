// Writers in separate processes, each owning one setting of one module register, let
// go together round after round: after every round the register must hold every
// writer's setting, counted from the emulated unit's register.
#include "ApiFixture.h"
#include "driver/LoadedDriver.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace velto::test;
using namespace QVMParameter;

namespace
{
/** One writer: its parameter, the two values it sets in turn, and where they land. */
struct Writer
{
    int parameterId;
    int values[2];
    int shift;
    uint16_t mask; // of the field, before the shift
};

struct Case
{
    const char* profile;
    int slot;
    int reg;
    uint16_t otherBits; // bits no writer owns, which must survive every round
    std::vector<Writer> writers;
};

uint16_t registerFor (const Case& c, int valueIndex)
{
    auto word = c.otherBits;

    for (const auto& w : c.writers)
        word = static_cast<uint16_t> ((word & ~(w.mask << w.shift)) | ((w.values[valueIndex] & w.mask) << w.shift));

    return word;
}

const std::string peerProgram = programFolder() + "/capi_register_writer";

/** Starts every writer, lets them go together once all are ready, and waits for them. */
bool runRound (const Case& c, int valueIndex)
{
    int go[2];

    if (::pipe (go) != 0)
        return false;

    std::vector<pid_t> writers;

    for (const auto& w : c.writers)
    {
        std::vector<std::string> arguments{peerProgram, std::to_string (go[0]), std::to_string (go[1]), std::to_string (c.slot), std::to_string (w.parameterId), std::to_string (w.values[valueIndex])};
        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);
        pid_t pid = -1;

        if (::posix_spawn (&pid, peerProgram.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
            writers.push_back (pid);
    }

    ::close (go[1]);
    bool allTaken = writers.size() == c.writers.size();

    for (auto pid : writers)
    {
        int status = 0;
        allTaken = ::waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0 && allTaken;
    }

    ::close (go[0]);
    return allTaken;
}

class ParallelWriters : public ApiFixture
{
protected:
    void SetUp() override
    {
        start ("default");
        QVM_shutdown(); // the writers are the only ones at work
    }
};
} // namespace

TEST_F (ParallelWriters, NoSettingOfOneRegisterIsLost)
{
    const Case cases[] = {
        // Each set of the combination module is a read-modify-write of register 4.
        {"default", 1, 4, 0x2000, {{DC5V_POWER_ENABLED, {1, 0}, 15, 0x1}, {VARIABLE_DC_POWER_ENABLED, {0, 1}, 14, 0x1}, {TARGET_MILLIVOLTS, {1200, 4700}, 0, 0x1FFF}}},
        // TDM settings reach the control register when each writer shuts down.
        {"tdm", 0, 1, 0x0D4E, {{SCLK_POL, {1, 0}, 5, 0x1}, {ShiftEnabled, {0, 1}, 7, 0x1}, {CLOCK_SINK, {1, 0}, 9, 0x1}, {LogicLevelToggle, {0, 1}, 15, 0x1}}},
    };

    constexpr int rounds = 30;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        emulator().reset (std::vector<std::string>{c.profile});
        int lostRounds = 0;

        for (int round = 0; round < rounds; ++round)
        {
            const int valueIndex = round % 2;
            emulator().setModuleRegister (1, c.slot, c.reg, registerFor (c, 1 - valueIndex));
            ASSERT_TRUE (runRound (c, valueIndex)) << "round " << round;

            const auto held = emulator().getModuleRegister (1, c.slot, c.reg);
            lostRounds += held == registerFor (c, valueIndex) ? 0 : 1;
            EXPECT_EQ (held, registerFor (c, valueIndex)) << "round " << round;
        }

        EXPECT_EQ (lostRounds, 0);
    }
}
