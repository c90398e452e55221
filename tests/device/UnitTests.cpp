/*
 * Tests the requests and properties of a single unit. It checks exact error texts and their
 * logging, missing request entry points, failed property reads, short transfers, channel lookup,
 * the WASAPI profile round trip, listener delivery, peak meters and sample rate. Most tests use
 * OneUnit over the emulator and make the driver fail through ControlFault or failCall. Others use
 * FakeDriver::makeBinding, whose shared state (productId, propertiesStatus, shortBy,
 * notifications) is set before the requests. waitUntil polls for effects that arrive on the
 * driver's notification thread.
 */
#include "DeviceTestHelpers.h"
#include "FakeDriver.h"

#include <gtest/gtest.h>

using namespace velto::test;
using velto::emu::ScopedEmulatorFolder;

namespace
{
/** An emulator with one unit of the given profile, and the unit list over it. */
struct OneUnit
{
    // Members are built in declaration order: the emulator folder exists before loadEmulator lists
    // it, and unit is nullptr if nothing was listed.
    explicit OneUnit (const std::string& profileText = "default")
        : emulator ({profileText}), units (loadEmulator()), unit (units.getUnit (0))
    {
    }

    velto::emu::Emulator& emu() { return emulator.emulator(); }

    ScopedEmulatorFolder emulator;
    QVMXUInterfaces units;
    QVMXUInterfaceWindows::Ptr unit;
};

struct CountingListener : QVMXUInterface::Listener
{
    void sampleRateChanged() override { ++sampleRates; }
    void asioBufferSizeChanged() override { ++bufferSizes; }

    // Atomic because callbacks arrive on the notification thread while the test thread reads the
    // counts.
    std::atomic<int> sampleRates{0}, bufferSizes{0};
};

// Checks the condition every 5 ms and returns true as soon as it holds, or false once timeoutMs
// has passed, which is 20 seconds by default.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
} // namespace

//==============================================================================
TEST (Unit, FailingRequestsGiveTheExactErrorTextsAndLogThem)
{
    OneUnit one;
    ASSERT_NE (one.unit, nullptr);
    const auto driverText = emulatorStatusText (velto::emu::statusInjectedFailure);

    struct Case
    {
        int selector, channel, direction;
        std::function<juce::Result (QVMXUInterfaceWindows&)> request;
        juce::String expected;
    };

    // Each fault matches one request: entity 161 plus the case's selector, channel and direction.
    // The setter cases use direction 2 and the getter cases use direction 1.
    const Case cases[] = {
        {130, 3, 2, [] (QVMXUInterfaceWindows& u)
         { return u.setInputGain (3, 10); },
         "Error setting MIC gain 3: "},
        {131, 2, 1, [] (QVMXUInterfaceWindows& u)
         { bool on; return u.getConstantCurrentState (2, on); },
         "Error getting CCP 2: "},
        {139, 0, 1, [] (QVMXUInterfaceWindows& u)
         { juce::uint8 s = 255; return u.getClockSource (s); },
         "Error getting clock source 255: "},
        {139, 0, 2, [] (QVMXUInterfaceWindows& u)
         { return u.setClockSource (2); },
         "Error setting clock source 2: "},
    };

    for (const auto& c : cases)
    {
        velto::emu::ControlFault fault;
        fault.entity = 161;
        fault.selector = c.selector;
        fault.channel = c.channel;
        fault.direction = c.direction;
        one.emu().injectFault (fault);

        LogCapture log;
        const auto result = c.request (*one.unit);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.expected + driverText);
        // The failure is logged exactly once, with the same text the Result carries.
        EXPECT_EQ (log.getLines(), juce::StringArray (c.expected + driverText));
    }
}

TEST (Unit, MissingRequestEntryPointsFailWithoutLogging)
{
    auto binding = FakeDriver::makeBinding();
    // With both request entry points removed, every control request fails before it reaches the
    // driver.
    binding->TUSBAUDIO_AudioControlRequestGet = nullptr;
    binding->TUSBAUDIO_AudioControlRequestSet = nullptr;
    QVMXUInterfaces units (binding);
    auto unit = units.getUnit (0);
    ASSERT_NE (unit, nullptr);
    // No modules are found without the Get entry point.
    EXPECT_TRUE (unit->getModules().isEmpty());

    LogCapture log;
    juce::uint8 byte = 0;
    // Each error names the missing entry point, and nothing is logged.
    EXPECT_EQ (unit->getInputGain (0, byte).getErrorMessage(), "Missing TUSBAUDIO_AudioControlRequestGet");
    EXPECT_EQ (unit->setInputGain (0, 1).getErrorMessage(), "Missing TUSBAUDIO_AudioControlRequestSet");
    EXPECT_TRUE (log.getLines().isEmpty());
}

TEST (Unit, AFailedPropertiesReadLeavesNoStrayValues)
{
    auto binding = FakeDriver::makeBinding();
    FakeDriver::get().productId = 176;
    // The properties read fails, so the 176 set above must not leak through.
    FakeDriver::get().propertiesStatus = 0xee000001;
    QVMXUInterfaces units (binding);
    auto unit = units.getUnit (0);
    ASSERT_NE (unit, nullptr);

    EXPECT_EQ (unit->getProductId(), 0);
    EXPECT_EQ (unit->getFirmwareVersion(), 0u);
}

TEST (Unit, AShortTransferIsAFailure)
{
    QVMXUInterfaces units (FakeDriver::makeBinding());
    auto unit = units.getUnit (0);
    ASSERT_EQ (unit->getModelName(), "QVM-AC");

    // The fake transfers one byte fewer than asked.
    FakeDriver::get().shortBy = 1;
    juce::uint32 serial = 0x5a5a5a5a;
    juce::uint16 transferred = 0;
    juce::uint8 bytes[4] = {};

    EXPECT_EQ (unit->getControl (176, 128, 0, bytes, 4, "ZTQ Serial Number", &transferred).getErrorMessage(),
               "Error getting ZTQ Serial Number: Short transfer: 3 of 4 bytes");
    EXPECT_EQ (transferred, 3);
    // Four bytes were asked for and three came back: this counts as a failure, and the caller's
    // value stays untouched.
    EXPECT_TRUE (unit->getZTQSerialNumber (serial).failed());
    EXPECT_EQ (serial, 0x5a5a5a5au);
}

TEST (Unit, PropertiesChannelsAndNames)
{
    // The "mic" profile has 14 inputs and 12 outputs.
    OneUnit one ("mic");
    auto& unit = *one.unit;

    EXPECT_EQ (unit.getFirmwareVersion(), 0x5038u);
    EXPECT_EQ (unit.getFirmwareFamily(), 0x5000);
    EXPECT_TRUE (unit.hasClockStatus());
    EXPECT_FALSE (unit.isZTQ());
    EXPECT_EQ (unit.getNumInputChannels(), 14);
    EXPECT_EQ (unit.getNumOutputChannels(), 12);

    // Input 4 is the first channel of the QVM-M module.
    const auto inside = unit.findInputChannel (4);
    ASSERT_NE (inside.module, nullptr);
    EXPECT_EQ (inside.module->getName(), "QVM-M");
    EXPECT_EQ (inside.channel, 0);
    // Indexes 14 and -1 are out of range and give no module.
    EXPECT_EQ (unit.findInputChannel (14).module, nullptr);
    EXPECT_EQ (unit.findInputChannel (-1).module, nullptr);
    EXPECT_EQ (unit.findOutputChannel (11).channel, 9);

    const auto id = unit.getDeviceInstanceId();
    EXPECT_EQ (id, juce::String (one.emu().getUnit (1).deviceInstanceId));
    // The display name is the model name, two spaces, then the device instance id.
    EXPECT_EQ (unit.getDisplayName(), "QVM-M1  " + id);

    int rate = 0;
    EXPECT_TRUE (unit.getCurrentSampleRate (rate).wasOk());
    EXPECT_EQ (rate, (int) one.emu().getUnit (1).sampleRate);
    EXPECT_TRUE (unit.setSampleRate (44100).wasOk());
    // The rate that was set reaches the emulated unit 1.
    EXPECT_EQ (one.emu().getUnit (1).sampleRate, 44100u);
}

TEST (Unit, WASAPIRoundTrip)
{
    OneUnit one;
    auto& unit = *one.unit;
    juce::uint32 inputId = 0, outputId = 0;
    ASSERT_TRUE (unit.getStreamFormatIds (inputId, outputId).wasOk());

    // Off, on, off again, so each direction of the switch is checked from both starting states.
    for (const bool on : {false, true, false})
    {
        ASSERT_TRUE (unit.setWASAPIEnabled (on).wasOk());
        EXPECT_EQ (one.emu().getSoundDeviceProfile (1, inputId), on ? "rec" : "rec_no_dev");
        EXPECT_EQ (one.emu().getSoundDeviceProfile (1, outputId), on ? "plb" : "plb_no_dev");

        // Preset to the wrong answer so that the check proves the call wrote the value.
        bool enabled = !on;
        EXPECT_TRUE (unit.isWASAPIEnabled (enabled).wasOk());
        EXPECT_EQ (enabled, on);
    }

    // Each entry point that fails maps to its own fixed message.
    one.emu().failCall ("TUSBAUDIO_GetSupportedStreamFormats", 1);
    bool enabled = true;
    EXPECT_EQ (unit.isWASAPIEnabled (enabled).getErrorMessage(), "Unable to get stream format IDs");
    one.emu().failCall ("TUSBAUDIO_GetExtendedInfo", 1);
    EXPECT_EQ (unit.isWASAPIEnabled (enabled).getErrorMessage(), "Unable to get sound device profile");
    one.emu().failCall ("TUSBAUDIO_SetSoundDeviceProfile", 1);
    EXPECT_EQ (unit.setWASAPIEnabled (true).getErrorMessage(), "Unable to set sound device profiles");
}

TEST (Unit, DriverNotificationsOfSampleRateAndBufferSizeReachListeners)
{
    OneUnit one;
    CountingListener listener;
    one.unit->addListener (&listener);
    one.unit->addListener (&listener); // a second add changes nothing

    one.emu().setSampleRate (1, 96000);
    ASSERT_TRUE (waitUntil ([&]
                            { return listener.sampleRates >= 1; }));

    auto asio = one.emu().getAsioSettings();
    // Picks a buffer size different from the current one, so that a change really happens.
    asio.preferredBufferSize = asio.preferredBufferSize == 256 ? 512 : 256;
    one.emu().setAsioSettings (asio);
    ASSERT_TRUE (waitUntil ([&]
                            { return listener.bufferSizes >= 1; }));

    one.unit->removeListener (&listener);
    // Exactly one callback each, although the listener was added twice.
    EXPECT_EQ (listener.sampleRates, 1);
    EXPECT_EQ (listener.bufferSizes, 1);
}

TEST (Unit, OnlyNotificationTypesOneAndSevenAreDelivered)
{
    QVMXUInterfaces units (FakeDriver::makeBinding());
    auto unit = units.getUnit (0);
    CountingListener listener;
    unit->addListener (&listener);

    // Read in one wake-up: two sample-rate changes, one buffer-size change, others ignored.
    FakeDriver::get().postNotifications ({1, 3, 7, 0, 200, 1});
    // Types 1 and 7 are delivered, as sample-rate and buffer-size changes; types 3, 0 and 200 are
    // dropped.
    ASSERT_TRUE (waitUntil ([&]
                            { return listener.sampleRates + listener.bufferSizes >= 3; }));
    {
        // Every queued notification is read under the lock before it is released.
        const juce::ScopedLock scopedLock (units.getLock());
        // The fake's own mutex guards its notification queue.
        const std::lock_guard<std::mutex> guard (FakeDriver::get().mutex);
        EXPECT_TRUE (FakeDriver::get().notifications.empty());
    }
    EXPECT_EQ (listener.sampleRates, 2);
    EXPECT_EQ (listener.bufferSizes, 1);
    unit->removeListener (&listener);
}

TEST (Unit, PeakMetersReadOutputsThenInputs)
{
    OneUnit one;
    auto& unit = *one.unit;
    // Stops the meters moving so that the levels stay fixed while they are read.
    one.emu().setMetersMoving (false);
    // Only input channel 5 is given a level, so it must read above the silent channel 4.
    one.emu().setMeterLevel (1, true, 5, 0.5);
    one.emu().clearRequestLog();

    juce::uint32 outputs[64] = {}, inputs[64] = {};
    ASSERT_TRUE (unit.readPeakMeters (outputs, inputs).wasOk());
    // The outputs are read (selector 160) before the inputs (selector 161).
    EXPECT_EQ (describeRequests (one.emu().requestLog()), (std::vector<std::string>{"GET 161/160", "GET 161/161"}));
    EXPECT_GT (inputs[5], inputs[4]);

    // A failed output read stops before the inputs.
    velto::emu::ControlFault fault;
    // The fault matches selector 160, so only the output read fails.
    fault.selector = 160;
    one.emu().injectFault (fault);
    one.emu().clearRequestLog();
    EXPECT_EQ (unit.readPeakMeters (outputs, inputs).getErrorMessage(),
               "Error getting output peak meters: " + emulatorStatusText (velto::emu::statusInjectedFailure));
    EXPECT_EQ (one.emu().requestLog().size(), 1u);
}

TEST (Unit, SampleRateFailureCarriesTheDriverText)
{
    OneUnit one;
    one.emu().failCall ("TUSBAUDIO_GetCurrentSampleRate", 1);
    int rate = -1;
    // The error message is the driver's status text alone, and rate is left at -1.
    EXPECT_EQ (one.unit->getCurrentSampleRate (rate).getErrorMessage(), emulatorStatusText (velto::emu::statusInjectedFailure));
    EXPECT_EQ (rate, -1);
}
