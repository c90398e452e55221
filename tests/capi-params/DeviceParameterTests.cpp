/*
 * Checks the C interface's device, input-channel and output-channel integer parameters against the
 * emulated unit: the entity, selector, channel and bytes of each SET, the values read back, and
 * the codes and error texts of refused values and injected request failures. Each test starts its
 * own profile, because old firmware and failing module reads change what the library offers.
 */
#include "ApiFixture.h"

#include <functional>

using namespace velto::test;
using namespace QVMParameter;

namespace
{
class DeviceParameters : public ApiFixture
{
protected:
    // Makes a request of the given entity, selector and direction fail; the tests use direction 1
    // for reads and 2 for writes.
    void failNext (int entity, int selector, int direction)
    {
        velto::emu::ControlFault fault;
        fault.entity = entity;
        fault.selector = selector;
        fault.direction = direction;
        emulator().injectFault (fault);
    }
};
} // namespace

TEST_F (DeviceParameters, ClockSourceAndCalibrationSignalRequests)
{
    start ("default");

    EXPECT_EQ (QVM_setDeviceIntParameter (ClockSource, 2), 0);
    // The calibration signal 5 is sent as the single byte 1 and reads back as 1, while ClockSource
    // 2 is sent as it is.
    EXPECT_EQ (QVM_setDeviceIntParameter (DeviceCalibrationSignal, 5), 0);

    const auto sets = setRequests();
    ASSERT_EQ (sets.size(), 2u);
    EXPECT_EQ (sets[0].entity, 161);
    EXPECT_EQ (sets[0].selector, 139);
    EXPECT_EQ (sets[0].bytes, std::vector<uint8_t>{2});
    EXPECT_EQ (sets[1].entity, 176);
    EXPECT_EQ (sets[1].selector, 34);
    EXPECT_EQ (sets[1].bytes, std::vector<uint8_t>{1});

    int value = 0;
    EXPECT_EQ (QVM_getDeviceIntParameter (ClockSource, &value), 0);
    EXPECT_EQ (value, 2);
    EXPECT_EQ (QVM_getDeviceIntParameter (DeviceCalibrationSignal, &value), 0);
    EXPECT_EQ (value, 1);
}

TEST_F (DeviceParameters, RefusedValuesAndFailuresHaveTheirCodes)
{
    start ("default");
    int value = 9;

    EXPECT_EQ (QVM_setDeviceIntParameter (ClockSource, 5), QVM_ERROR_INVALID_PARAMETER); // word clock is not offered
    // 0 is refused as well; the unknown id 0x100002 is refused both ways, and its read zeroes the
    // result, which was 9.
    EXPECT_EQ (QVM_setDeviceIntParameter (ClockSource, 0), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (QVM_setDeviceIntParameter (0x100002, 1), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (QVM_getDeviceIntParameter (0x100002, &value), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (value, 0);
    EXPECT_EQ (QVM_getDeviceIntParameter (ClockSource, nullptr), QVM_ERROR_NULL_POINTER);
    EXPECT_EQ (requestCount(), 0u);

    // A failed read is a refused parameter, a failed write a failed request; neither keeps a text.
    failNext (176, 34, 1);
    EXPECT_EQ (QVM_getDeviceIntParameter (DeviceCalibrationSignal, &value), QVM_ERROR_INVALID_PARAMETER);
    failNext (176, 34, 2);
    EXPECT_EQ (QVM_setDeviceIntParameter (DeviceCalibrationSignal, 1), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_EQ (lastError(), "");
}

TEST_F (DeviceParameters, OldFirmwareHasNoClockSourceControl)
{
    start ("fw-below-3000");

    // On the fw-below-3000 profile the set reports success yet sends nothing, and the read gives 1
    // without a request.
    EXPECT_EQ (QVM_setDeviceIntParameter (ClockSource, 2), 0);
    int value = 0;
    EXPECT_EQ (QVM_getDeviceIntParameter (ClockSource, &value), 0);
    EXPECT_EQ (value, 1);
    EXPECT_EQ (requestCount(), 0u);
}

TEST_F (DeviceParameters, InputCalibrationSignalKeepsItsRequestText)
{
    start ("default");

    // The value 7 is sent as the byte 1 and reads back as 1.
    EXPECT_EQ (QVM_setInputChannelIntParameter (2, InputCalibrationSignal, 7), 0);
    auto sets = setRequests();
    ASSERT_EQ (sets.size(), 1u);
    EXPECT_EQ (sets[0].entity, 176);
    EXPECT_EQ (sets[0].selector, 50);
    EXPECT_EQ (sets[0].channel, 2);
    EXPECT_EQ (sets[0].bytes, std::vector<uint8_t>{1});

    int value = 0;
    EXPECT_EQ (QVM_getInputChannelIntParameter (2, InputCalibrationSignal, &value), 0);
    EXPECT_EQ (value, 1);

    EXPECT_EQ (QVM_setInputChannelIntParameter (2, OutputAmplifierMode, 1), QVM_ERROR_INVALID_PARAMETER);
    EXPECT_EQ (QVM_setInputChannelIntParameter (-1, InputCalibrationSignal, 1), QVM_ERROR_INVALID_INPUT_CHANNEL);

    // Unlike device parameters, channel failures give USB_COMMAND_FAILED for reads too and keep an
    // error text naming the action and channel; rfind at 0 tests the prefix.
    failNext (176, 50, 2);
    EXPECT_EQ (QVM_setInputChannelIntParameter (2, InputCalibrationSignal, 0), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_EQ (lastError().rfind ("Error setting Input calibration 2: ", 0), 0u) << lastError();

    failNext (176, 50, 1);
    EXPECT_EQ (QVM_getInputChannelIntParameter (3, InputCalibrationSignal, &value), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_EQ (lastError().rfind ("Error getting calibration enable 3: ", 0), 0u) << lastError();
}

TEST_F (DeviceParameters, OutputAmplifierModeIsLineOrAmplifierOnly)
{
    start ("default");

    // The first argument, 99 here and 0 below, does not change the request; mode 5 goes out as 1
    // in four little-endian bytes.
    EXPECT_EQ (QVM_setOutputChannelIntParameter (99, 1, OutputAmplifierMode, 5), 0);
    const auto sets = setRequests();
    ASSERT_EQ (sets.size(), 1u);
    EXPECT_EQ (sets[0].entity, 176);
    EXPECT_EQ (sets[0].selector, 64);
    EXPECT_EQ (sets[0].channel, 1);
    EXPECT_EQ (sets[0].bytes, (std::vector<uint8_t>{1, 0, 0, 0}));

    int value = 0;
    EXPECT_EQ (QVM_getOutputChannelIntParameter (0, 1, OutputAmplifierMode, &value), 0);
    EXPECT_EQ (value, 1);

    // Headphone mode (2) reads as "not amplifier".
    emulator().setControlValue (1, 176, 64, 1, {2, 0, 0, 0});
    EXPECT_EQ (QVM_getOutputChannelIntParameter (0, 1, OutputAmplifierMode, &value), 0);
    EXPECT_EQ (value, 0);

    // An input parameter on an output channel is an invalid output channel, whereas the reverse on
    // an input channel was an invalid parameter.
    EXPECT_EQ (QVM_setOutputChannelIntParameter (0, 1, InputCalibrationSignal, 1), QVM_ERROR_INVALID_OUTPUT_CHANNEL);
    EXPECT_EQ (QVM_getOutputChannelIntParameter (0, -1, OutputAmplifierMode, &value), QVM_ERROR_INVALID_OUTPUT_CHANNEL);
}

TEST_F (DeviceParameters, AUnitWhoseModulesCouldNotBeReadSaysSoInTheErrorText)
{
    start ("default");
    EXPECT_EQ (lastError(), "");

    // Alike for the C interface but for the error text: connected, no module, no input.
    failNext (161, 138, 1);
    // The failed read is the module type read; the unit stays connected with no module and no
    // input, and only the error text tells.
    QVM_initialize();
    EXPECT_EQ (lastError(), "Error getting module types: Injected failure");
    EXPECT_EQ (QVM_isQVMConnected(), 1);
    EXPECT_EQ (QVM_getModuleType (0), QVM_MODULE_NONE);
    EXPECT_EQ (QVM_getNumInputChannels(), 0);

    int value = 0;
    EXPECT_EQ (QVM_getModuleIntParameter (1, AUX_OUTPUT, &value), QVM_ERROR_INVALID_MODULE_SLOT);

    // A second initialisation without the fault clears the text and finds all 8 inputs.
    QVM_initialize();
    EXPECT_EQ (lastError(), "");
    EXPECT_EQ (QVM_getNumInputChannels(), 8);
}

TEST_F (DeviceParameters, ChannelParametersRefuseNullResultsAndNegativeChannelsWithoutARequest)
{
    start ("default");
    int value = 7;

    // Each case pairs a label for the failure message with a call and its code; value is captured
    // by reference so the check after the loop sees what the refused reads wrote.
    struct Case
    {
        const char* call;
        std::function<int()> run;
        int expected;
    };

    const Case cases[] = {
        {"get input, null result", []
         { return QVM_getInputChannelIntParameter (0, InputCalibrationSignal, nullptr); },
         QVM_ERROR_NULL_POINTER},
        {"get output, null result", []
         { return QVM_getOutputChannelIntParameter (0, 0, OutputAmplifierMode, nullptr); },
         QVM_ERROR_NULL_POINTER},
        {"get input, channel -1", [&]
         { return QVM_getInputChannelIntParameter (-1, InputCalibrationSignal, &value); },
         QVM_ERROR_INVALID_INPUT_CHANNEL},
        {"set input, channel -1", []
         { return QVM_setInputChannelIntParameter (-1, InputCalibrationSignal, 1); },
         QVM_ERROR_INVALID_INPUT_CHANNEL},
        {"get output, channel -1", [&]
         { return QVM_getOutputChannelIntParameter (0, -1, OutputAmplifierMode, &value); },
         QVM_ERROR_INVALID_OUTPUT_CHANNEL},
        {"set output, channel -1", []
         { return QVM_setOutputChannelIntParameter (0, -1, OutputAmplifierMode, 1); },
         QVM_ERROR_INVALID_OUTPUT_CHANNEL},
    };

    // After every call the log must still be empty, so no refusal reaches the unit.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.run(), c.expected) << c.call;
        EXPECT_EQ (requestCount(), 0u) << c.call;
    }

    EXPECT_EQ (value, 0) << "a refused read gives 0";
}
