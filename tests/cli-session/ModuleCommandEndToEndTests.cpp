// The c, headphone and tdm commands end to end: confirmations, refusals and the
// module registers they leave behind.
#include "EndToEndFixture.h"

using velto::test::CliEndToEnd;

#if VELTO_HAVE_EMULATOR_CONTROL

namespace
{
struct CommandCase
{
    std::vector<std::string> arguments;
    std::string lastLine;
};
} // namespace

// The cases run in order against one emulated unit, so each may depend on what the cases before it
// left behind.
TEST_F (CliEndToEnd, CombinationCommandLinesAndRefusals)
{
    // A query sees what an earlier case set: the bare --aux-out reads back the a5 written just
    // before it. The threshold of 100 mA passes only after the run before it left the measurement
    // maximum at 100 mA, even though that run's own threshold was refused.
    const CommandCase cases[] = {
        {{"c", "--variable-dc-mv=500"}, "Variable DC power supply voltage out of range: 500 mV"},
        {{"c", "--variable-dc-mv=5000"}, "Set slot 2 variable DC power output voltage to 5000 mV"},
        {{"c", "--aux-out=1FF"}, "Invalid hexadecimal value 1FF"},
        {{"c", "--aux-out=1ff"}, "Invalid value 1ff"},
        {{"c", "--aux-out=0xa5"}, "Set slot 2 AUX out to a5"},
        {{"c", "--aux-out"}, "slot 2 AUX out is a5"},
        {{"c", "--aux-in=3"}, "Unexpected value 3"},
        {{"c", "--dc-current-measurement-max=1"}, "Set slot 2 DC current measurement max to 1.25 mA"},
        {{"c", "--dc-current-measurement-max"}, "slot 2 DC current measurement maximum amperes is 1.25 mA"},
        {{"c", "--dc-current-measurement-max=0.25"}, "Set slot 2 DC current measurement max to 250 uA"},
        {{"c", "--dc-current-measurement-max=0.2"}, "DC current measurement max value out of range: 200 uA"},
        {{"c", "--overcurrent-threshold=100"}, "Overcurrent threshold of 100 mA is too high; maximum DC current measurement is 250 uA."},
        {{"c", "--dc-current-measurement-max=100", "--overcurrent-threshold=200"}, "Overcurrent threshold of 200 mA is too high; maximum DC current measurement is 100 mA."},
        {{"c", "--overcurrent-threshold=100"}, "Set slot 2 overcurrent threshold to 100 mA"},
        {{"c", "--overcurrent-threshold"}, "Overcurrent threshold for slot 2 is 100 mA"},
        {{"c", "--dc-current-measurement-max", "--overcurrent-threshold=10"}, "Overcurrent threshold of 10.0 mA is too high; maximum DC current measurement is 0.00 uA."},
        {{"c", "--slot=3", "--aux-out=ff"}, "Invalid module slot specified"},
        {{"c", "--slot=1", "--aux-out=ff"}, "Not supported for this QVM"},
        {{"c", "--slot=1", "--dc-current-measurement-max=250"}, "QVM-C module not found for slot 1"},
        {{"headphone", "--hp-channel=left"}, "QVM-H module not found"},
        {{"tdm", "--bits-per-frame=64"}, "QVM-T module not found"},
    };

    // On the default unit slot 1 holds the analog module, which is why the slot 1 cases are
    // refused. Each failure is tagged with its last argument so the failing case can be told
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ (lastLine (c.arguments), c.lastLine) << c.arguments.back();

    // Two settings in one run print one line each, the voltage before the switch, and both go to
    // the combination module in slot 2.
    const auto lines = veltocli ({"c", "--variable-dc=on", "--variable-dc-mv=3300"});
    EXPECT_EQ (lines, (std::vector<std::string>{"Set slot 2 variable DC power output voltage to 3300 mV", "Enabled slot 2 variable DC power"}));
    // The mask drops register bits this run does not touch. What remains must be 0x4000 with 3300
    // in the low bits, which hold values up to 0x0FFF.
    EXPECT_EQ (emulator().getModuleRegister (1, 1, 4) & 0x5FFF, 0x4000 | 3300);
}

TEST_F (CliEndToEnd, HeadphoneCommandLinesAndRefusals)
{
    useUnit ("headphone");

    // Channel names are taken in short or long form and in either case (R, l), and hp works as the
    // same command. The bare --headphone-impedance-channel reports what --hp-channel last set.
    // This unit has no combination module, so the c command is refused.
    const CommandCase cases[] = {
        {{"headphone", "--hp-channel=R"}, "Set slot 2 headphone impedance channel to right"},
        {{"headphone", "--headphone-impedance-channel"}, "slot 2 headphone impedance channel is right"},
        {{"headphone", "--hp-channel=middle"}, "Invalid channel parameter"},
        {{"headphone", "--slot=1", "--hp-channel=left"}, "QVM-H module not found for slot 1"},
        {{"hp", "--hp-channel=l"}, "Set slot 2 headphone impedance channel to left"},
        {{"c", "--aux-out"}, "QVM-C module not found"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lastLine (c.arguments), c.lastLine) << c.arguments.back();
}

TEST_F (CliEndToEnd, TDMCommandRulesAndTheWriteAtTheEnd)
{
    useUnit ("tdm");
    // Read before any case runs, so the end of the test can show that some run changed the control
    // register.
    const auto controlBefore = emulator().getModuleRegister (1, 0, 1);

    // The first case shows slot 1 starting in clock sink mode. Clock-mode names must be lower
    // case, so Sink is refused, while the logic level accepts a trailing V. A bare --slot is
    // refused as an invalid slot, and the last case fails because slot 2 holds no TDM module.
    const CommandCase cases[] = {
        {{"tdm", "--clock-mode"}, "slot 1 clock mode is sink"},
        {{"tdm", "--bits-per-frame=128", "--bits-per-word=24"}, "24 bits/word only supported for 256 bits/frame"},
        {{"tdm", "--fsync-width=0"}, "FSYNC width must be less than the number of bits per frame"},
        {{"tdm", "--logic-level=5"}, "Valid levels are 1.8 or 3.3V. For example: --logic-level=1.8"},
        {{"tdm", "--logic-level=1.85"}, "Invalid logic level:1.85"},
        {{"tdm", "--logic-level=1.8V"}, "Set slot 1 logic level to 1.8 V"},
        {{"tdm", "--clock-mode=Sink"}, "Valid clock modes are source or sink. For example, --clock-mode=source"},
        {{"tdm", "--clock-mode=source", "--out-shift-enabled=on"}, "Audio output shift requires clock sink mode"},
        {{"tdm", "--clock-mode", "--out-shift-enabled=on"}, "Audio output shift requires clock sink mode"},
        {{"tdm", "--out-shift-enabled=maybe"}, "Invalid boolean parameter"},
        {{"tdm", "--out-shift-bits=8"}, "Invalid value for audio data shift: 8"},
        {{"tdm", "--in-shift-bits=3"}, "Audio input shift requires clock source mode"},
        {{"tdm", "--out-phase-delay=on"}, "Cannot set output phase delay in clock sink mode"},
        {{"tdm", "--invert-sclk=yes"}, "Set slot 1 SCLK inversion to inverted"},
        {{"tdm", "--out-shift-enabled=on"}, "Enabled slot 1 OUT shift"},
        {{"tdm", "--slot", "--bits-per-frame"}, "Invalid module slot specified"},
        {{"tdm", "--slot=2", "--clock-mode=sink", "--bits-per-frame=64", "--fsync-width=1", "--fsync-position=0"}, "QVM-T module not found for slot 2"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lastLine (c.arguments), c.lastLine) << c.arguments.back();

    // A frame length written in a run that then fails still reaches the module at the end.
    EXPECT_EQ (veltocli ({"tdm", "--bits-per-frame=128", "--in-phase-delay=on", "--clock-mode=source"}),
               (std::vector<std::string>{"Set slot 1 clock mode to source mode", "Set slot 1 bits per frame to 128", "Cannot set input phase delay in clock source mode"}));
    // Bits 2 and 3 hold the frame-length field, 2 for 128 bits, and bit 9 must be clear after the
    // switch to clock source. The printed lines show the clock mode was set before the frame
    // length even though it was given last.
    const auto control = emulator().getModuleRegister (1, 0, 1);
    EXPECT_EQ ((control >> 2) & 3, 2) << "128 bits per frame";
    EXPECT_EQ ((control >> 9) & 1, 0) << "clock source";
    EXPECT_NE (control, controlBefore);
}

#endif
