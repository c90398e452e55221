// A stand-in VeltoAPI for the binding's tests: every entry point the command-line
// program binds, answering "no unit". Build options make the variants the tests need:
// STUB_VERSION_TEXT sets the version text, STUB_OMIT_LAST_ENTRY_POINT leaves out
// ZTQ_setAnalogOutputMode (the last one bound); STUB_WITH_TEDS_UNIT reports a QVM
// unit with an analog module whose inputs hold a TEDS too long for the first buffer.
#include "LongTEDS.h"
#include "capi/VeltoAPI.h"

#include <cstring>

#ifdef STUB_WITH_TEDS_UNIT
    // With STUB_UNIT set to 1, only this build reports a connected unit with TEDS; STUB_UNIT
    // serves both as a return value and as a condition.
    #define STUB_UNIT 1
#else
    #define STUB_UNIT 0
#endif

#ifndef STUB_VERSION_TEXT
    // Used unless the build defines STUB_VERSION_TEXT, which the out-of-date variant does.
    #define STUB_VERSION_TEXT "5.0.6"
#endif

// C linkage keeps the names unmangled, so the program can bind each entry point by its plain name.
extern "C"
{
    /** Counts of the life-cycle calls, read by the tests. */
    VELTO_API_EXPORT int stubInitializeCount = 0;
    VELTO_API_EXPORT int stubShutdownCount = 0;
    // Every function made by STUB_RETURNING, and QVM_getTEDSProperties, adds one here; the
    // life-cycle calls have their own counts.
    VELTO_API_EXPORT int stubOtherCallCount = 0;

    void QVM_initialize() { ++stubInitializeCount; }
    void QVM_shutdown() { ++stubShutdownCount; }

    void QVM_getLibraryVersion (char* buffer, size_t bufferSize)
    {
        if (buffer != nullptr && bufferSize > 0)
        {
            // strncpy leaves no zero when the text fills the space, so the last byte is set to
            // zero. A 4-byte buffer gets "5.0" and a zero.
            std::strncpy (buffer, STUB_VERSION_TEXT, bufferSize - 1);
            buffer[bufferSize - 1] = 0;
        }
    }

    void QVM_getErrorString (char* buffer, size_t bufferSize)
    {
        // Every error text is empty; a null or zero-size buffer is left alone.
        if (buffer != nullptr && bufferSize > 0)
            buffer[0] = 0;
    }
}

// Defines a C function with the given name and parameter list, in parentheses like (int, int*). It
// counts the call and returns the fixed value without writing any out parameter.
#define STUB_RETURNING(value, name, parameters) \
    extern "C" int name parameters              \
    {                                           \
        ++stubOtherCallCount;                   \
        return value;                           \
    }

// Reports a unit only in the TEDS build; every other query is answered with a fixed value.
STUB_RETURNING (STUB_UNIT, QVM_isQVMConnected, (void) )
STUB_RETURNING (0, QVM_isZTQConnected, (void) )
STUB_RETURNING (0, QVM_getNumInputChannels, (void) )
STUB_RETURNING (0, QVM_getNumOutputChannels, (void) )
STUB_RETURNING (0, QVM_hasComboModule, (int) )
STUB_RETURNING (0, QVM_hasTModule, (int) )
STUB_RETURNING (STUB_UNIT ? QVM_MODULE_QVM_A : 0, QVM_getModuleType, (int) )
STUB_RETURNING (-6, QVM_hasInputGainControl, (int) )
STUB_RETURNING (-6, QVM_getInputGain, (int, int*) )
STUB_RETURNING (-6, QVM_setInputGain, (int, int) )
STUB_RETURNING (-6, QVM_setInputGainDirect, (int, int) )
STUB_RETURNING (-6, QVM_hasConstantCurrentControl, (int) )
STUB_RETURNING (-6, QVM_getConstantCurrentState, (int, int*) )
STUB_RETURNING (-6, QVM_setConstantCurrentState, (int, int) )
STUB_RETURNING (STUB_UNIT ? 1 : -6, QVM_hasTEDS, (int) )

extern "C" int QVM_getTEDSProperties (int, char* buffer, size_t bufferSize, size_t* length)
{
    // Counted like the macro-made functions.
    ++stubOtherCallCount;

    // Without a unit, the call fails before touching length or buffer.
    if (!STUB_UNIT)
        return QVM_ERROR_UNIT_NOT_FOUND;

    // The library's contract: report the length, refuse a buffer that cannot hold the text and its zero.
    const auto json = velto::test::longTEDSJson();

    // The length is set before the size check, so a refused call still tells the caller how much
    // to allocate.
    if (length != nullptr)
        *length = json.size();

    // A buffer equal to the text's length is refused, because the zero needs one more byte. The
    // first 4096-byte buffer fails here; a second call with length plus one passes.
    if (bufferSize <= json.size())
        return QVM_ERROR_BUFFER_TOO_SMALL;

    if (buffer != nullptr)
        std::memcpy (buffer, json.c_str(), json.size() + 1);

    return 0;
}
// The remaining entry points return fixed values, so a command stops at its first refused call.
STUB_RETURNING (0, QVM_getASIOPreferredBufferSize, (void) )
STUB_RETURNING (0, QVM_setASIOPreferredBufferSize, (unsigned int) )
STUB_RETURNING (0, QVM_getSampleRate, (void) )
STUB_RETURNING (-6, QVM_setSampleRate, (unsigned int) )
STUB_RETURNING (0, QVM_isWASAPIEnabled, (void) )
STUB_RETURNING (-6, QVM_setWASAPIEnabled, (int) )
STUB_RETURNING (-6, QVM_getInputChannelIntParameter, (int, int, int*) )
STUB_RETURNING (-6, QVM_setInputChannelIntParameter, (int, int, int) )
STUB_RETURNING (-8, QVM_getModuleIntParameter, (int, int, int*) )
STUB_RETURNING (-8, QVM_setModuleIntParameter, (int, int, int) )
STUB_RETURNING (-8, QVM_getModuleDoubleParameter, (int, int, double*) )
STUB_RETURNING (-8, QVM_setModuleDoubleParameter, (int, int, double) )
STUB_RETURNING (-6, QVM_getDeviceIntParameter, (int, int*) )
STUB_RETURNING (-6, QVM_setDeviceIntParameter, (int, int) )
STUB_RETURNING (-6, ZTQ_writeI2C, (int, int, int, int, const uint8_t*) )
STUB_RETURNING (-6, ZTQ_readI2C, (int, int, int, int, uint8_t*) )
STUB_RETURNING (-6, ZTQ_getAuxOut, (uint8_t*) )
STUB_RETURNING (-6, ZTQ_setAuxOut, (int) )
STUB_RETURNING (-6, ZTQ_getAuxIn, (uint8_t*) )
STUB_RETURNING (-6, ZTQ_getDigitalIOMode, (uint8_t*) )
STUB_RETURNING (-6, ZTQ_setDigitalIOMode, (int) )
STUB_RETURNING (-6, ZTQ_getWordClockTerminated, (int*) )
STUB_RETURNING (-6, ZTQ_setWordClockTerminated, (int) )
STUB_RETURNING (-6, ZTQ_getImpedanceMode, (int*) )
STUB_RETURNING (-6, ZTQ_setImpedanceMode, (int) )
STUB_RETURNING (-6, ZTQ_getDeviceStatus, (ZTQDeviceStatus*) )
STUB_RETURNING (-6, ZTQ_getSerialNumber, (uint32_t*) )
STUB_RETURNING (-6, ZTQ_getAnalogInputMode, (int, int*) )
STUB_RETURNING (-6, ZTQ_setAnalogInputMode, (int, int) )
STUB_RETURNING (-6, ZTQ_getAnalogOutputMode, (int, int*) )

#ifndef STUB_OMIT_LAST_ENTRY_POINT
STUB_RETURNING (-6, ZTQ_setAnalogOutputMode, (int, int) )
#endif
