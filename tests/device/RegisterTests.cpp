/*
 * Checks the register requests of one unit driven through the emulated USB audio library. Each
 * test builds a OneUnit from a profile text, calls the unit's methods, and compares either the
 * emulator's request log (direction, entity, selector, channel, length, bytes) or the returned
 * Result with expected values. Firmware values in the profiles decide which requests a unit sends.
 * Refused calls must leave the log empty, and injected faults must produce a fixed error text that
 * is both returned and logged. The request log is shared state that keeps growing, so every check
 * drains it with takeLog right after the action it is about.
 */
#include "DeviceTestHelpers.h"

#include "device/Crc32Words.h"
#include "device/LittleEndian.h"

#include <gtest/gtest.h>

using namespace velto::test;
using velto::emu::ScopedEmulatorFolder;

namespace
{
// One emulated unit for a test. The members are initialised in declaration order, so the emulator
// folder exists before loadEmulator runs and before the first unit is taken from the loaded
// interfaces. They are destroyed in the reverse order.
struct OneUnit
{
    // The profile text becomes the only entry of the folder's profile list, so getUnit (0) is the
    // unit it describes. Tests assert that this pointer is not null before using it.
    explicit OneUnit (const std::string& profileText)
        : emulator ({profileText}), units (loadEmulator()), unit (units.getUnit (0))
    {
    }

    velto::emu::Emulator& emu() { return emulator.emulator(); }

    // Returns every request since the last clear and then clears the log, so the next call sees
    // only later requests. Calling it and dropping the result sets a fresh baseline.
    std::vector<velto::emu::RequestRecord> takeLog()
    {
        auto log = emu().requestLog();
        emu().clearRequestLog();
        return log;
    }

    ScopedEmulatorFolder emulator;
    QVMXUInterfaces units;
    QVMXUInterfaceWindows::Ptr unit;
};

// Copies the texts so that joinIntoString can be used on them.
juce::StringArray toJuce (const std::vector<std::string>& texts)
{
    juce::StringArray result;

    for (const auto& text : texts)
        result.add (text);

    return result;
}

// Builds a 32-byte calibration block: byte 0 is 0x11, the name starts at offset 4, byte 20 is
// 0x42, and bytes 28 to 31 hold the CRC in little-endian order. The CRC is computed while bytes 28
// to 31 are still zero. When goodCRC is false the stored value is one more than the computed one,
// so it cannot match. A 16-byte name fills offsets 4 to 19 exactly, with no zero byte before
// offset 20.
std::vector<uint8_t> calibrationBlock (const std::vector<uint8_t>& nameBytes, bool goodCRC)
{
    std::vector<uint8_t> block (32, 0);
    block[0] = 0x11;
    std::copy (nameBytes.begin(), nameBytes.end(), block.begin() + 4);
    block[20] = 0x42;
    LittleEndian::write (computeCalibrationCRC (block.data()) + (goodCRC ? 0 : 1), block.data() + 28, 4);
    return block;
}
} // namespace

//==============================================================================
TEST (Registers, FirmwareRulesDecideWhichRequestsAreSent)
{
    // Expected request descriptions for one profile, in four phases: construction, the clock
    // getters, the meter read and the calibration read.
    struct Case
    {
        const char* profile;
        std::vector<std::string> atConstruction, clock, meanSquares, calibration;
    };

    // An empty list means no request at all is expected in that phase.
    const std::vector<std::string> none;
    const Case cases[] = {
        {"fw-below-112", {"GET 161/129", "GET 161/138"}, none, none, none},
        {"fw-below-3000", {"GET 161/138", "GET 161/138"}, none, none, none},
        {"fw-below-4820", {"GET 161/138", "GET 161/138"}, {"GET 161/139", "GET 161/141"}, none, {"GET 161/137"}},
        {"default", {"GET 161/138", "GET 161/145"}, {"GET 161/139", "GET 161/141"}, {"GET 161/162", "GET 161/163"}, {"GET 161/137"}},
        // A QVM unit past 0x6000 still reports its own actual modules.
        {"fw-6000", {"GET 161/138", "GET 161/145"}, {"GET 161/139", "GET 161/141"}, {"GET 161/162", "GET 161/163"}, {"GET 161/137"}},
        {"ztq", none, {"GET 161/139", "GET 161/141"}, {"GET 161/162", "GET 161/163"}, {"GET 161/137"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.profile);
        OneUnit one (c.profile);
        ASSERT_NE (one.unit, nullptr);
        auto& unit = *one.unit;
        // The construction phase is checked first, because the first takeLog returns everything
        // sent since the unit was made.
        EXPECT_EQ (describeRequests (one.takeLog()), c.atConstruction);

        // The starting values differ from the values expected below, so the checks show that the
        // getters wrote them even when no request was sent.
        juce::uint8 source = 255, locked = 0;
        EXPECT_TRUE (unit.getClockSource (source).wasOk());
        EXPECT_TRUE (unit.getLockStatus (locked).wasOk());
        EXPECT_EQ (describeRequests (one.takeLog()), c.clock);

        // Where the clock getters send nothing (the two oldest profiles), they still succeed and
        // report source 1 and lock 1. setClockSource also succeeds without sending anything.
        if (c.clock.empty())
        {
            EXPECT_EQ (source, 1);
            EXPECT_EQ (locked, 1);
            EXPECT_TRUE (unit.setClockSource (2).wasOk());
            EXPECT_TRUE (one.takeLog().empty());
        }

        juce::uint64 outputs[64], inputs[64];
        // Filling both arrays with 7 lets the checks below prove that an unsupported meter read
        // zeroes all 64 entries of each.
        std::fill (std::begin (outputs), std::end (outputs), 7u);
        std::fill (std::begin (inputs), std::end (inputs), 7u);
        // The Result is kept so that its error text can be checked in the unsupported case.
        const auto meters = unit.readMeanSquareMeters (outputs, inputs);
        EXPECT_EQ (describeRequests (one.takeLog()), c.meanSquares);

        if (c.meanSquares.empty())
        {
            EXPECT_EQ (meters.getErrorMessage(), "RMS meters not supported");
            EXPECT_EQ (std::count (std::begin (outputs), std::end (outputs), 0u), 64);
            EXPECT_EQ (std::count (std::begin (inputs), std::end (inputs), 0u), 64);
        }

        // readCalibrationBlock succeeds on every profile, and it sends GET 161/137 only where the
        // case lists it.
        EXPECT_TRUE (unit.readCalibrationBlock().wasOk());
        EXPECT_EQ (describeRequests (one.takeLog()), c.calibration);
    }
}

// Each rule is observed on the last firmware without the behaviour and on the first with it. For
// example, "default:fw=2fff" sends no clock requests while "default:fw=3000" sends GET 161/139,
// GET 161/141 and SET 161/139.
TEST (Registers, EveryFirmwareRuleTurnsAtItsThreshold)
{
    using U = QVMXUInterfaceWindows;

    // Turns a log into comma-joined request descriptions, or an empty string when there are none.
    const auto toText = [] (const std::vector<velto::emu::RequestRecord>& log)
    { return toJuce (describeRequests (log)).joinIntoString (", "); };

    // Drains the log first, so the text covers only the requests the action makes and not those
    // from construction.
    const auto requestsOf = [&] (OneUnit& one, const std::function<void (U&)>& action)
    {
        one.takeLog();
        action (*one.unit);
        return toText (one.takeLog());
    };

    // What a rule makes the unit do, as text: the requests it sends, or what it answers.
    struct Rule
    {
        const char* what;
        const char* lastWithout;
        const char* firstWith;
        std::function<juce::String (OneUnit&)> observe;
        juce::String without, with;
    };

    // Scratch outputs shared by the observe lambdas; their contents are never compared.
    juce::uint8 byte = 0;
    juce::uint64 squares[2][64];
    std::vector<uint8_t> block (32);

    // clang-format off
    const Rule rules[] = {
        {"module types instead of the module status byte", "default:fw=6f", "default:fw=70",
         [&] (OneUnit& one) { return toText (one.takeLog()); }, // the construction's requests
         "GET 161/129, GET 161/138", "GET 161/138, GET 161/138"},
        {"calibration flash block", "default:fw=6f", "default:fw=70",
         [&] (OneUnit& one)
         {
             // When no request is sent, the refusal text stands for the behaviour. So below the
             // threshold the rule reads "Not supported", and at it "GET 161/137".
             juce::String refusal;
             const auto requests = requestsOf (one, [&] (U& u) { refusal = u.getCalibrationFlashBlock (block.data()).getErrorMessage(); });
             return requests.isEmpty() ? refusal : requests;
         },
         "Not supported", "GET 161/137"},
        {"clock source and lock status controls", "default:fw=2fff", "default:fw=3000",
         [&] (OneUnit& one) { return requestsOf (one, [&] (U& u) { u.getClockSource (byte); u.getLockStatus (byte); u.setClockSource (2); }); },
         "", "GET 161/139, GET 161/141, SET 161/139"},
        {"USB clock offered", "default:fw=2fff", "default:fw=3000",
         [&] (OneUnit& one) { return juce::String (one.unit->getClockSources().size()) + " sources"; },
         "1 sources", "2 sources"},
        {"stored name read", "default:fw=2fff", "default:fw=3000",
         [&] (OneUnit& one) { return requestsOf (one, [] (U& u) { u.readCalibrationBlock(); }); },
         "", "GET 161/137"},
        {"extended features of the analog module", "default:fw=2fff", "default:fw=3000",
         [&] (OneUnit& one) { return juce::String (one.unit->getModules()[0]->hasExtendedFeatures() ? "yes" : "no"); },
         "no", "yes"},
        {"clock status", "default:fw=3808", "default:fw=3809",
         [&] (OneUnit& one) { return juce::String (one.unit->hasClockStatus() ? "yes" : "no"); },
         "no", "yes"},
        {"mean-square meters", "default:fw=481f", "default:fw=4820",
         [&] (OneUnit& one) { return requestsOf (one, [&] (U& u) { u.readMeanSquareMeters (squares[0], squares[1]); }); },
         "", "GET 161/162, GET 161/163"},
        {"actual module types", "default:fw=481f", "default:fw=4820",
         [&] (OneUnit& one) { return requestsOf (one, [] (U& u) { u.readActualModuleTypes(); }); },
         "GET 161/138", "GET 161/145"},
        {"fixed ZTQ module types", "ztq:fw=5fff", "ztq:fw=6000",
         [&] (OneUnit& one) { return requestsOf (one, [] (U& u) { u.readActualModuleTypes(); }); },
         "GET 161/145", ""},
    };
    // clang-format on

    for (const auto& rule : rules)
    {
        SCOPED_TRACE (rule.what);

        // Each rule is tried twice: the lastWithout profile must give the without text, and the
        // firstWith profile the with text.
        for (const auto& [profile, expected] : {std::make_pair (rule.lastWithout, rule.without), std::make_pair (rule.firstWith, rule.with)})
        {
            OneUnit one (profile); // one at a time: a new emulator folder ends the handles of the last
            ASSERT_NE (one.unit, nullptr) << profile;
            // The first rule's observer does not clear the log first, so its text is the requests
            // sent during construction.
            EXPECT_EQ (rule.observe (one), expected) << profile;
        }
    }
}

TEST (Registers, ModuleTypesAndActualTypes)
{
    struct Case
    {
        const char* profile;
        juce::Array<int> types, actual;
    };

    // The firmware below 112 reports types {1, 0}. Its actual types are not read, which is why
    // that case leaves the actual list empty.
    const Case cases[] = {
        {"default", {1, 7}, {1, 7}},
        {"fw-below-112", {1, 0}, {}},
        {"fw-6000", {1, 7}, {1, 7}},
        {"ztq", {14, 15}, {14, 15}},
    };

    for (const auto& c : cases)
    {
        OneUnit one (c.profile);
        EXPECT_EQ (one.unit->readModuleTypes(), c.types) << c.profile;

        // An empty expected list skips readActualModuleTypes for that profile.
        if (!c.actual.isEmpty())
        {
            EXPECT_EQ (one.unit->readActualModuleTypes(), c.actual) << c.profile;
        }

        // Every profile here yields two modules, including the one whose second type is 0.
        EXPECT_EQ (one.unit->getModules().size(), 2) << c.profile;
    }
}

TEST (Registers, ModelNames)
{
    // The slots value gives one letter per module slot, with '-' for an empty slot. For example,
    // "mm" names the unit QVM-M2 and "--" names it plain QVM.
    const std::pair<const char*, const char*> cases[] = {
        {"default:slots=a-", "QVM-A1"},
        {"default:slots=-l", "QVM-L1"},
        {"default:slots=mm", "QVM-M2"},
        {"default:slots=am", "QVM-M1"},
        {"default:slots=al", "QVM-AL"},
        {"default:slots=ca", "QVM-CA"},
        {"default:slots=--", "QVM"},
        {"default:slots=tt", "QVM-T2"},
        {"ztq", "ZTQ"},
    };

    for (const auto& [profile, name] : cases)
    {
        OneUnit one (profile);
        EXPECT_EQ (one.unit->getModelName(), name) << profile;
    }
}

TEST (Registers, ClockSourceListsPerProfile)
{
    // Clock source ids per profile. Firmware below 3000 offers only id 1; "ztq" adds 5; "tdm" and
    // a slot pair holding t add 3 or 4.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"default", {1, 2}},
        {"fw-below-3000", {1}},
        {"ztq", {1, 5}},
        {"tdm", {1, 2, 3}},
        {"default:slots=at", {1, 2, 4}},
    };

    for (const auto& [profile, ids] : cases)
    {
        OneUnit one (profile);
        std::vector<int> got;
        juce::StringArray names;

        for (const auto& source : one.unit->getClockSources())
        {
            got.push_back (source.id);
            names.add (source.name);
        }

        EXPECT_EQ (got, ids) << profile;
        // The first source is named "Internal" on every profile.
        EXPECT_EQ (names[0], "Internal");

        // Only the ztq list holds id 5 here, and it must offer a source named "Word Clock".
        if (std::find (ids.begin(), ids.end(), 5) != ids.end())
        {
            EXPECT_TRUE (names.contains ("Word Clock"));
        }

        // A list ending in id 3 or 4 must end with a source named "TDM".
        if (ids.back() == 3 || ids.back() == 4)
        {
            EXPECT_EQ (names[names.size() - 1], "TDM");
        }
    }
}

//==============================================================================
TEST (Registers, WordCRCVectors)
{
    // An empty input, a null pointer with a count of zero, gives 0xffffffff.
    EXPECT_EQ (crc32Words (nullptr, 0), 0xffffffffu);

    // One-word test vectors: an all-zero word, and the word held in abcd.
    const juce::uint32 zero = 0, abcd = 0x64636261;
    EXPECT_EQ (crc32Words (&zero, 1), 0xdebb20e3u);
    EXPECT_EQ (crc32Words (&abcd, 1), 0xbad84282u);
}

TEST (Registers, CalibrationBlockAndStoredName)
{
    OneUnit one ("default");
    auto& unit = *one.unit;
    // Before any calibration read has succeeded, the stored name is empty.
    EXPECT_TRUE (unit.getStoredName().isEmpty());

    // Loads the block as the emulator's value for entity 161, selector 137, channel 127, which is
    // the calibration read's request. It then reads it and returns whatever name the unit now
    // holds.
    auto read = [&] (const std::vector<uint8_t>& block)
    {
        one.emu().setControlValue (1, 161, 137, 127, block);
        EXPECT_TRUE (unit.readCalibrationBlock().wasOk());
        return unit.getStoredName();
    };

    const std::vector<uint8_t> sixteen{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};

    EXPECT_EQ (read (calibrationBlock ({'L', 'a', 'b', ' ', '7'}, true)), "Lab 7");
    // Rejected blocks leave the previously accepted name in place, which is why "Lab 7" carries
    // through both bad blocks.
    EXPECT_EQ (read (calibrationBlock ({'B', 'a', 'd'}, false)), "Lab 7"); // wrong CRC: ignored
    EXPECT_EQ (read (calibrationBlock ({'X', 0xe9, 'Y'}, true)), "Lab 7"); // not 7-bit text: ignored
    // All 16 name bytes are taken even though no zero byte follows them inside the block.
    EXPECT_EQ (read (calibrationBlock (sixteen, true)), "ABCDEFGHIJKLMNOP");
    // A zero first byte gives an empty name, and that empty name replaces "Lab 7".
    EXPECT_EQ (read (calibrationBlock ({0, 'Z'}, true)), ""); // empty name

    // A name stored in the emulator's own state is read back through the same calibration request.
    one.emu().setStoredName (1, "Bench unit");
    EXPECT_TRUE (unit.readCalibrationBlock().wasOk());
    EXPECT_EQ (unit.getStoredName(), "Bench unit");

    // On firmware below 3000 the calibration read sends nothing, so the emulator's name never
    // reaches the unit.
    OneUnit old ("fw-below-3000");
    old.emu().setStoredName (1, "Never read");
    EXPECT_TRUE (old.unit->readCalibrationBlock().wasOk());
    EXPECT_TRUE (old.unit->getStoredName().isEmpty());

    OneUnit oldest ("fw-below-112");
    juce::uint8 block[32];
    // Firmware below 112 refuses the flash block outright, with no request sent.
    EXPECT_EQ (oldest.unit->getCalibrationFlashBlock (block).getErrorMessage(), "Not supported");
}

//==============================================================================
TEST (Registers, ModuleAndFlashRequestsSendTheirBytes)
{
    OneUnit one ("headphone");
    auto& unit = *one.unit;
    // Drops the construction requests, so each case's log holds only its own request.
    one.takeLog();

    struct Case
    {
        const char* what;
        std::function<juce::Result()> request;
        int entity, selector, channel;
        std::vector<uint8_t> bytes;
    };

    // 64 bytes is one flash page, and 255 bytes is the largest module flash write that is
    // accepted.
    std::vector<uint8_t> page (64, 0xa5), flash255 (255, 0x3c);

    // Multi-byte values go out little-endian: 0x1234 is sent as 34 12, and 0x012345 as 45 23 01. A
    // flash page offset is turned into a page channel: 4032 / 64 = 63. Module flash data uses its
    // byte count as the channel. Headphone mode m is sent as m - 1. i2cSetup sends the address
    // 0x50, then 0x00, then 0x0102 as 02 01, then the count 2 as 02 00.
    const Case cases[] = {
        {"register", [&]
         { return unit.setModuleRegister (1, 5, 0x1234); },
         164,
         131,
         5,
         {0x34, 0x12}},
        {"flash address", [&]
         { return unit.setModuleFlashAddress (0x012345); },
         164,
         4,
         0,
         {0x45, 0x23, 0x01}},
        {"module reset", [&]
         { return unit.resetModule (1); },
         164,
         129,
         0,
         {0}},
        {"flash data", [&]
         { return unit.writeModuleFlash (0, flash255.data(), 255); },
         164,
         5,
         255,
         flash255},
        {"sector base", [&]
         { return unit.setFlashSectorBase (0x00010203); },
         161,
         19,
         0,
         {3, 2, 1, 0}},
        {"last page", [&]
         { return unit.writeFlashPage (4032, page.data()); },
         161,
         18,
         63,
         page},
        {"headphone monitor mode 2", [&]
         { return unit.setHeadphoneMonitor (1, 2); },
         161,
         143,
         1,
         {1}},
        {"headphone monitor mode 1", [&]
         { return unit.setHeadphoneMonitor (1, 1); },
         161,
         143,
         1,
         {0}},
        {"amp gain", [&]
         { return unit.setAmpGain (1); },
         161,
         132,
         1,
         {0xff}},
        {"I2C setup", [&]
         { return unit.i2cSetup (0x50, 0x0102, 2); },
         176,
         16,
         0,
         {0x50, 0x00, 0x02, 0x01, 0x02, 0x00}},
    };

    for (const auto& c : cases)
    {
        c.request();
        const auto log = one.takeLog();
        // Exactly one SET must be sent per call. Its Result is not checked; only the request is.
        ASSERT_EQ (log.size(), 1u) << c.what;
        EXPECT_TRUE (log[0].isSet) << c.what;
        EXPECT_EQ (log[0].entity, c.entity) << c.what;
        EXPECT_EQ (log[0].selector, c.selector) << c.what;
        EXPECT_EQ (log[0].channel, c.channel) << c.what;
        EXPECT_EQ (log[0].bytes, c.bytes) << c.what;
    }

    // The value is planted in the emulator for module slot 1, register 0, and then read back
    // through the unit.
    one.emu().setModuleRegister (1, 1, 0, 0xbeef);
    juce::uint16 value = 0;
    EXPECT_TRUE (unit.getModuleRegister (1, 0, value).wasOk());
    EXPECT_EQ (value, 0xbeef);
}

TEST (Registers, RefusedRequestsSendNothing)
{
    OneUnit one ("default");
    auto& unit = *one.unit;
    // Clears construction requests, because every refused call below must add nothing to the log.
    one.takeLog();

    std::vector<uint8_t> buffer (300, 0);
    juce::uint16 value = 0;
    juce::uint8 byte = 0;

    // The calls run while the array is built, before the log check at the end. 4032 is the last
    // accepted page offset, so 4033 is refused. Module slots 0 and 1 are valid. Module flash is
    // capped at 255 bytes per request, and channel 256 is out of range.
    const std::pair<juce::Result, juce::String> cases[] = {
        {unit.writeFlashPage (4033, buffer.data()), "Page offset too high"},
        {unit.setModuleRegister (2, 0, 1), "Invalid module slot 2"},
        {unit.getModuleRegister (-1, 0, value), "Invalid module slot -1"},
        {unit.resetModule (3), "Invalid module slot 3"},
        {unit.writeModuleFlash (2, buffer.data(), 4), "Invalid module slot 2"},
        {unit.writeModuleFlash (0, buffer.data(), 256), "Module flash data of 256 bytes refused: at most 255 per request"},
        {unit.readModuleFlash (1, buffer.data(), 300), "Module flash data of 300 bytes refused: at most 255 per request"},
        {unit.getInputGain (256, byte), "Channel 256 out of range"},
    };

    for (const auto& [result, text] : cases)
        EXPECT_EQ (result.getErrorMessage(), text);

    EXPECT_TRUE (one.takeLog().empty());
}

TEST (Registers, ZTQDeviceStatusAndSerialNumber)
{
    OneUnit one ("ztq");
    auto& unit = *one.unit;
    // Byte 0 (0x05) sets overheat and overcurrent2 of the first amplifier, and byte 1 (0x02) sets
    // overcurrent1 of the second. Bytes 4 to 7 read little-endian give 0xbb80 = 48000 for the word
    // clock rate.
    one.emu().setControlValue (1, 176, 144, 0, {0x05, 0x02, 0x00, 0x00, 0x80, 0xbb, 0x00, 0x00});

    QVMXUInterfaceWindows::DeviceStatus status;
    status.amplifiers[0].dcOffset1 = true; // not reported by the unit: left as it was
    ASSERT_TRUE (unit.getDeviceStatus (status).wasOk());

    EXPECT_TRUE (status.amplifiers[0].overheat);
    EXPECT_FALSE (status.amplifiers[0].overcurrent1);
    EXPECT_TRUE (status.amplifiers[0].overcurrent2);
    EXPECT_TRUE (status.amplifiers[0].dcOffset1);
    EXPECT_FALSE (status.amplifiers[1].overheat);
    EXPECT_TRUE (status.amplifiers[1].overcurrent1);
    EXPECT_EQ (status.wordClockRate, 48000u);

    juce::uint32 serial = 0;
    // Only a nonzero serial number is required here.
    EXPECT_TRUE (unit.getZTQSerialNumber (serial).wasOk());
    EXPECT_NE (serial, 0u);
}

TEST (Registers, EveryNamedControlHasItsAddressLengthAndName)
{
    // A ZTQ unit (6 outputs, 10 inputs) has every control but the module-type reads, which
    // a QVM unit makes, and the module status, which only firmware below 112 reads.
    std::unique_ptr<OneUnit> one;
    // Every expected error text ends with the emulator's text for the injected-failure status.
    const auto driverText = emulatorStatusText (velto::emu::statusInjectedFailure);
    using U = QVMXUInterfaceWindows;

    // One case per control, giving the request the fault is aimed at and the name expected in the
    // error text.
    struct Case
    {
        const char* profile;
        std::function<juce::Result (U&)> request;
        bool isSet;
        int entity, selector, channel;
        uint32_t length;
        juce::String name;
        std::vector<uint8_t> sent; // SET only
        // Counts requests that must succeed before the faulted one. readPeakMeters reads outputs
        // (160) before inputs (161), so a fault on 161 comes after one good request.
        size_t requestsBefore = 0; // made first, and succeeding
    };

    // source starts at 255, and the failed getter's text carries that value as "clock source 255".
    juce::uint8 byte = 0, source = 255;
    bool flag = false;
    int mode = 0;
    juce::int32 word = 0;
    juce::uint16 reg = 0;
    juce::uint32 serial = 0;
    juce::uint32 peaks[2][64];
    juce::uint64 squares[2][64];
    std::vector<uint8_t> buffer (128, 0), flash (5, 0x5a);
    U::DeviceStatus status;
    juce::MemoryBlock teds;

    // The module-type reads give a list, empty when the read failed; the log tells why.
    const juce::String emptyList = "(empty list)";
    // Module-type reads return a list instead of a Result, so an empty list is turned into a
    // failure with a fixed text.
    const auto listRead = [&] (const juce::Array<int>& types)
    { return types.isEmpty() ? juce::Result::fail (emptyList) : juce::Result::ok(); };

    // clang-format off
    const Case cases[] = {
        {"ztq", [&] (U& u) { return u.getInputGain (3, byte); }, false, 161, 130, 3, 1, "MIC gain 3", {}},
        {"ztq", [&] (U& u) { return u.setInputGain (3, 0x164); }, true, 161, 130, 3, 1, "MIC gain 3", {0x64}},
        {"ztq", [&] (U& u) { return u.getConstantCurrentState (2, flag); }, false, 161, 131, 2, 1, "CCP 2", {}},
        {"ztq", [&] (U& u) { return u.setConstantCurrentState (2, true); }, true, 161, 131, 2, 1, "CCP 2", {1}},
        {"ztq", [&] (U& u) { return u.setAmpGain (1, 0x107); }, true, 161, 132, 1, 1, "AMP gain 1", {7}},
        {"ztq", [&] (U& u) { return u.getAmpGain (1, byte); }, false, 161, 132, 1, 1, "AMP gain 1", {}},
        {"ztq", [&] (U& u) { return u.readTEDS (2, teds); }, false, 161, 133, 2, 128, "TEDS 2", {}},
        {"ztq", [&] (U& u) { return u.getClockSource (source); }, false, 161, 139, 0, 1, "clock source 255", {}},
        {"ztq", [&] (U& u) { return u.setClockSource (5); }, true, 161, 139, 0, 1, "clock source 5", {5}},
        {"ztq", [&] (U& u) { return u.getLockStatus (byte); }, false, 161, 141, 0, 1, "lock status", {}},
        {"ztq", [&] (U& u) { return u.getHeadphoneMonitor (1, mode); }, false, 161, 143, 1, 1, "headphone monitor", {}},
        {"ztq", [&] (U& u) { return u.setHeadphoneMonitor (0, 2); }, true, 161, 143, 0, 1, "headphone monitor", {1}},
        {"ztq", [&] (U& u) { return u.readPeakMeters (peaks[0], peaks[1]); }, false, 161, 160, 0, 24, "output peak meters", {}},
        {"ztq", [&] (U& u) { return u.readPeakMeters (peaks[0], peaks[1]); }, false, 161, 161, 0, 40, "input peak meters", {}, 1},
        {"ztq", [&] (U& u) { return u.readMeanSquareMeters (squares[0], squares[1]); }, false, 161, 162, 0, 48, "mean square meters", {}},
        {"ztq", [&] (U& u) { return u.readMeanSquareMeters (squares[0], squares[1]); }, false, 161, 163, 0, 80, "mean square meters", {}, 1},
        {"fw-below-112", [&] (U& u) { return listRead (u.readModuleTypes()); }, false, 161, 129, 0, 1, "module status", {}},
        {"default", [&] (U& u) { return listRead (u.readModuleTypes()); }, false, 161, 138, 0, 1, "module types", {}},
        {"default", [&] (U& u) { return listRead (u.readActualModuleTypes()); }, false, 161, 145, 0, 1, "actual module types", {}},
        {"ztq", [&] (U& u) { return u.getCalibrationFlashBlock (buffer.data()); }, false, 161, 137, 127, 32, "calibration flash block", {}},
        {"ztq", [&] (U& u) { return u.setFlashSectorBase (0x04030201); }, true, 161, 19, 0, 4, "extended flash sector buffer", {1, 2, 3, 4}},
        {"ztq", [&] (U& u) { return u.writeFlashPage (128, buffer.data()); }, true, 161, 18, 2, 64, "extended flash sector buffer", std::vector<uint8_t> (64, 0)},
        {"ztq", [&] (U& u) { return u.getZTQSerialNumber (serial); }, false, 176, 128, 0, 4, "ZTQ Serial Number", {}},
        {"ztq", [&] (U& u) { return u.getAnalogOutputMode (1, word); }, false, 176, 64, 1, 4, "Analog output mode 1", {}},
        {"ztq", [&] (U& u) { return u.setAnalogOutputMode (1, 0x01020304); }, true, 176, 64, 1, 4, "Analog output mode 1", {4, 3, 2, 1}},
        {"ztq", [&] (U& u) { return u.getDCCoupling (2, flag); }, false, 176, 48, 2, 1, "DC Coupling 2", {}},
        {"ztq", [&] (U& u) { return u.setDCCoupling (2, true); }, true, 176, 48, 2, 1, "DC Coupling 2", {1}},
        {"ztq", [&] (U& u) { return u.getAuxOut (byte); }, false, 176, 112, 0, 1, "ZTQ AUX out", {}},
        {"ztq", [&] (U& u) { return u.setAuxOut (0x1a5); }, true, 176, 112, 0, 1, "ZTQ AUX out", {0xa5}},
        {"ztq", [&] (U& u) { return u.getAuxIn (byte); }, false, 176, 113, 0, 1, "ZTQ AUX in", {}},
        {"ztq", [&] (U& u) { return u.getDeviceStatus (status); }, false, 176, 144, 0, 8, "device status", {}},
        {"ztq", [&] (U& u) { return u.clearAmpAlarm (1); }, true, 176, 145, 0, 1, "Clear Alarm AMP1", {1}},
        {"ztq", [&] (U& u) { return u.getWordClockTermination (flag); }, false, 176, 146, 0, 1, " word clock termination", {}},
        {"ztq", [&] (U& u) { return u.setWordClockTermination (true); }, true, 176, 146, 0, 1, " word clock termination", {1}},
        {"ztq", [&] (U& u) { return u.getDigitalIOMode (byte); }, false, 176, 147, 0, 1, "digital IO mode", {}},
        {"ztq", [&] (U& u) { return u.setDigitalIOMode (2); }, true, 176, 147, 0, 1, "digital IO mode", {2}},
        {"ztq", [&] (U& u) { return u.getImpedanceMode (mode); }, false, 176, 148, 0, 1, "Impedance mode", {}},
        {"ztq", [&] (U& u) { return u.setImpedanceMode (3); }, true, 176, 148, 0, 1, "Impedance mode", {3}},
        {"ztq", [&] (U& u) { return u.i2cSetup (0x50, 0x0102, 2); }, true, 176, 16, 0, 6, "I2C setup", {0x50, 0, 2, 1, 2, 0}},
        {"ztq", [&] (U& u) { return u.i2cRead (1, buffer.data(), 4); }, false, 176, 17, 1, 4, "I2C read", {}},
        {"ztq", [&] (U& u) { return u.i2cWrite (1, buffer.data(), 2); }, true, 176, 17, 1, 2, "I2C write", {0, 0}},
        {"ztq", [&] (U& u) { return u.getCalibrationSignal (byte); }, false, 176, 34, 0, 1, "Device calibration signal", {}},
        {"ztq", [&] (U& u) { return u.setCalibrationSignal (1); }, true, 176, 34, 0, 1, "Device calibration signal", {1}},
        {"ztq", [&] (U& u) { return u.getInputCalibration (3, byte); }, false, 176, 50, 3, 1, "calibration enable 3", {}},
        {"ztq", [&] (U& u) { return u.setInputCalibration (3, 0x101); }, true, 176, 50, 3, 1, "Input calibration 3", {1}},
        {"ztq", [&] (U& u) { return u.getInputMode (2, word); }, false, 176, 49, 2, 4, "Input mode 2", {}},
        {"ztq", [&] (U& u) { return u.setInputMode (2, 1); }, true, 176, 49, 2, 4, "Input mode 2", {1, 0, 0, 0}},
        {"ztq", [&] (U& u) { return u.getModuleRegister (1, 6, reg); }, false, 164, 131, 6, 2, "module register", {}},
        {"ztq", [&] (U& u) { return u.setModuleRegister (1, 6, 0x1234); }, true, 164, 131, 6, 2, "module register", {0x34, 0x12}},
        {"ztq", [&] (U& u) { return u.readModuleFlash (0, buffer.data(), 16); }, false, 164, 5, 16, 16, "module flash data", {}},
        {"ztq", [&] (U& u) { return u.writeModuleFlash (1, flash.data(), 5); }, true, 164, 133, 5, 5, "module flash data", flash},
        {"ztq", [&] (U& u) { return u.resetModule (0); }, true, 164, 1, 0, 1, "module reset", {0}},
        {"ztq", [&] (U& u) { return u.setModuleFlashAddress (0x0a0b0c); }, true, 164, 4, 0, 3, "module flash address", {0x0c, 0x0b, 0x0a}},
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString() + (c.isSet ? " (SET " : " (GET ") + std::to_string (c.entity) + "/" + std::to_string (c.selector) + ")");
        // One unit at a time: a new emulator folder ends the handles of the last.
        if (one == nullptr || one->emu().listUnits()[0].profile.name != std::string (c.profile))
        {
            // The old unit and its folder are destroyed before the new folder is created.
            one.reset();
            one = std::make_unique<OneUnit> (c.profile);
        }

        one->takeLog();
        velto::emu::ControlFault fault;
        fault.entity = c.entity;
        fault.selector = c.selector;
        fault.channel = c.channel;
        // Direction 2 faults only SET requests and direction 1 only GET requests, so that earlier
        // requests in a call still succeed.
        fault.direction = c.isSet ? 2 : 1;
        one->emu().injectFault (fault);

        // Collects the lines logged during the call, which must be exactly the one error text.
        LogCapture logged;
        const auto result = c.request (*one->unit);
        const auto expected = (c.isSet ? "Error setting " : "Error getting ") + c.name + ": " + driverText;
        // List reads return only the empty-list failure, but they still log the full driver error.
        const bool isListRead = c.name == "module status" || c.name.endsWith ("module types");
        EXPECT_EQ (result.getErrorMessage(), isListRead ? emptyList : expected);
        EXPECT_EQ (logged.getLines(), juce::StringArray (expected));

        const auto log = one->takeLog();
        // The faulted request must be the last one sent, after requestsBefore successful ones.
        ASSERT_EQ (log.size(), c.requestsBefore + 1);
        EXPECT_EQ (log.back().isSet, c.isSet);
        EXPECT_EQ (log.back().entity, c.entity);
        EXPECT_EQ (log.back().selector, c.selector);
        EXPECT_EQ (log.back().channel, c.channel);
        EXPECT_EQ (log.back().length, c.length);
        EXPECT_EQ (log.back().status, velto::emu::statusInjectedFailure);

        // Bytes are compared only for SET requests, since GET requests carry no payload to check.
        if (c.isSet)
        {
            EXPECT_EQ (log.back().bytes, c.sent);
        }
    }
}
