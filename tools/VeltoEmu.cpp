/*
    veltoemu: sets up the emulated units behind libveltoqvmapi_x64.so.
    Every command is one call of the emulator control API on the state folder
    that the library uses (see "veltoemu help").
*/
#include "driver/EmulatorControl.h"
#include "driver/TEDSImageWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace velto::emu;

namespace
{
// Upper bound for the size argument of the image command, checked before any image is built.
constexpr uint32_t maxImageBytes = 64 * 1024 * 1024;

using Arguments = std::vector<std::string>;

// Printed by help, -h, --help or no command at all; the second case decides the exit status in
// main.
const char* const helpText =
    "usage: veltoemu [--folder DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "The state folder is DIR, else $VELTO_EMU_STATE_DIR, else $XDG_STATE_HOME/velto-emu\n"
    "or ~/.local/state/velto-emu. Units are named by their instance id (see list).\n"
    "\n"
    "  list                                   units with profile, firmware and presence\n"
    "  profiles                               the unit profiles\n"
    "  reset [PROFILE...]                     replace all units (default: one \"default\" unit)\n"
    "  plug PROFILE                           add a unit\n"
    "  replug ID | unplug ID                  bring a unit back / take it away\n"
    "  register ID SLOT REG [VALUE]           read or set a module register (any access)\n"
    "  control ID ENTITY SELECTOR CHANNEL [HEX]  read or set a control's stored bytes\n"
    "  meter ID in|out CHANNEL LEVEL          meter level, 0 to 1 of full scale\n"
    "  meters moving|still                    meters swing with time, or read their level\n"
    "  teds ID CHANNEL mic|none|HEX           TEDS memory of an input (HEX: 128 bytes)\n"
    "  name ID TEXT                           stored name in the calibration block\n"
    "  firmware ID VERSION                    firmware version (hexadecimal)\n"
    "  rate ID HZ                             sample rate, as if set by another program\n"
    "  asio SIZE [safe]                       preferred ASIO buffer size\n"
    "  fault ENTITY SELECTOR [CHANNEL] [COUNT] [STATUS] [get|set]\n"
    "                                         the next COUNT (1) matching requests fail\n"
    "  fail-call NAME [COUNT] [STATUS]        the next COUNT calls of an entry point fail\n"
    "  dfu-fault none|stall|fail [STATUS]     what the next firmware download does\n"
    "  dfu-timing PREPARE WRITE REBOOT        milliseconds of the DFU phases\n"
    "  flash-fault COUNT                      the next COUNT module flash writes land corrupted\n"
    "  clear-faults                           remove every fault\n"
    "  log [clear]                            print (or clear) the request log\n"
    "  image VERSION SIZE FILE [PRODUCT]      write a firmware image the DFU accepts\n"
    "\n"
    "Profile options follow the name: default:fw=4037:slots=ac:mode=1:name=Lab:teds=2\n"
    "(actual=11,1 sets the actual module type codes the slots report, e.g. tdm:actual=11,1)\n";

// Parses an unsigned 32-bit argument; base 0 lets strtoull pick the base from the prefix, so
// "0x10" is 16 and "010" is 8.
uint32_t number (const std::string& text, int base = 0)
{
    char* end = nullptr;
    errno = 0;
    // Leading whitespace and a '+' sign are still accepted by strtoull; only trailing characters
    // are rejected below.
    const auto value = std::strtoull (text.c_str(), &end, base);

    // strtoull takes "-1" as the largest value: a negative size must not become 4 GiB.
    if (text.empty() || *end != 0 || text.find ('-') != std::string::npos || errno == ERANGE
        || value > std::numeric_limits<uint32_t>::max())
        throw EmulatorError ("not a number from 0 to 4294967295: \"" + text + "\"");

    return uint32_t (value);
}

// main never calls setlocale, so strtod works in the "C" locale and reads '.' as the decimal
// point; no range check is made here.
double level (const std::string& text)
{
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    if (text.empty() || *end != 0)
        throw EmulatorError ("not a level: \"" + text + "\"");

    return value;
}

// Turns hex digit pairs into bytes, e.g. "0aff" becomes {0x0a, 0xff}; an empty text gives no
// bytes.
std::vector<uint8_t> hexBytes (const std::string& text)
{
    if (text.size() % 2 != 0)
        throw EmulatorError ("hexadecimal bytes come in pairs of digits");

    std::vector<uint8_t> bytes;

    // Each pair goes through number with base 16, so a non-hex pair throws the same error as any
    // bad number.
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back (uint8_t (number (text.substr (i, 2), 16)));

    return bytes;
}

std::string hexText (const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Two hex digits and the terminator fit in the four bytes that snprintf may write.
    char pair[4];

    for (auto byte : bytes)
    {
        std::snprintf (pair, sizeof (pair), "%02x", byte);
        text += pair;
    }

    return text;
}

// Bounds are inclusive; commands that take no arguments pass 0, 0.
void need (const Arguments& args, size_t minimum, size_t maximum)
{
    if (args.size() < minimum || args.size() > maximum)
        throw EmulatorError ("wrong number of arguments; see \"veltoemu help\"");
}

void printUnits (Emulator& emu)
{
    for (const auto& unit : emu.listUnits())
    {
        const auto& p = unit.profile;
        // The stored name is printed only when it is not empty.
        std::printf ("%u  %-13s %s  pid %u  firmware %x  slots %u,%u  mode %u  rate %u  %s%s%s\n", unit.instanceId, p.name.c_str(), unit.present ? "present" : "unplugged", p.productId, p.firmwareVersion, p.moduleTypes[0], p.moduleTypes[1], p.usbMode, unit.sampleRate, unit.deviceInstanceId.c_str(), p.storedName.empty() ? "" : "  name ", p.storedName.c_str());
    }
}

void printLog (Emulator& emu)
{
    for (const auto& r : emu.requestLog())
        std::printf ("pid %d unit %u %s entity %u selector %u channel %u length %u status %x bytes %s\n", r.processId, r.unitId, r.isSet ? "SET" : "GET", r.entity, r.selector, r.channel, r.length, r.status, hexText (r.bytes).c_str());
}

// Arguments after entity and selector keep fixed places by index: 2 is channel ("any" for -1), 3
// is count, 4 and 5 are status in hex. A "get" or "set" at any of these places sets the direction
// and takes that place, so "fault 1 2 get 3" leaves the channel as default and sets the count to
// 3.
void addFault (Emulator& emu, const Arguments& a)
{
    need (a, 2, 6);
    ControlFault fault;
    fault.entity = int (number (a[0]));
    fault.selector = int (number (a[1]));

    for (size_t i = 2; i < a.size(); ++i)
    {
        if (a[i] == "get" || a[i] == "set")
            fault.direction = a[i] == "get" ? 1 : 2;
        else if (i == 2)
            fault.channel = a[i] == "any" ? -1 : int (number (a[i]));
        else if (i == 3)
            fault.count = int (number (a[i]));
        else
            fault.status = number (a[i], 16);
    }

    emu.injectFault (fault);
}

using Command = std::function<void (Emulator&, const Arguments&)>;

// The table is built once, on the first call, and the same map is returned to both lookups in
// main.
const std::map<std::string, Command>& commands()
{
    // reset runs no argument check: any number of profile names is passed on, and none means one
    // "default" unit.
    static const std::map<std::string, Command> table{
        {"list", [] (Emulator& e, const Arguments& a)
         { need (a, 0, 0); printUnits (e); }},
        {"profiles", [] (Emulator&, const Arguments& a)
         {
             need (a, 0, 0);
             for (const auto& [name, description] : profileDescriptions())
                 std::printf ("%-14s %s\n", name.c_str(), description.c_str());
         }},
        {"reset", [] (Emulator& e, const Arguments& a)
         { e.reset (a.empty() ? Arguments { "default" } : a); printUnits (e); }},
        {"plug", [] (Emulator& e, const Arguments& a)
         { need (a, 1, 1); std::printf ("%u\n", e.plug (profile (a[0]))); }},
        {"replug", [] (Emulator& e, const Arguments& a)
         { need (a, 1, 1); e.replug (number (a[0])); }},
        {"unplug", [] (Emulator& e, const Arguments& a)
         { need (a, 1, 1); e.unplug (number (a[0])); }},
        {"register", [] (Emulator& e, const Arguments& a)
         {
             need (a, 3, 4);
             const auto unit = number (a[0]);
             const auto slot = int (number (a[1])), reg = int (number (a[2]));

             // The uint16_t cast keeps the low 16 bits of the value, e.g. 0x12345 is stored as
             // 0x2345.
             if (a.size() == 4)
                 e.setModuleRegister (unit, slot, reg, uint16_t (number (a[3])));
             else
                 std::printf ("0x%04x\n", e.getModuleRegister (unit, slot, reg));
         }},
        {"control", [] (Emulator& e, const Arguments& a)
         {
             need (a, 4, 5);
             const auto unit = number (a[0]);
             // Entity, selector and channel are cast to uint8_t, keeping their low 8 bits.
             const auto entity = uint8_t (number (a[1])), selector = uint8_t (number (a[2])), channel = uint8_t (number (a[3]));

             if (a.size() == 5)
                 e.setControlValue (unit, entity, selector, channel, hexBytes (a[4]));
             else
                 std::printf ("%s\n", hexText (e.getControlValue (unit, entity, selector, channel)).c_str());
         }},
        {"meter", [] (Emulator& e, const Arguments& a)
         {
             need (a, 4, 4);

             if (a[1] != "in" && a[1] != "out")
                 throw EmulatorError ("meter direction is in or out");

             e.setMeterLevel (number (a[0]), a[1] == "in", int (number (a[2])), level (a[3]));
         }},
        {"meters", [] (Emulator& e, const Arguments& a)
         {
             need (a, 1, 1);

             if (a[0] != "moving" && a[0] != "still")
                 throw EmulatorError ("meters are moving or still");

             e.setMetersMoving (a[0] == "moving");
         }},
        {"teds", [] (Emulator& e, const Arguments& a)
         {
             need (a, 3, 3);
             // "mic" gives the built-in microphone image, "none" an empty image; any other text is
             // read as hex bytes.
             const auto image = a[2] == "mic"    ? velto::makeMicrophoneTEDSImage()
                                : a[2] == "none" ? std::vector<uint8_t>()
                                                 : hexBytes (a[2]);
             e.setTEDSImage (number (a[0]), int (number (a[1])), image);
         }},
        {"name", [] (Emulator& e, const Arguments& a)
         { need (a, 2, 2); e.setStoredName (number (a[0]), a[1]); }},
        {"firmware", [] (Emulator& e, const Arguments& a)
         { need (a, 2, 2); e.setFirmwareVersion (number (a[0]), number (a[1], 16)); }},
        {"rate", [] (Emulator& e, const Arguments& a)
         { need (a, 2, 2); e.setSampleRate (number (a[0]), number (a[1])); }},
        {"asio", [] (Emulator& e, const Arguments& a)
         {
             need (a, 1, 2);
             auto settings = e.getAsioSettings();
             settings.preferredBufferSize = number (a[0]);
             // Safe mode is on only when the second argument is exactly "safe"; any other word
             // turns it off.
             settings.safeMode = a.size() == 2 && a[1] == "safe";
             e.setAsioSettings (settings);
         }},
        {"fault", addFault},
        {"fail-call", [] (Emulator& e, const Arguments& a)
         {
             need (a, 1, 3);
             // The count defaults to 1 and the status, read in hex, to statusInjectedFailure.
             e.failCall (a[0], a.size() > 1 ? int (number (a[1])) : 1, a.size() > 2 ? number (a[2], 16) : statusInjectedFailure);
         }},
        {"dfu-fault", [] (Emulator& e, const Arguments& a)
         {
             need (a, 1, 2);
             // An unknown word maps to none here and is rejected just below, so only "none" itself
             // clears the DFU fault.
             const auto fault = a[0] == "stall" ? DfuFault::stall : a[0] == "fail" ? DfuFault::fail
                                                                                   : DfuFault::none;

             if (fault == DfuFault::none && a[0] != "none")
                 throw EmulatorError ("DFU fault is none, stall or fail");

             e.setDfuFault (fault, a.size() > 1 ? number (a[1], 16) : statusDfuFailed);
         }},
        {"flash-fault", [] (Emulator& e, const Arguments& a)
         {
             need (a, 1, 1);
             e.corruptModuleFlashWrites (int (number (a[0])));
         }},
        {"dfu-timing", [] (Emulator& e, const Arguments& a)
         {
             need (a, 3, 3);
             e.setDfuTiming ({number (a[0]), number (a[1]), number (a[2])});
         }},
        {"clear-faults", [] (Emulator& e, const Arguments& a)
         { need (a, 0, 0); e.clearFaults(); }},
        {"log", [] (Emulator& e, const Arguments& a)
         {
             need (a, 0, 1);

             if (a.size() == 1 && a[0] != "clear")
                 throw EmulatorError ("log takes no argument but clear");

             if (a.empty())
                 printLog (e);
             else
                 e.clearRequestLog();
         }},
        {"image", [] (Emulator&, const Arguments& a)
         {
             need (a, 3, 4);
             const auto size = number (a[1]);

             // The size is checked before buildFirmwareImage is called, so an oversized request
             // builds nothing.
             if (size > maxImageBytes)
                 throw EmulatorError ("a firmware image holds at most " + std::to_string (maxImageBytes) + " bytes");

             // The version is read in hex, the optional product id as a plain number that defaults
             // to 0.
             const auto image = Emulator::buildFirmwareImage (number (a[0], 16), size, uint16_t (a.size() > 3 ? number (a[3]) : 0));
             std::ofstream out (a[2], std::ios::binary);
             out.write (reinterpret_cast<const char*> (image.data()), std::streamsize (image.size()));

             // The stream state covers both a file that could not be opened and a write that
             // failed.
             if (!out)
                 throw EmulatorError ("cannot write " + a[2]);
         }},
    };

    return table;
}
} // namespace

int main (int argc, char** argv)
{
    Arguments args (argv + 1, argv + argc);
    std::string folder;

    // --folder is recognised only before the command; without it folder stays empty and is passed
    // on as such.
    if (args.size() >= 2 && args[0] == "--folder")
    {
        folder = args[1];
        args.erase (args.begin(), args.begin() + 2);
    }

    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
    {
        std::fputs (helpText, stdout);
        // Running with no command prints the help and fails; asking for help succeeds.
        return args.empty() ? 1 : 0;
    }

    // An unknown command is rejected before any Emulator is constructed.
    const auto found = commands().find (args[0]);

    if (found == commands().end())
    {
        std::fprintf (stderr, "veltoemu: unknown command \"%s\"; see \"veltoemu help\"\n", args[0].c_str());
        return 1;
    }

    // The try covers the Emulator constructor as well as the command, so errors from either end
    // with a message and exit status 1.
    try
    {
        Emulator emulator (folder);
        found->second (emulator, Arguments (args.begin() + 1, args.end()));
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "veltoemu: %s\n", e.what());
        return 1;
    }
}
