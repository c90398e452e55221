/*
    Drives libVeltoAPI.so from plain C, as a host program would: the library is
    loaded with dlopen and every export is bound by name through the header's
    pointer types. Each case runs against emulated units in private folders.

    Usage: capi_c_tests <case>
*/
#include "EmulatorSupport.h"
#include "capi/VeltoAPI.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/*============================================================================*/
/* A minimal check framework: failures are counted and reported, the case goes on. */

static int failures = 0;

#define CHECK(condition) \
    do { \
        if (! (condition)) \
        { \
            fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures; \
        } \
    } while (0)

#define CHECK_EQ(actual, expected) \
    do { \
        const long long actualValue = (long long) (actual), expectedValue = (long long) (expected); \
        if (actualValue != expectedValue) \
        { \
            fprintf (stderr, "%s:%d: %s is %lld, expected %lld\n", __FILE__, __LINE__, #actual, actualValue, expectedValue); \
            ++failures; \
        } \
    } while (0)

/*============================================================================*/
/* The library, bound by name */

typedef struct Api
{
#define VELTO_TEST_FIELD(ret, name, args) name##_Fn name;
    VELTO_API_C_EXPORTS (VELTO_TEST_FIELD)
#undef VELTO_TEST_FIELD
} Api;

static Api api;
static void* library = NULL;

static int loadLibraryFrom (const char* path)
{
    library = dlopen (path, RTLD_NOW | RTLD_LOCAL);

    if (library == NULL)
    {
        fprintf (stderr, "cannot load %s: %s\n", path, dlerror());
        return 0;
    }

    /* The POSIX way to turn dlsym's object pointer into a function pointer. */
#define VELTO_TEST_BIND(ret, name, args) \
    *(void**) (&api.name) = dlsym (library, #name); \
    if (api.name == NULL) \
    { \
        fprintf (stderr, "missing export %s\n", #name); \
        return 0; \
    }
    VELTO_API_C_EXPORTS (VELTO_TEST_BIND)
#undef VELTO_TEST_BIND
    return 1;
}

static int loadLibrary (void)
{
    return loadLibraryFrom (VELTO_API_LIBRARY);
}

/* The emulating driver keeps its process-wide instance until the process ends; were
   the library unmapped before that, the leak checker would report the instance. So
   the test holds the driver loaded, as a long-running host would. */
static void pinLoadedDriver (const char* folder)
{
    char path[1024];
    snprintf (path, sizeof (path), "%s/%s", folder, strrchr (VELTO_DRIVER_LIBRARY, '/') + 1);
    (void) dlopen (path, RTLD_NOW | RTLD_NOLOAD);
}

static void unloadLibrary (void)
{
    if (library != NULL)
        dlclose (library);

    library = NULL;
}

/*============================================================================*/
/* Request log helpers */

static int lastRequest (EmuRequest* request)
{
    const int count = emuRequestCount();
    return count > 0 && emuRequest (count - 1, request) == 0;
}

/* Checks that the newest request is a SET of one control carrying firstByte. */
static void checkLastSet (int entity, int selector, int channel, int firstByte, int line)
{
    EmuRequest request;

    if (! lastRequest (&request))
    {
        fprintf (stderr, "line %d: no request logged\n", line);
        ++failures;
        return;
    }

    if (! request.isSet || request.entity != entity || request.selector != selector || request.channel != channel
        || request.byteCount < 1 || request.bytes[0] != firstByte)
    {
        fprintf (stderr, "line %d: last request %s %d/%d/%d byte %d, expected SET %d/%d/%d byte %d\n", line,
                 request.isSet ? "SET" : "GET", request.entity, request.selector, request.channel,
                 request.byteCount > 0 ? request.bytes[0] : -1, entity, selector, channel, firstByte);
        ++failures;
    }
}

#define CHECK_LAST_SET(entity, selector, channel, firstByte) checkLastSet (entity, selector, channel, firstByte, __LINE__)

static void errorText (char* buffer, size_t size)
{
    memset (buffer, 0, size);
    api.QVM_getErrorString (buffer, size);
}

/*============================================================================*/
/* Cases */

/* Every export with an integer result answers -1 without a state; the others do nothing. */
static void everyExportWithoutState (void)
{
    int value = 7;
    double number = 0.0;
    uint8_t byte = 0;
    uint32_t serial = 0;
    size_t length = 99;
    char buffer[16] = "untouched";
    ZTQDeviceStatus status;

    for (int round = 0; round < 2; ++round)
    {
        api.QVM_shutdown(); /* no state: nothing happens, also the second time */

        CHECK_EQ (api.QVM_isQVMConnected(), -1);
        CHECK_EQ (api.QVM_isZTQConnected(), -1);
        CHECK_EQ (api.QVM_getNumInputChannels(), -1);
        CHECK_EQ (api.QVM_getNumOutputChannels(), -1);
        CHECK_EQ (api.QVM_getModuleType (0), -1);
        CHECK_EQ (api.QVM_hasTModule (0), -1);
        CHECK_EQ (api.QVM_hasComboModule (0), -1);
        CHECK_EQ (api.QVM_hasBluetoothModule (0), -1);
        CHECK_EQ (api.QVM_hasInputGainControl (0), -1);
        CHECK_EQ (api.QVM_hasConstantCurrentControl (0), -1);
        CHECK_EQ (api.QVM_hasTEDS (0), -1);
        CHECK_EQ (api.QVM_getInputGain (0, &value), -1);
        CHECK_EQ (api.QVM_getInputGain (0, NULL), -1);
        CHECK_EQ (api.QVM_setInputGain (0, 10), -1);
        CHECK_EQ (api.QVM_setInputGainDirect (0, 10), -1);
        CHECK_EQ (api.QVM_getConstantCurrentState (0, NULL), -1);
        CHECK_EQ (api.QVM_setConstantCurrentState (0, 1), -1);
        CHECK_EQ (api.QVM_getTEDSProperties (0, buffer, sizeof (buffer), &length), -1);
        CHECK_EQ (api.QVM_hasOutputGainControl (0), -1);
        CHECK_EQ (api.QVM_getOutputGain (0, &value), -1);
        CHECK_EQ (api.QVM_setOutputGain (0, 10), -1);
        CHECK_EQ (api.QVM_getSampleRate(), -1);
        CHECK_EQ (api.QVM_setSampleRate (48000), -1);
        CHECK_EQ (api.QVM_getASIOPreferredBufferSize(), -1);
        CHECK_EQ (api.QVM_setASIOPreferredBufferSize (256), -1);
        CHECK_EQ (api.QVM_isWASAPIEnabled(), -1);
        CHECK_EQ (api.QVM_setWASAPIEnabled (1), -1);
        CHECK_EQ (api.QVM_setDeviceIntParameter (ClockSource, 1), -1);
        CHECK_EQ (api.QVM_getDeviceIntParameter (ClockSource, &value), -1);
        CHECK_EQ (api.QVM_setInputChannelIntParameter (0, InputCalibrationSignal, 1), -1);
        CHECK_EQ (api.QVM_getInputChannelIntParameter (0, InputCalibrationSignal, &value), -1);
        CHECK_EQ (api.QVM_setOutputChannelIntParameter (0, 0, OutputAmplifierMode, 1), -1);
        CHECK_EQ (api.QVM_getOutputChannelIntParameter (0, 0, OutputAmplifierMode, &value), -1);
        CHECK_EQ (api.QVM_getModuleIntParameter (0, AUX_OUTPUT, &value), -1);
        CHECK_EQ (api.QVM_setModuleIntParameter (0, AUX_OUTPUT, 1), -1);
        CHECK_EQ (api.QVM_getModuleDoubleParameter (0, DC_CURRENT_AMPERES, &number), -1);
        CHECK_EQ (api.QVM_setModuleDoubleParameter (0, OVER_CURRENT_THRESHOLD_AMPERES, 1.0), -1);
        CHECK_EQ (api.ZTQ_setAnalogOutputMode (0, 1), -1);
        CHECK_EQ (api.ZTQ_getAnalogOutputMode (0, &value), -1);
        CHECK_EQ (api.ZTQ_setAnalogInputMode (0, 1), -1);
        CHECK_EQ (api.ZTQ_getAnalogInputMode (0, &value), -1);
        CHECK_EQ (api.ZTQ_getSerialNumber (&serial), -1);
        CHECK_EQ (api.ZTQ_getDeviceStatus (&status), -1);
        CHECK_EQ (api.ZTQ_setImpedanceMode (1), -1);
        CHECK_EQ (api.ZTQ_getImpedanceMode (&value), -1);
        CHECK_EQ (api.ZTQ_setWordClockTerminated (1), -1);
        CHECK_EQ (api.ZTQ_getWordClockTerminated (&value), -1);
        CHECK_EQ (api.ZTQ_setDigitalIOMode (1), -1);
        CHECK_EQ (api.ZTQ_getDigitalIOMode (&byte), -1);
        CHECK_EQ (api.ZTQ_getAuxIn (&byte), -1);
        CHECK_EQ (api.ZTQ_setAuxOut (1), -1);
        CHECK_EQ (api.ZTQ_getAuxOut (&byte), -1);
        CHECK_EQ (api.ZTQ_readI2C (0, 0x50, 0, 1, &byte), -1);
        CHECK_EQ (api.ZTQ_writeI2C (0, 0x50, 0, 1, &byte), -1);

        /* Without a state the error text is left alone; the version needs no state. */
        api.QVM_getErrorString (buffer, sizeof (buffer));
        CHECK (strcmp (buffer, "untouched") == 0);
        api.QVM_getLibraryVersion (buffer, sizeof (buffer));
        CHECK (strcmp (buffer, "5.0.6") == 0);
        strcpy (buffer, "untouched");

        /* Second round: the same after a state came and went. */
        api.QVM_initialize();
        api.QVM_shutdown();
    }
}

static void libraryVersion (void)
{
    char buffer[8];

    memset (buffer, 'x', sizeof (buffer));
    api.QVM_getLibraryVersion (buffer, 3);
    CHECK (strcmp (buffer, "5.") == 0);

    api.QVM_getLibraryVersion (buffer, 6);
    CHECK (strcmp (buffer, "5.0.6") == 0);

    memset (buffer, 'x', sizeof (buffer));
    api.QVM_getLibraryVersion (buffer, 5); /* one short: cut, still terminated */
    CHECK (strcmp (buffer, "5.0.") == 0);

    memset (buffer, 'x', sizeof (buffer));
    api.QVM_getLibraryVersion (buffer, 0);
    api.QVM_getLibraryVersion (NULL, 8);
    CHECK (buffer[0] == 'x');
}

/* What the unit reports for several module layouts, and the codes without a unit. */
static void layouts (void)
{
    int value = 0;

    /* Analog module and combination module. */
    CHECK_EQ (emuReset ("default"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_isQVMConnected(), 1);
    CHECK_EQ (api.QVM_isZTQConnected(), 0);
    CHECK_EQ (api.QVM_getNumInputChannels(), 8);
    CHECK_EQ (api.QVM_getNumOutputChannels(), 4);
    CHECK_EQ (api.QVM_getModuleType (0), QVM_MODULE_QVM_A);
    CHECK_EQ (api.QVM_getModuleType (1), QVM_MODULE_QVM_C);
    CHECK_EQ (api.QVM_getModuleType (2), 0);
    CHECK_EQ (api.QVM_getModuleType (-1), 0);
    CHECK_EQ (api.QVM_hasComboModule (1), 1);
    CHECK_EQ (api.QVM_hasComboModule (0), 0);
    CHECK_EQ (api.QVM_hasComboModule (2), 0);
    CHECK_EQ (api.QVM_hasBluetoothModule (-1), 0);
    CHECK_EQ (api.QVM_hasTModule (0), 0);
    CHECK_EQ (api.QVM_hasInputGainControl (0), 1);
    CHECK_EQ (api.QVM_hasInputGainControl (7), 1);
    CHECK_EQ (api.QVM_hasInputGainControl (8), 0);
    CHECK_EQ (api.QVM_hasInputGainControl (-1), 0);
    CHECK_EQ (api.QVM_hasOutputGainControl (0), 1);
    CHECK_EQ (api.QVM_hasOutputGainControl (3), 1);
    CHECK_EQ (api.QVM_hasOutputGainControl (4), 0);
    CHECK_EQ (api.QVM_hasOutputGainControl (-1), 0);
    CHECK_EQ (api.QVM_getModuleIntParameter (0, AUX_OUTPUT, &value), QVM_ERROR_NOT_SUPPORTED);

    /* Headphone module in slot 1: its third input monitors voltage and has no input controls. */
    CHECK_EQ (emuReset ("headphone"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_getModuleType (1), QVM_MODULE_QVM_H);
    CHECK_EQ (api.QVM_hasInputGainControl (4), 1);
    CHECK_EQ (api.QVM_hasInputGainControl (6), 0);
    CHECK_EQ (api.QVM_setInputGain (6, 10), QVM_ERROR_INVALID_INPUT_CHANNEL);
    CHECK_EQ (api.QVM_hasOutputGainControl (2), 1);

    /* TDM module in slot 0: ten channels each way, none with input controls. */
    CHECK_EQ (emuReset ("tdm"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_getModuleType (0), QVM_MODULE_QVM_T);
    CHECK_EQ (api.QVM_hasTModule (0), 1);
    CHECK_EQ (api.QVM_getNumInputChannels(), 14);
    CHECK_EQ (api.QVM_hasInputGainControl (0), 0);
    CHECK_EQ (api.QVM_hasInputGainControl (10), 1);

    /* Bluetooth module in slot 1: no module parameter object at all. */
    CHECK_EQ (emuReset ("bluetooth"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_getModuleType (1), QVM_MODULE_QVM_B);
    CHECK_EQ (api.QVM_hasBluetoothModule (1), 1);
    CHECK_EQ (api.QVM_getNumInputChannels(), 6);
    CHECK_EQ (api.QVM_getModuleIntParameter (1, 0, &value), QVM_ERROR_INVALID_MODULE_SLOT);

    /* Microphone module: reported as -1. */
    CHECK_EQ (emuReset ("mic"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_getModuleType (1), QVM_MODULE_QVM_M);

    /* ZTQ unit. */
    CHECK_EQ (emuReset ("ztq"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_isZTQConnected(), 1);
    CHECK_EQ (api.QVM_getModuleType (0), QVM_MODULE_ZTQ_ANALOG);
    CHECK_EQ (api.QVM_getModuleType (1), QVM_MODULE_ZTQ_DIGITAL);
    CHECK_EQ (api.QVM_getNumInputChannels(), 10);
    CHECK_EQ (api.QVM_getNumOutputChannels(), 6);
    CHECK_EQ (api.QVM_hasInputGainControl (2), 1);
    CHECK_EQ (api.QVM_hasInputGainControl (8), 0);

    /* A device not in USB mode 0, and no device at all: a state without a unit. */
    CHECK_EQ (emuReset ("usb-mode"), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_isQVMConnected(), 0);

    CHECK_EQ (emuReset (NULL), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_isQVMConnected(), 0);
    CHECK_EQ (api.QVM_isZTQConnected(), 0);
    CHECK_EQ (api.QVM_getNumInputChannels(), 0);
    CHECK_EQ (api.QVM_getModuleType (0), 0);
    CHECK_EQ (api.QVM_hasComboModule (0), 0);
    CHECK_EQ (api.QVM_hasInputGainControl (0), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_hasOutputGainControl (0), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_getInputGain (0, &value), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_setInputGainDirect (0, 1), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_getModuleIntParameter (0, AUX_OUTPUT, &value), QVM_ERROR_INVALID_MODULE_SLOT);
    CHECK_EQ (api.QVM_setDeviceIntParameter (ClockSource, 1), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_getSampleRate(), 0);
    CHECK_EQ (api.QVM_setSampleRate (48000), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.QVM_isWASAPIEnabled(), 0);
    CHECK_EQ (api.QVM_setWASAPIEnabled (1), QVM_ERROR_UNIT_NOT_FOUND);
    CHECK_EQ (api.ZTQ_setAuxOut (1), QVM_ERROR_UNIT_NOT_FOUND);
    api.QVM_shutdown();
}

/* Gain codes, their checks and the bytes that reach the unit. */
static void gainsAndCodes (void)
{
    int value = 0, count = 0;

    api.QVM_initialize();
    emuClearLog();

    CHECK_EQ (api.QVM_setInputGain (0, 10), 0);
    CHECK_LAST_SET (161, 130, 0, 10);
    CHECK_EQ (api.QVM_setInputGain (3, 100), 0);
    CHECK_LAST_SET (161, 130, 3, 100);
    CHECK_EQ (api.QVM_getInputGain (3, &value), 0);
    CHECK_EQ (value, 100);

    count = emuRequestCount();
    CHECK_EQ (api.QVM_setInputGain (5, 10), QVM_ERROR_INVALID_PARAMETER); /* the combination module takes no code */
    CHECK_EQ (api.QVM_setInputGain (0, 20), QVM_ERROR_INVALID_PARAMETER);
    CHECK_EQ (api.QVM_setInputGain (-1, 10), QVM_ERROR_INVALID_INPUT_CHANNEL);
    CHECK_EQ (api.QVM_setInputGainDirect (-1, 10), QVM_ERROR_INVALID_INPUT_CHANNEL);
    CHECK_EQ (api.QVM_getInputGain (-1, &value), QVM_ERROR_INVALID_INPUT_CHANNEL);
    CHECK_EQ (api.QVM_setOutputGain (-1, 10), QVM_ERROR_INVALID_OUTPUT_CHANNEL);
    CHECK_EQ (api.QVM_getInputGain (0, NULL), QVM_ERROR_NULL_POINTER);
    CHECK_EQ (api.QVM_getOutputGain (0, NULL), QVM_ERROR_NULL_POINTER);
    CHECK_EQ (api.QVM_getConstantCurrentState (0, NULL), QVM_ERROR_NULL_POINTER);
    CHECK_EQ (emuRequestCount(), count); /* refused before any request */

    api.QVM_setInputGainDirect (0, 20); /* sent as it is, whatever the unit makes of it */
    CHECK_LAST_SET (161, 130, 0, 20);

    CHECK_EQ (api.QVM_setOutputGain (0, -5), 0);
    CHECK_LAST_SET (161, 132, 0, 0);
    CHECK_EQ (api.QVM_setOutputGain (3, 300), 0);
    CHECK_LAST_SET (161, 132, 3, 255);
    CHECK_EQ (api.QVM_getOutputGain (3, &value), 0);
    CHECK_EQ (value, 255);
    CHECK_EQ (api.QVM_setOutputGain (4, 10), QVM_ERROR_INVALID_OUTPUT_CHANNEL);

    CHECK_EQ (api.QVM_setConstantCurrentState (1, 256), 0);
    CHECK_LAST_SET (161, 131, 1, 0);
    CHECK_EQ (api.QVM_setConstantCurrentState (1, 5), 0);
    CHECK_LAST_SET (161, 131, 1, 1);
    CHECK_EQ (api.QVM_getConstantCurrentState (1, &value), 0);
    CHECK_EQ (value, 1);

    /* A ZTQ unit takes its own codes for 0 to 40 dB, and nothing else. */
    CHECK_EQ (emuReset ("ztq"), 0);
    api.QVM_initialize();
    emuClearLog();
    CHECK_EQ (api.QVM_setInputGain (0, 3), 0);
    CHECK_LAST_SET (161, 130, 0, 3);
    CHECK_EQ (api.QVM_setInputGain (7, 31), 0);
    CHECK_LAST_SET (161, 130, 7, 31);
    CHECK_EQ (api.QVM_setInputGain (0, 100), 0);
    CHECK_EQ (api.QVM_setInputGain (0, 2), QVM_ERROR_INVALID_PARAMETER);
    CHECK_EQ (api.QVM_setInputGain (0, 64), QVM_ERROR_INVALID_PARAMETER);
    api.QVM_shutdown();
}

/* The last-error text: replaced by the exports that keep request texts, copied
   into buffers at and around its length. */
static void errorTexts (void)
{
    const char* prefix = "Error setting MIC gain 2: ";
    char full[256], small[256];
    size_t length = 0;
    int value = 0;

    api.QVM_initialize();
    errorText (full, sizeof (full));
    CHECK_EQ (strlen (full), 0);

    emuFailControl (161, 130, 2, 1);
    CHECK_EQ (api.QVM_setInputGain (2, 10), QVM_ERROR_USB_COMMAND_FAILED);
    errorText (full, sizeof (full));
    length = strlen (full);
    CHECK (strncmp (full, prefix, strlen (prefix)) == 0);
    CHECK (length > strlen (prefix));

    /* Exactly the needed size, one byte less, and a single byte. */
    errorText (small, length + 1);
    CHECK (strcmp (small, full) == 0);
    errorText (small, length);
    CHECK_EQ (strlen (small), length - 1);
    CHECK (strncmp (small, full, length - 1) == 0);
    memset (small, 'x', sizeof (small));
    api.QVM_getErrorString (small, 1);
    CHECK_EQ (small[0], 0);
    CHECK_EQ (small[1], 'x');

    /* ZTQ and module exports keep what was there. */
    api.ZTQ_setAuxOut (1);
    api.QVM_getModuleIntParameter (1, AUX_INPUT, &value);
    errorText (small, sizeof (small));
    CHECK (strcmp (small, full) == 0);

    /* A successful request of an export that keeps texts empties it. */
    CHECK_EQ (api.QVM_getInputGain (0, &value), 0);
    errorText (small, sizeof (small));
    CHECK_EQ (strlen (small), 0);
    api.QVM_shutdown();
}

/* A unit unplugged after initialise stays the state's unit; its requests fail. */
static void unpluggedUnit (void)
{
    int value = 0;
    uint8_t byte = 0;
    double number = 0.0;

    api.QVM_initialize();
    emuUnplugFirstUnit();

    CHECK_EQ (api.QVM_isQVMConnected(), 1);
    CHECK_EQ (api.QVM_setInputGain (0, 10), QVM_ERROR_USB_COMMAND_FAILED);
    CHECK_EQ (api.QVM_getInputGain (0, &value), QVM_ERROR_USB_COMMAND_FAILED);
    CHECK_EQ (api.QVM_getTEDSProperties (0, NULL, 0, NULL), QVM_ERROR_USB_COMMAND_FAILED);
    CHECK_EQ (api.QVM_getModuleDoubleParameter (1, DC_CURRENT_AMPERES, &number), QVM_ERROR_INVALID_PARAMETER);
    CHECK_EQ (api.ZTQ_getAuxIn (&byte), QVM_ERROR_USB_COMMAND_FAILED);
    CHECK_EQ (api.QVM_getSampleRate(), 0);
    api.QVM_shutdown();
}

/* TEDS as JSON: the size query, buffers at and around the needed size, no TEDS. */
static void tedsJson (void)
{
    size_t length = 0, second = 0;
    char* text = NULL;
    char buffer[64];
    EmuRequest request;

    api.QVM_initialize();
    emuClearLog();

    CHECK_EQ (api.QVM_getTEDSProperties (0, NULL, 0, &length), QVM_ERROR_BUFFER_TOO_SMALL);
    CHECK (length > 100);
    CHECK (lastRequest (&request) && ! request.isSet && request.entity == 161 && request.selector == 133
           && request.channel == 0 && request.length == 128);

    text = malloc (length + 1);
    memset (text, 'x', length + 1);
    CHECK_EQ (api.QVM_getTEDSProperties (0, text, length, &second), QVM_ERROR_BUFFER_TOO_SMALL);
    CHECK_EQ (second, length);
    CHECK_EQ (text[0], 'x'); /* nothing copied */

    CHECK_EQ (api.QVM_getTEDSProperties (0, text, length + 1, &second), 0);
    CHECK_EQ (strlen (text), length);
    CHECK (strstr (text, "\"BasicTEDS\"") != NULL);
    CHECK (strstr (text, "\"Manufacturer ID\"") != NULL);
    CHECK (strstr (text, "Microphone with built-in preamplifier") != NULL);
    CHECK (strstr (text, "\"%Sens@Ref\"") != NULL);
    free (text);

    /* An input without TEDS memory. */
    memset (buffer, 'x', sizeof (buffer));
    length = 5;
    CHECK_EQ (api.QVM_getTEDSProperties (1, buffer, sizeof (buffer), &length), QVM_ERROR_NO_TEDS_DEVICE);
    CHECK_EQ (length, 0);
    CHECK_EQ (buffer[0], 0);
    CHECK_EQ (buffer[sizeof (buffer) - 1], 0);

    CHECK_EQ (api.QVM_getTEDSProperties (8, buffer, sizeof (buffer), &length), QVM_ERROR_INVALID_INPUT_CHANNEL);

    emuFailControl (161, 133, 1, 1);
    CHECK_EQ (api.QVM_getTEDSProperties (0, buffer, sizeof (buffer), &length), QVM_ERROR_USB_COMMAND_FAILED);
    api.QVM_shutdown();
}

/* Sample rate, ASIO buffer size and the WASAPI switch. */
static void unitWideSettings (void)
{
    api.QVM_initialize();

    CHECK_EQ (api.QVM_setSampleRate (44100), 0);
    CHECK_EQ (api.QVM_getSampleRate(), 44100);
    CHECK_EQ (api.QVM_setSampleRate (96000), 0);
    CHECK_EQ (api.QVM_getSampleRate(), 96000);

    CHECK_EQ (api.QVM_getASIOPreferredBufferSize(), 512);
    CHECK_EQ (api.QVM_setASIOPreferredBufferSize (256), 0);
    CHECK_EQ (api.QVM_getASIOPreferredBufferSize(), 256);
    CHECK (api.QVM_setASIOPreferredBufferSize (100) != 0); /* the driver's own refusal */

    CHECK_EQ (api.QVM_setWASAPIEnabled (0), 0);
    CHECK_EQ (api.QVM_isWASAPIEnabled(), 0);
    CHECK_EQ (api.QVM_setWASAPIEnabled (1), 0);
    CHECK_EQ (api.QVM_isWASAPIEnabled(), 1);

    /* The ASIO settings belong to the driver, not to a unit. */
    CHECK_EQ (emuReset (NULL), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_getASIOPreferredBufferSize(), 512);
    api.QVM_shutdown();
}

/*============================================================================*/
/* The change broadcast */

static const char* const changeText = "Velto QVM control change";

/* Returns how many broadcasts of the change text arrive within timeoutMs (then none more). */
static int countBroadcasts (int timeoutMs)
{
    char text[128];
    int count = 0;

    while (busReceive (text, sizeof (text), count == 0 ? timeoutMs : 300))
    {
        CHECK (strcmp (text, changeText) == 0);
        ++count;
    }

    return count;
}

static void broadcastOnlyAfterChanges (void)
{
    int value = 0;
    uint8_t byte = 0x12;
    int64_t start = 0;

    /* Getters, an input calibration signal and an I2C write change nothing worth announcing. */
    api.QVM_initialize();
    api.QVM_getInputGain (0, &value);
    api.QVM_getDeviceIntParameter (ClockSource, &value);
    CHECK_EQ (api.QVM_setInputChannelIntParameter (0, InputCalibrationSignal, 1), 0);
    api.ZTQ_writeI2C (0, 0x50, 0, 1, &byte);
    api.QVM_shutdown();
    CHECK_EQ (countBroadcasts (300), 0);

    /* Channel settings: one announcement at shutdown, however many changes. */
    api.QVM_initialize();
    CHECK_EQ (api.QVM_setInputGain (0, 10), 0);
    CHECK_EQ (api.QVM_setConstantCurrentState (0, 1), 0);
    CHECK_EQ (countBroadcasts (0), 0);
    api.QVM_shutdown();
    CHECK_EQ (countBroadcasts (5000), 1);

    /* A unit-level parameter: the announcement waits a second first. */
    api.QVM_initialize();
    CHECK_EQ (api.QVM_setDeviceIntParameter (DeviceCalibrationSignal, 1), 0);
    CHECK_EQ (api.QVM_setInputGain (0, 1), 0);
    start = nowMs();
    api.QVM_shutdown();
    CHECK (nowMs() - start >= 1000);
    CHECK_EQ (countBroadcasts (5000), 1);

    /* An ASIO buffer size the driver refuses is announced all the same. */
    api.QVM_initialize();
    CHECK (api.QVM_setASIOPreferredBufferSize (100) != 0);
    api.QVM_shutdown();
    CHECK_EQ (countBroadcasts (5000), 1);

    /* A second initialise announces the first state's change while replacing it. */
    api.QVM_initialize();
    CHECK_EQ (api.QVM_setOutputGain (0, 10), 0);
    api.QVM_initialize();
    CHECK_EQ (countBroadcasts (5000), 1);
    api.QVM_shutdown();
    CHECK_EQ (countBroadcasts (300), 0);
}

/* Unloading the library without QVM_shutdown destroys the state like a shutdown. */
static void broadcastWhenUnloaded (void)
{
    api.QVM_initialize();
    CHECK_EQ (api.QVM_setInputGain (0, 10), 0);
    unloadLibrary();
    CHECK_EQ (countBroadcasts (5000), 1);
}

/*============================================================================*/
/* The driver library is sought beside VeltoAPI's own file, not beside the host
   program (which here has a driver library next to it). */
static void driverSoughtBesideTheLibrary (void)
{
    char copy[1024];

    unloadLibrary();
    CHECK_EQ (copyFileInto (VELTO_API_LIBRARY, testFolder()), 0);
    snprintf (copy, sizeof (copy), "%s/%s", testFolder(), strrchr (VELTO_API_LIBRARY, '/') + 1);

    if (! loadLibraryFrom (copy))
    {
        ++failures;
        return;
    }

    api.QVM_initialize();
    CHECK_EQ (api.QVM_isQVMConnected(), 0); /* no driver library beside the copy */
    api.QVM_shutdown();

    CHECK_EQ (copyFileInto (VELTO_DRIVER_LIBRARY, testFolder()), 0);
    api.QVM_initialize();
    CHECK_EQ (api.QVM_isQVMConnected(), 1);
    pinLoadedDriver (testFolder());
    api.QVM_shutdown();
}

/*============================================================================*/
typedef struct Case
{
    const char* name;
    const char* profile;
    void (*run) (void);
} Case;

static const Case cases[] = {
    { "without_state", "default", everyExportWithoutState },
    { "library_version", NULL, libraryVersion },
    { "layouts", "default", layouts },
    { "gains", "default", gainsAndCodes },
    { "error_texts", "default", errorTexts },
    { "unplugged_unit", "default", unpluggedUnit },
    { "teds_json", "default", tedsJson },
    { "unit_wide_settings", "default", unitWideSettings },
    { "broadcast", "default", broadcastOnlyAfterChanges },
    { "broadcast_on_unload", "default", broadcastWhenUnloaded },
    { "driver_beside_library", "default", driverSoughtBesideTheLibrary },
};

int main (int argc, char** argv)
{
    const size_t numCases = sizeof (cases) / sizeof (cases[0]);

    if (argc != 2)
    {
        fprintf (stderr, "usage: %s <case>\n", argv[0]);
        return 2;
    }

    for (size_t i = 0; i < numCases; ++i)
    {
        if (strcmp (argv[1], cases[i].name) != 0)
            continue;

        (void) dlopen (VELTO_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL); /* see pinLoadedDriver */

        if (emuSetUp (cases[i].profile) != 0 || ! loadLibrary())
        {
            fprintf (stderr, "cannot set up the emulator or load the library\n");
            return 1;
        }

        cases[i].run();
        unloadLibrary();
        emuTearDown();

        if (failures > 0)
            fprintf (stderr, "%d check(s) failed\n", failures);

        return failures == 0 ? 0 : 1;
    }

    fprintf (stderr, "unknown case %s\n", argv[1]);
    return 2;
}
