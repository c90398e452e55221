/*
 * Converts the emulator's shared state to and from a line-based text form, and maps between a
 * UnitProfile and the UnitState kept for it. serialiseState writes a header, one line per global
 * setting, an optional dfu line, the fault, call-fault and event lines, then each unit line
 * followed by its own detail lines, and a closing "end". parseState reads that text back into a
 * fresh EmulatorState and reports the first bad line by number. Detail lines (ctl, teds, meter,
 * sound, i2c) belong to the unit line read most recently, so they must follow it. makeUnit and
 * profileOfUnit keep a unit's stored name as a calibration-block control rather than as a field.
 */
#include "EmulatorState.h"
#include "ModuleTable.h"
#include "UnitControls.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace velto::emu
{

namespace
{
    // The first line of every state file; parseState refuses any text whose first line differs
    // from it.
    constexpr const char* stateHeader = "velto-emu-state 1";
    // addEvent keeps only this many of the newest events and drops older ones from the front.
    constexpr size_t maxKeptEvents = 256;

    // Writes a space and then the decimal value, so every field on a line gets its own separator;
    // 24 characters hold a space, the 20 digits of the largest uint64_t and the terminator.
    void appendNumber (std::string& out, uint64_t value)
    {
        char text[24];
        std::snprintf (text, sizeof (text), " %" PRIu64, value);
        out += text;
    }

    // Lowercase hex without a prefix; it is used for control and i2c keys, which the parser reads
    // back in base 16.
    void appendHexNumber (std::string& out, uint64_t value)
    {
        char text[24];
        std::snprintf (text, sizeof (text), " %" PRIx64, value);
        out += text;
    }

    /** Reads whitespace-separated fields of one line and remembers the first failure. */
    class LineReader
    {
    public:
        explicit LineReader (const std::string& line) : stream (line) {}

        // Reads the next word as an unsigned number in the given base. A missing word, trailing
        // characters, a leading minus, ERANGE or a value above Int's maximum clears ok and returns
        // 0. Example: "300" read as uint8_t exceeds 255 and fails instead of becoming 44. For Int
        // = int this means negative numbers are never accepted.
        template <typename Int>
        Int number (int base = 10)
        {
            std::string word;

            if (!(stream >> word))
            {
                ok = false;
                return 0;
            }

            char* end = nullptr;
            // Cleared first so that an ERANGE left by an earlier call is not mistaken for this
            // one.
            errno = 0;
            const auto value = std::strtoull (word.c_str(), &end, base);

            // A number too big for its field would wrap into a value no writer stores.
            if (end == word.c_str() || *end != 0 || word[0] == '-' || errno == ERANGE
                || value > static_cast<unsigned long long> (std::numeric_limits<Int>::max()))
            {
                ok = false;
                return 0;
            }

            return static_cast<Int> (value);
        }

        std::string word()
        {
            std::string text;

            if (!(stream >> text))
                ok = false;

            return text;
        }

        double real()
        {
            double value = 0;

            if (!(stream >> value))
                ok = false;

            return value;
        }

        // Decodes one word as hex bytes; an odd length or a non-hex digit clears ok.
        Bytes hex()
        {
            Bytes bytes;

            if (!fromHex (word(), bytes))
                ok = false;

            return bytes;
        }

        // Once false it stays false; later reads still run and return 0 or empty, so a caller can
        // read a whole line and check ok once at the end.
        bool ok = true;

    private:
        std::istringstream stream;
    };

    // The profile name is written as the last space-separated word of a unit line, so it must be
    // non-empty and use only letters, digits, '_', '-' and '.' to read back as that single word.
    bool isSafeWord (const std::string& text)
    {
        return !text.empty() && std::all_of (text.begin(), text.end(), [] (char c)
                                             { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'; });
    }

    // Writes the unit line with its 14 numbers in exactly the order parseUnitLine reads them, then
    // the profile name, then one detail line per entry of each map.
    void serialiseUnit (std::string& out, const UnitState& unit)
    {
        out += "unit";
        for (uint64_t value : {uint64_t (unit.instanceId), uint64_t (unit.productId), uint64_t (unit.firmwareVersion), uint64_t (unit.factoryFirmware), uint64_t (unit.usbMode), uint64_t (unit.moduleTypes[0]), uint64_t (unit.moduleTypes[1]), uint64_t (unit.actualTypes[0]), uint64_t (unit.actualTypes[1]), uint64_t (unit.serialNumber), uint64_t (unit.present ? 1 : 0), uint64_t (unit.plugCount), uint64_t (unit.sampleRate), uint64_t (unit.moduleFlashAddress)})
            appendNumber (out, value);

        out += ' ';
        out += unit.profileName;
        out += '\n';

        for (const auto& [key, bytes] : unit.controls)
        {
            out += "ctl";
            appendHexNumber (out, key);
            out += ' ';
            // toHex of an empty value is an empty string, which would leave no word to read back,
            // so "-" marks an empty value instead.
            out += bytes.empty() ? std::string ("-") : toHex (bytes);
            out += '\n';
        }

        for (const auto& [channel, image] : unit.tedsImages)
        {
            out += "teds";
            appendNumber (out, uint64_t (channel));
            out += ' ' + toHex (image) + '\n';
        }

        for (const auto& [key, level] : unit.meterLevels)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "meter %u %.9g\n", key, level);
            out += text;
        }

        for (const auto& [formatId, name] : unit.soundProfiles)
        {
            out += "sound";
            appendNumber (out, formatId);
            out += ' ' + name + '\n';
        }

        for (const auto& [key, value] : unit.i2cMemory)
        {
            out += "i2c";
            appendHexNumber (out, key);
            appendNumber (out, value);
            out += '\n';
        }
    }

    // Reads the fields in serialiseUnit's order. Any missing or out-of-range field fails the line,
    // as does instance id 0, which no unit carries and which ControlFault uses to mean any unit.
    // The presence flag counts as true for any non-zero number.
    bool parseUnitLine (LineReader& reader, UnitState& unit)
    {
        unit.instanceId = reader.number<uint32_t>();
        unit.productId = reader.number<uint16_t>();
        unit.firmwareVersion = reader.number<uint32_t>();
        unit.factoryFirmware = reader.number<uint32_t>();
        unit.usbMode = reader.number<uint32_t>();
        unit.moduleTypes[0] = reader.number<uint8_t>();
        unit.moduleTypes[1] = reader.number<uint8_t>();
        unit.actualTypes[0] = reader.number<uint8_t>();
        unit.actualTypes[1] = reader.number<uint8_t>();
        unit.serialNumber = reader.number<uint32_t>();
        unit.present = reader.number<int>() != 0;
        unit.plugCount = reader.number<uint32_t>();
        unit.sampleRate = reader.number<uint32_t>();
        unit.moduleFlashAddress = reader.number<uint32_t>();
        unit.profileName = reader.word();
        return reader.ok && unit.instanceId != 0;
    }

    /** Reads one line that belongs to the last unit. */
    bool parseUnitDetail (const std::string& tag, LineReader& reader, UnitState& unit)
    {
        if (tag == "ctl")
        {
            const auto key = reader.number<uint32_t> (16);
            const auto word = reader.word();
            Bytes bytes;

            if (word != "-" && !fromHex (word, bytes))
                return false;

            // "-" leaves bytes empty; a later line with the same key replaces the earlier value.
            unit.controls[key] = bytes;
        }
        else if (tag == "teds")
        {
            const auto channel = reader.number<int>();
            unit.tedsImages[channel] = reader.hex();
        }
        else if (tag == "meter")
        {
            const auto key = reader.number<uint32_t>();
            unit.meterLevels[key] = reader.real();
        }
        else if (tag == "sound")
        {
            const auto formatId = reader.number<uint32_t>();
            unit.soundProfiles[formatId] = reader.word();
        }
        else if (tag == "i2c")
        {
            const auto key = reader.number<uint32_t> (16);
            unit.i2cMemory[key] = reader.number<uint8_t>();
        }
        else
        {
            return false;
        }

        return reader.ok;
    }

    // Handles the lines that are not tied to a unit. A repeated settings line overwrites the
    // earlier one, while fault, call-fault and event lines append. An unknown tag returns false so
    // that parseState can name it.
    bool parseGlobalLine (const std::string& tag, LineReader& reader, EmulatorState& state)
    {
        if (tag == "generation")
            state.generation = reader.number<uint64_t>();
        else if (tag == "next-instance")
            state.nextInstanceId = reader.number<uint32_t>();
        else if (tag == "next-event")
            state.nextEventSequence = reader.number<uint64_t>();
        else if (tag == "meters-move")
            state.metersMove = reader.number<int>() != 0;
        else if (tag == "asio")
        {
            state.asio.instanceId = reader.number<uint32_t>();
            state.asio.preferredBufferSize = reader.number<uint32_t>();
            state.asio.safeMode = reader.number<int>() != 0;
            const auto count = reader.number<uint32_t>();
            state.asio.bufferSizes.clear();

            // At most 64 sizes are read; with a larger count the remaining numbers on the line are
            // never read. A count of 0 leaves the list empty.
            for (uint32_t i = 0; i < count && reader.ok && i < 64; ++i)
                state.asio.bufferSizes.push_back (reader.number<uint32_t>());
        }
        else if (tag == "dfu-timing")
        {
            state.dfuTiming.prepareMs = reader.number<uint32_t>();
            state.dfuTiming.writeMs = reader.number<uint32_t>();
            state.dfuTiming.rebootMs = reader.number<uint32_t>();
        }
        else if (tag == "dfu-fault")
        {
            state.dfuFault = reader.number<int>();
            state.dfuFaultStatus = reader.number<uint32_t>();
        }
        else if (tag == "flash-fault")
            state.flashWriteFaults = reader.number<int>();
        else if (tag == "dfu")
        {
            auto& dfu = state.dfu;
            // serialiseState writes a dfu line only while a download is active, so the line's
            // presence alone sets active.
            dfu.active = true;
            dfu.revert = reader.number<int>() != 0;
            dfu.unitId = reader.number<uint32_t>();
            dfu.startMs = reader.number<int64_t>();
            dfu.totalBytes = reader.number<uint32_t>();
            dfu.verdict = reader.number<uint32_t>();
            dfu.newVersion = reader.number<uint32_t>();
            dfu.fault = reader.number<int>();
            dfu.faultStatus = reader.number<uint32_t>();
            dfu.finished = reader.number<int>() != 0;
            dfu.completion = reader.number<uint32_t>();
        }
        else if (tag == "fault")
        {
            ControlFault fault;
            fault.unitId = reader.number<uint32_t>();
            // The writer stores entity, selector and channel plus one, so the wildcard -1 becomes
            // 0 and passes the unsigned reader; subtracting one restores it. Example: entity 164
            // is written as 165, a wildcard as 0.
            fault.entity = reader.number<int>() - 1;
            fault.selector = reader.number<int>() - 1;
            fault.channel = reader.number<int>() - 1;
            fault.direction = reader.number<int>();
            fault.count = reader.number<int>();
            fault.status = reader.number<uint32_t>();
            state.faults.push_back (fault);
        }
        else if (tag == "call-fault")
        {
            CallFault fault;
            fault.entryPoint = reader.word();
            fault.count = reader.number<int>();
            fault.status = reader.number<uint32_t>();
            state.callFaults.push_back (fault);
        }
        else if (tag == "event")
        {
            NotificationEvent event;
            event.sequence = reader.number<uint64_t>();
            event.type = reader.number<uint32_t>();
            event.unitId = reader.number<uint32_t>();
            state.events.push_back (event);
        }
        else
        {
            return false;
        }

        return reader.ok;
    }
} // namespace

//==============================================================================
uint32_t UnitState::family() const noexcept
{
    // Keeps only the top hex digit of the revision, with anything below 0x3000 as family 0.
    // Example: 0x5038 gives 0x5000, while 0x2FFF gives 0.
    const auto value = firmwareVersion & 0xF000u;
    return value < 0x3000 ? 0 : value;
}

UnitState* EmulatorState::findUnit (uint32_t instanceId)
{
    for (auto& unit : units)
        if (unit.instanceId == instanceId)
            return &unit;

    return nullptr;
}

// Gives the event the next sequence number, trims the list to the newest 256 (a 257th event
// removes the oldest), and queues a single "notify" broadcast no matter how many events are added.
void EmulatorState::addEvent (uint32_t type, uint32_t unitId)
{
    events.push_back ({nextEventSequence++, type, unitId});

    if (events.size() > maxKeptEvents)
        events.erase (events.begin(), events.begin() + long (events.size() - maxKeptEvents));

    if (std::find (broadcasts.begin(), broadcasts.end(), "notify") == broadcasts.end())
        broadcasts.push_back ("notify");
}

//==============================================================================
std::string toHex (const Bytes& bytes)
{
    // Two lowercase digits per byte, high nibble first; example: bytes 0x0A, 0xFF give "0aff".
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve (bytes.size() * 2);

    for (auto byte : bytes)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }

    return text;
}

// Accepts either case. An odd length fails before bytes is touched, but a bad digit found midway
// fails with bytes already partly filled.
bool fromHex (const std::string& text, Bytes& bytes)
{
    auto digit = [] (char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };

    if (text.size() % 2 != 0)
        return false;

    bytes.clear();
    bytes.reserve (text.size() / 2);

    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int high = digit (text[i]), low = digit (text[i + 1]);

        if (high < 0 || low < 0)
            return false;

        bytes.push_back (uint8_t ((high << 4) | low));
    }

    return true;
}

//==============================================================================
std::string serialiseState (const EmulatorState& state)
{
    std::string out;
    out.reserve (4096);
    out += stateHeader;
    out += "\ngeneration";
    appendNumber (out, state.generation);
    out += "\nnext-instance";
    appendNumber (out, state.nextInstanceId);
    out += "\nnext-event";
    appendNumber (out, state.nextEventSequence);
    out += "\nmeters-move";
    appendNumber (out, state.metersMove ? 1 : 0);

    // The size count goes before the sizes so that the parser knows how many numbers follow.
    out += "\nasio";
    for (uint64_t value : {uint64_t (state.asio.instanceId), uint64_t (state.asio.preferredBufferSize), uint64_t (state.asio.safeMode ? 1 : 0), uint64_t (state.asio.bufferSizes.size())})
        appendNumber (out, value);
    for (auto size : state.asio.bufferSizes)
        appendNumber (out, size);

    out += "\ndfu-timing";
    for (auto value : {state.dfuTiming.prepareMs, state.dfuTiming.writeMs, state.dfuTiming.rebootMs})
        appendNumber (out, value);

    out += "\ndfu-fault";
    appendNumber (out, uint64_t (state.dfuFault));
    appendNumber (out, state.dfuFaultStatus);
    out += "\nflash-fault";
    appendNumber (out, uint64_t (state.flashWriteFaults));
    out += '\n';

    // Written only while a download runs; the parser sets active again from the line's presence.
    if (const auto& dfu = state.dfu; dfu.active)
    {
        out += "dfu";
        for (uint64_t value : {uint64_t (dfu.revert ? 1 : 0), uint64_t (dfu.unitId), uint64_t (dfu.startMs), uint64_t (dfu.totalBytes), uint64_t (dfu.verdict), uint64_t (dfu.newVersion), uint64_t (dfu.fault), uint64_t (dfu.faultStatus), uint64_t (dfu.finished ? 1 : 0), uint64_t (dfu.completion)})
            appendNumber (out, value);
        out += '\n';
    }

    for (const auto& fault : state.faults)
    {
        out += "fault";
        // Plus one on each field so that a wildcard -1 is written as 0, which the unsigned reader
        // accepts.
        for (uint64_t value : {uint64_t (fault.unitId), uint64_t (fault.entity + 1), uint64_t (fault.selector + 1), uint64_t (fault.channel + 1), uint64_t (fault.direction), uint64_t (fault.count), uint64_t (fault.status)})
            appendNumber (out, value);
        out += '\n';
    }

    for (const auto& fault : state.callFaults)
    {
        out += "call-fault " + fault.entryPoint;
        appendNumber (out, uint64_t (fault.count));
        appendNumber (out, fault.status);
        out += '\n';
    }

    for (const auto& event : state.events)
    {
        out += "event";
        appendNumber (out, event.sequence);
        appendNumber (out, event.type);
        appendNumber (out, event.unitId);
        out += '\n';
    }

    for (const auto& unit : state.units)
        serialiseUnit (out, unit);

    // The closing line lets parseState tell a complete file from one cut short.
    out += "end\n";
    return out;
}

bool parseState (const std::string& text, EmulatorState& state, std::string& error)
{
    // Starts from default values, with the default ASIO sizes cleared, so the sizes come only from
    // the file's asio line and stay empty without one. Settings a file omits keep their defaults.
    state = EmulatorState();
    state.asio.bufferSizes.clear();
    std::istringstream lines (text);
    std::string line;
    int lineNumber = 1;
    bool ended = false;

    auto fail = [&] (const std::string& why)
    {
        error = "line " + std::to_string (lineNumber) + ": " + why;
        return false;
    };

    if (!std::getline (lines, line) || line != stateHeader)
        return fail ("not an emulator state file (expected \"" + std::string (stateHeader) + "\")");

    while (std::getline (lines, line))
    {
        ++lineNumber;

        // Any line after "end", even an empty one, is refused; the newline ending the end line
        // itself produces no further line.
        if (ended)
            return fail ("text after the end line");

        LineReader reader (line);
        const auto tag = reader.word();

        if (tag == "end")
        {
            ended = true;
            continue;
        }

        if (tag == "unit")
        {
            UnitState unit;

            if (!parseUnitLine (reader, unit) || !isSafeWord (unit.profileName))
                return fail ("bad unit line");

            // findUnit returns the first match, so a second unit with the same id could never be
            // reached and is refused.
            if (state.findUnit (unit.instanceId) != nullptr)
                return fail ("unit " + std::to_string (unit.instanceId) + " appears twice");

            state.units.push_back (std::move (unit));
            continue;
        }

        if (tag == "ctl" || tag == "teds" || tag == "meter" || tag == "sound" || tag == "i2c")
        {
            // Detail lines attach to the unit read last, so one cannot come before the first unit
            // line.
            if (state.units.empty())
                return fail ("\"" + tag + "\" before any unit");

            if (!parseUnitDetail (tag, reader, state.units.back()))
                return fail ("bad \"" + tag + "\" line");

            continue;
        }

        // An empty or blank line yields an empty tag, which falls through here and is reported as
        // an empty line.
        if (!parseGlobalLine (tag, reader, state))
            return fail (tag.empty() ? std::string ("empty line") : "bad or unknown line \"" + tag + "\"");
    }

    if (!ended)
        return fail ("the file ends early (no end line)");

    return true;
}

//==============================================================================
UnitState makeUnit (const UnitProfile& profile, uint32_t instanceId)
{
    // factoryFirmware keeps the profile's revision while firmwareVersion may change later. A name
    // that would not read back as one word is stored as "custom". Serial 0 is derived from the id,
    // so instance 3 gets 0x10000003. Empty TEDS images are skipped, so the channel has no entry at
    // all. The stored name becomes a calibration block under the control of entityUnit, selector
    // 137, channel 127.
    UnitState unit;
    unit.instanceId = instanceId;
    unit.profileName = isSafeWord (profile.name) ? profile.name : std::string ("custom");
    unit.productId = profile.productId;
    unit.firmwareVersion = profile.firmwareVersion;
    unit.factoryFirmware = profile.firmwareVersion;
    unit.usbMode = profile.usbMode;
    unit.moduleTypes = profile.moduleTypes;
    unit.actualTypes = profile.actualModuleTypes;
    unit.serialNumber = profile.serialNumber != 0 ? profile.serialNumber : 0x10000000u + instanceId;

    for (const auto& [channel, image] : profile.tedsImages)
        if (!image.empty())
            unit.tedsImages[channel] = image;

    unit.controls[controlKey (entityUnit, 137, 127)] = makeCalibrationBlock (profile.storedName);
    return unit;
}

// Builds the profile from the unit's current firmware version, not from factoryFirmware. The
// stored name is taken from the calibration-block control when one exists and stays empty
// otherwise.
UnitProfile profileOfUnit (const UnitState& unit)
{
    UnitProfile profile;
    profile.name = unit.profileName;
    profile.productId = unit.productId;
    profile.firmwareVersion = unit.firmwareVersion;
    profile.usbMode = unit.usbMode;
    profile.moduleTypes = unit.moduleTypes;
    profile.actualModuleTypes = unit.actualTypes;
    profile.serialNumber = unit.serialNumber;
    profile.tedsImages = unit.tedsImages;

    if (const auto block = unit.controls.find (controlKey (entityUnit, 137, 127)); block != unit.controls.end())
        profile.storedName = nameOfCalibrationBlock (block->second);

    return profile;
}

} // namespace velto::emu
