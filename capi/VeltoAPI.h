/*
    VeltoAPI: the C interface of libVeltoAPI.so.

    Configures and monitors the connected QVM or ZTQ unit through plain C calls.
    Call QVM_initialize once before anything else and QVM_shutdown when done; both
    must run while no other export runs. Exports are not thread-safe: call them from
    one thread at a time. The library starts no thread of its own.

    Results: 0 for success or a negative QVM_ERROR_ code, unless an export says it
    returns a value. Every export with an integer result answers
    QVM_ERROR_NOT_INITIALIZED before QVM_initialize and after QVM_shutdown.

    Texts are UTF-8. A buffer size counts bytes including the terminating zero; a
    text that does not fit is cut at a character boundary and always terminated.
    The library hands out no memory that the caller must free.

    Channel numbers are unit-wide and zero-based: the inputs (outputs) of the module
    in slot 0 first, then those of slot 1.

    A change made through the setters is announced to a running control panel once,
    when the library state is destroyed (QVM_shutdown, the next QVM_initialize, or
    unloading the library).

    Plain C; a C++ caller also gets three functions returning std::string.
*/
#ifndef VELTO_API_H_INCLUDED
#define VELTO_API_H_INCLUDED

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
    #include <stdbool.h>
#endif

#if defined(__GNUC__)
    #define VELTO_API_EXPORT __attribute__ ((visibility ("default")))
#else
    #define VELTO_API_EXPORT
#endif

/** The library version text that QVM_getLibraryVersion reports. */
#define QVM_LIBRARY_VERSION "5.0.6"

/*============================================================================*/
/* Result codes */

enum QVMResultCode
{
    QVM_ERROR_NOT_INITIALIZED = -1,        /**< no library state */
    QVM_ERROR_INVALID_INPUT_CHANNEL = -2,  /**< the input channel has no input controls */
    QVM_ERROR_INVALID_OUTPUT_CHANNEL = -3, /**< the output channel has no gain control, or an unknown output parameter */
    QVM_ERROR_INVALID_PARAMETER = -4,      /**< an unknown parameter identifier or a refused value */
    QVM_ERROR_BUFFER_TOO_SMALL = -5,       /**< the caller's buffer cannot hold the text */
    QVM_ERROR_UNIT_NOT_FOUND = -6,         /**< no unit, or the driver refused a unit-wide call */
    QVM_ERROR_USB_COMMAND_FAILED = -7,     /**< a control request to the unit failed */
    QVM_ERROR_INVALID_MODULE_SLOT = -8,    /**< no module parameter object in that slot */
    QVM_ERROR_NOT_SUPPORTED = -9,          /**< the module kind has no parameters */
    QVM_ERROR_NO_TEDS_DEVICE = -10,        /**< the input's TEDS memory could not be decoded */
    QVM_ERROR_INVALID_VALUE = -11,         /**< a TDM framing value that the module cannot take */
    QVM_ERROR_MISSING_PARAMETER = -12,     /**< not returned by the library; for command-line programs */
    QVM_ERROR_TIMED_OUT = -13,             /**< not returned by the library; for command-line programs */
    QVM_ERROR_NULL_POINTER = -14           /**< a required result pointer was null */
};

/*============================================================================*/
/* Module types reported by QVM_getModuleType. QVM-M reports -1, the same number
   as QVM_ERROR_NOT_INITIALIZED. */

enum QVMModuleType
{
    QVM_MODULE_QVM_M = -1,
    QVM_MODULE_NONE = 0,
    QVM_MODULE_QVM_A = 1,
    QVM_MODULE_QVM_S = 2,
    QVM_MODULE_QVM_L = 3,
    QVM_MODULE_QVM_C = 4,
    QVM_MODULE_QVM_H = 5,
    QVM_MODULE_QVM_T = 6,
    QVM_MODULE_QVM_B = 7,
    QVM_MODULE_ZTQ_ANALOG = 8,
    QVM_MODULE_ZTQ_DIGITAL = 9
};

/*============================================================================*/
/* Parameter identifiers. In C they are plain enumerators; in C++ they live in the
   namespace QVMParameter (QVMParameter::ClockSource) so that they cannot clash
   with the caller's own names. */

#ifdef __cplusplus
namespace QVMParameter
{
#endif

/** Unit parameters: QVM_getDeviceIntParameter, QVM_setDeviceIntParameter. */
enum QVMDeviceParameterId
{
    ClockSource = 0x100000,            /**< 1 internal, 2 USB, 3 and 4 the TDM clock of a QVM-T in slot 0 or 1 */
    DeviceCalibrationSignal = 0x100001 /**< 0 off, non-zero on */
};

/** Input-channel parameters: QVM_getInputChannelIntParameter, QVM_setInputChannelIntParameter. */
enum QVMInputParameterId
{
    InputCalibrationSignal = 0xA100 /**< 0 off, non-zero on */
};

/** Output-channel parameters: QVM_getOutputChannelIntParameter, QVM_setOutputChannelIntParameter. */
enum QVMOutputParameterId
{
    OutputAmplifierMode = 0xA000 /**< 0 line, non-zero amplifier */
};

/** Combination module (QVM-C) integer parameters. */
enum QVMComboIntParameterId
{
    COMBO_REGISTER_0 = 0xC0000,          /**< register 0, read only */
    COMBO_REGISTERS_1_2 = 0xC0001,       /**< (register 1 << 16) | register 2, read only */
    AUX_OUTPUT = 0xC0002,                /**< AUX output lines, one bit per line */
    AUX_INPUT = 0xC0003,                 /**< AUX input lines, read only */
    DC5V_POWER_ENABLED = 0xC0004,        /**< 5 V supply: 0 off, 1 on */
    VARIABLE_DC_POWER_ENABLED = 0xC0005, /**< variable supply: 0 off, 1 on */
    TARGET_MILLIVOLTS = 0xC0006,         /**< variable supply voltage, clamped to 600..5000 */
    COMBO_REGISTER_5 = 0xC0007,          /**< register 5 bits 0-12, read only */
    DC_CURRENT_RANGE = 0xC0008,          /**< current measurement range 0..3 */
    CURRENT_REGISTER_FLAG = 0xC0009      /**< reads 0 or 32768; any set clears the current register */
};

/** Combination module (QVM-C) double parameters. */
enum QVMComboDoubleParameterId
{
    DC_CURRENT_AMPERES = 0,            /**< measured current, read only */
    OVER_CURRENT_THRESHOLD_AMPERES = 1 /**< over-current threshold in amperes */
};

/** Headphone module (QVM-H) parameter. */
enum QVMHeadphoneParameterId
{
    HeadphoneImpedanceSelect = 0xE0000 /**< 1 left output, 2 right output */
};

/** TDM module (QVM-T) parameters. Sets are cached and reach the module when the
    library state is destroyed. */
enum QVMTDMParameterId
{
    TDMRegister0 = 0xD000,     /**< module register 0, read only, read from the unit */
    BitsPerWord = 0xD001,      /**< 24 or 32 */
    BitsPerFrame = 0xD002,     /**< 64, 128 or 256 */
    PhaseDelay = 0xD003,       /**< 0 or 1 */
    SCLK_POL = 0xD004,         /**< 0 or 1 */
    ShiftEnabled = 0xD005,     /**< 0 or 1 */
    CLOCK_SINK = 0xD006,       /**< 0 or 1 */
    ShiftBits = 0xD007,        /**< 1..7 */
    LogicLevelToggle = 0xD008, /**< 0 or 1 */
    POSITION = 0xD009,         /**< FSYNC position 0..255 */
    WIDTH = 0xD00A             /**< FSYNC width 0..255 */
};

#ifdef __cplusplus
} /* namespace QVMParameter */
#endif

/*============================================================================*/
/* ZTQ device status, filled by ZTQ_getDeviceStatus. The byte layout is fixed. */

/** Alarms of one ZTQ amplifier, one byte each (0 or 1). */
typedef struct ZTQAmplifierStatus
{
    bool overheat;
    bool overcurrent1;
    bool overcurrent2;
    bool dcOffset1; /**< not written by ZTQ_getDeviceStatus */
    bool dcOffset2; /**< not written by ZTQ_getDeviceStatus */
} ZTQAmplifierStatus;

/** Bytes 0-4 amplifier 1, 5-9 amplifier 2, 10-11 padding, 12-15 the word-clock rate. */
typedef struct ZTQDeviceStatus
{
    ZTQAmplifierStatus amplifiers[2];
    uint32_t wordClockRate; /**< Hz */
} ZTQDeviceStatus;

#ifdef __cplusplus
    #define VELTO_API_STATIC_ASSERT(condition, text) static_assert (condition, text)
#else
    #define VELTO_API_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

VELTO_API_STATIC_ASSERT (sizeof (bool) == 1, "ZTQ status flags are single bytes");
VELTO_API_STATIC_ASSERT (sizeof (ZTQAmplifierStatus) == 5, "ZTQAmplifierStatus is 5 bytes");
VELTO_API_STATIC_ASSERT (offsetof (ZTQDeviceStatus, amplifiers) == 0, "amplifier 1 at byte 0");
VELTO_API_STATIC_ASSERT (offsetof (ZTQDeviceStatus, wordClockRate) == 12, "word-clock rate at byte 12");
VELTO_API_STATIC_ASSERT (sizeof (ZTQDeviceStatus) == 16, "ZTQDeviceStatus is 16 bytes");

#ifdef __cplusplus
extern "C"
{
#endif

    /*============================================================================*/
    /* Library state */

    /** Builds a new library state (loads the driver library, finds the units, selects
        unit 0), makes it current, then destroys the previous state if there was one.
        Slow: call it once. Units plugged in later are seen only by the next call. */
    VELTO_API_EXPORT void QVM_initialize (void);

    /** Destroys the library state: writes back cached TDM settings and, when a setter
        changed the unit, announces the change (after 1000 ms when a unit parameter was
        set). Does nothing without a state. */
    VELTO_API_EXPORT void QVM_shutdown (void);

    /** Copies the library version ("5.0.6"). Works without a state; writes nothing when
        buffer is null or bufferSize is 0. */
    VELTO_API_EXPORT void QVM_getLibraryVersion (char* buffer, size_t bufferSize);

    /** Copies the last error text (empty after a successful request). Does nothing
        without a state, with a null buffer or with bufferSize 0. */
    VELTO_API_EXPORT void QVM_getErrorString (char* buffer, size_t bufferSize);

    /*============================================================================*/
    /* Unit and layout. These return values: -1 without a state; 0 without a unit. */

    /** 1 when the state has a unit, else 0. */
    VELTO_API_EXPORT int QVM_isQVMConnected (void);
    /** 1 when the state's unit is a ZTQ unit, else 0. */
    VELTO_API_EXPORT int QVM_isZTQConnected (void);
    /** The unit's number of input channels. */
    VELTO_API_EXPORT int QVM_getNumInputChannels (void);
    /** The unit's number of output channels. */
    VELTO_API_EXPORT int QVM_getNumOutputChannels (void);
    /** The module type in a slot (enum QVMModuleType); 0 for an empty or unknown slot. */
    VELTO_API_EXPORT int QVM_getModuleType (int moduleSlot);
    /** 1 when the slot holds a TDM module (QVM-T), else 0. */
    VELTO_API_EXPORT int QVM_hasTModule (int moduleSlot);
    /** 1 when the slot holds a combination module (QVM-C), else 0. */
    VELTO_API_EXPORT int QVM_hasComboModule (int moduleSlot);
    /** 1 when the slot holds a Bluetooth module (QVM-B), else 0. */
    VELTO_API_EXPORT int QVM_hasBluetoothModule (int moduleSlot);

    /*============================================================================*/
    /* Input channels. The has-functions return 1 or 0, -1 without a state, -6 without a unit. */

    /** 1 when the input has input controls (gain, constant current, TEDS). */
    VELTO_API_EXPORT int QVM_hasInputGainControl (int channel);
    /** Same test as QVM_hasInputGainControl. */
    VELTO_API_EXPORT int QVM_hasConstantCurrentControl (int channel);
    /** Same test as QVM_hasInputGainControl. */
    VELTO_API_EXPORT int QVM_hasTEDS (int channel);

    /** Reads an input's gain code into *gain (QVM: 1, 10, 100; ZTQ: 1, 3, 10, 31, 100).
        Replaces the last error text. */
    VELTO_API_EXPORT int QVM_getInputGain (int channel, int* gain);
    /** Sets an input's gain code after checking it against the module. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_setInputGain (int channel, int gain);
    /** Sends the low 8 bits of gain without any check. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_setInputGainDirect (int channel, int gain);
    /** Reads whether the input's constant-current (IEPE) power is on (1) or off (0). */
    VELTO_API_EXPORT int QVM_getConstantCurrentState (int channel, int* on);
    /** Switches the input's constant-current (IEPE) power. */
    VELTO_API_EXPORT int QVM_setConstantCurrentState (int channel, int on);

    /** Reads and decodes the TEDS memory of an input as JSON text.
        *length (when length is not null) receives the text's byte count without the
        terminating zero. Returns QVM_ERROR_BUFFER_TOO_SMALL, copying nothing, when
        bufferSize is not larger than that; call with bufferSize 0 to learn the size.
        When the memory cannot be read or decoded (or there is no unit), a non-null buffer
        is zero-filled and *length set to 0. */
    VELTO_API_EXPORT int QVM_getTEDSProperties (int channel, char* buffer, size_t bufferSize, size_t* length);

    /*============================================================================*/
    /* Output channels */

    /** 1 when the output has a gain control; -1 without a state, -6 without a unit. */
    VELTO_API_EXPORT int QVM_hasOutputGainControl (int channel);
    /** Reads an output's gain code (0..255). Replaces the last error text. */
    VELTO_API_EXPORT int QVM_getOutputGain (int channel, int* gain);
    /** Sets an output's gain code, clamped to 0..255. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_setOutputGain (int channel, int gain);

    /*============================================================================*/
    /* Sample rate, ASIO and the audio system */

    /** The current sample rate in Hz; 0 without a unit or when the driver fails. Replaces
        the last error text with the driver's status text. */
    VELTO_API_EXPORT int QVM_getSampleRate (void);
    /** Sets the sample rate; QVM_ERROR_UNIT_NOT_FOUND also when the driver refuses it. */
    VELTO_API_EXPORT int QVM_setSampleRate (unsigned int sampleRate);
    /** The preferred ASIO buffer size; 0 when the driver cannot tell. Needs no unit. */
    VELTO_API_EXPORT int QVM_getASIOPreferredBufferSize (void);
    /** Sets the preferred ASIO buffer size. Returns 0 also when there is no ASIO
        instance, and the driver's own (non-zero) status when it refuses the size. */
    VELTO_API_EXPORT int QVM_setASIOPreferredBufferSize (unsigned int bufferSize);
    /** 1 when the unit is offered to the system's audio devices, else 0. */
    VELTO_API_EXPORT int QVM_isWASAPIEnabled (void);
    /** Offers the unit to the system's audio devices (non-zero) or hides it (0). */
    VELTO_API_EXPORT int QVM_setWASAPIEnabled (int enabled);

    /*============================================================================*/
    /* Unit and channel parameters (enum QVMDeviceParameterId, QVMInputParameterId,
       QVMOutputParameterId) */

    /** Sets a unit parameter. A success delays the change announcement by 1000 ms. */
    VELTO_API_EXPORT int QVM_setDeviceIntParameter (int parameterId, int value);
    /** Reads a unit parameter; a failed request gives QVM_ERROR_INVALID_PARAMETER. */
    VELTO_API_EXPORT int QVM_getDeviceIntParameter (int parameterId, int* value);
    /** Sets an input-channel parameter. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_setInputChannelIntParameter (int channel, int parameterId, int value);
    /** Reads an input-channel parameter. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_getInputChannelIntParameter (int channel, int parameterId, int* value);
    /** Sets an output-channel parameter; notUsed is ignored. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_setOutputChannelIntParameter (int notUsed, int channel, int parameterId, int value);
    /** Reads an output-channel parameter; notUsed is ignored. Replaces the last error text. */
    VELTO_API_EXPORT int QVM_getOutputChannelIntParameter (int notUsed, int channel, int parameterId, int* value);

    /*============================================================================*/
    /* Module parameters, addressed by slot (0 or 1) and identifier */

    /** Reads an integer module parameter. */
    VELTO_API_EXPORT int QVM_getModuleIntParameter (int moduleSlot, int parameterId, int* value);
    /** Sets an integer module parameter. */
    VELTO_API_EXPORT int QVM_setModuleIntParameter (int moduleSlot, int parameterId, int value);
    /** Reads a floating-point module parameter. */
    VELTO_API_EXPORT int QVM_getModuleDoubleParameter (int moduleSlot, int parameterId, double* value);
    /** Sets a floating-point module parameter. */
    VELTO_API_EXPORT int QVM_setModuleDoubleParameter (int moduleSlot, int parameterId, double value);

    /*============================================================================*/
    /* ZTQ unit controls. Each returns 0, -1 without a state, QVM_ERROR_NULL_POINTER for a
       null result pointer, -6 without a unit, QVM_ERROR_INVALID_INPUT_CHANNEL or
       QVM_ERROR_INVALID_OUTPUT_CHANNEL for a negative channel, or -7 when a request fails;
       none checks that the unit is a ZTQ unit, and none changes the last error text. */

    /** Sets an analog output's mode: 0 line, 1 amplifier, 2 headphone. */
    VELTO_API_EXPORT int ZTQ_setAnalogOutputMode (int channel, int mode);
    /** Reads an analog output's mode. */
    VELTO_API_EXPORT int ZTQ_getAnalogOutputMode (int channel, int* mode);
    /** Sets an analog input's mode: 0 loopback, 1 analog. */
    VELTO_API_EXPORT int ZTQ_setAnalogInputMode (int channel, int mode);
    /** Reads an analog input's mode. */
    VELTO_API_EXPORT int ZTQ_getAnalogInputMode (int channel, int* mode);
    /** Reads the unit's serial number. */
    VELTO_API_EXPORT int ZTQ_getSerialNumber (uint32_t* serial);
    /** Reads the amplifier alarms and the word-clock rate. dcOffset fields are left as they were. */
    VELTO_API_EXPORT int ZTQ_getDeviceStatus (ZTQDeviceStatus* status);
    /** Sets the impedance mode (any non-zero value is 1). */
    VELTO_API_EXPORT int ZTQ_setImpedanceMode (int mode);
    /** Reads the impedance mode (0 or 1). */
    VELTO_API_EXPORT int ZTQ_getImpedanceMode (int* mode);
    /** Switches the word-clock termination (any non-zero value is on). */
    VELTO_API_EXPORT int ZTQ_setWordClockTerminated (int terminated);
    /** Reads the word-clock termination (0 or 1). */
    VELTO_API_EXPORT int ZTQ_getWordClockTerminated (int* terminated);
    /** Sets the digital I/O mode: 0 S/PDIF, 1 word clock (low 8 bits sent). */
    VELTO_API_EXPORT int ZTQ_setDigitalIOMode (int mode);
    /** Reads the digital I/O mode. */
    VELTO_API_EXPORT int ZTQ_getDigitalIOMode (uint8_t* mode);
    /** Reads the AUX input lines, bit n = line n. */
    VELTO_API_EXPORT int ZTQ_getAuxIn (uint8_t* value);
    /** Sets the AUX output lines from the low 8 bits of value, bit n = line n. */
    VELTO_API_EXPORT int ZTQ_setAuxOut (int value);
    /** Reads the AUX output lines. */
    VELTO_API_EXPORT int ZTQ_getAuxOut (uint8_t* value);
    /** Reads one byte from an I2C device on a module: the I2C setup request, then the
        read. Either failing gives QVM_ERROR_USB_COMMAND_FAILED; a failed setup sends no read. */
    VELTO_API_EXPORT int ZTQ_readI2C (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, uint8_t* value);
    /** Writes one byte to an I2C device on a module; codes as ZTQ_readI2C. */
    VELTO_API_EXPORT int ZTQ_writeI2C (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, const uint8_t* value);

    /*============================================================================*/
    /* Function-pointer types for binding the exports by name at run time:
       QVM_initialize_Fn, QVM_getInputGain_Fn, ... (ret, name, arguments). */

#define VELTO_API_C_EXPORTS(X)                                                                                         \
    X (void, QVM_initialize, (void) )                                                                                  \
    X (void, QVM_shutdown, (void) )                                                                                    \
    X (void, QVM_getLibraryVersion, (char* buffer, size_t bufferSize))                                                 \
    X (void, QVM_getErrorString, (char* buffer, size_t bufferSize))                                                    \
    X (int, QVM_isQVMConnected, (void) )                                                                               \
    X (int, QVM_isZTQConnected, (void) )                                                                               \
    X (int, QVM_getNumInputChannels, (void) )                                                                          \
    X (int, QVM_getNumOutputChannels, (void) )                                                                         \
    X (int, QVM_getModuleType, (int moduleSlot))                                                                       \
    X (int, QVM_hasTModule, (int moduleSlot))                                                                          \
    X (int, QVM_hasComboModule, (int moduleSlot))                                                                      \
    X (int, QVM_hasBluetoothModule, (int moduleSlot))                                                                  \
    X (int, QVM_hasInputGainControl, (int channel))                                                                    \
    X (int, QVM_hasConstantCurrentControl, (int channel))                                                              \
    X (int, QVM_hasTEDS, (int channel))                                                                                \
    X (int, QVM_getInputGain, (int channel, int* gain))                                                                \
    X (int, QVM_setInputGain, (int channel, int gain))                                                                 \
    X (int, QVM_setInputGainDirect, (int channel, int gain))                                                           \
    X (int, QVM_getConstantCurrentState, (int channel, int* on))                                                       \
    X (int, QVM_setConstantCurrentState, (int channel, int on))                                                        \
    X (int, QVM_getTEDSProperties, (int channel, char* buffer, size_t bufferSize, size_t* length))                     \
    X (int, QVM_hasOutputGainControl, (int channel))                                                                   \
    X (int, QVM_getOutputGain, (int channel, int* gain))                                                               \
    X (int, QVM_setOutputGain, (int channel, int gain))                                                                \
    X (int, QVM_getSampleRate, (void) )                                                                                \
    X (int, QVM_setSampleRate, (unsigned int sampleRate))                                                              \
    X (int, QVM_getASIOPreferredBufferSize, (void) )                                                                   \
    X (int, QVM_setASIOPreferredBufferSize, (unsigned int bufferSize))                                                 \
    X (int, QVM_isWASAPIEnabled, (void) )                                                                              \
    X (int, QVM_setWASAPIEnabled, (int enabled))                                                                       \
    X (int, QVM_setDeviceIntParameter, (int parameterId, int value))                                                   \
    X (int, QVM_getDeviceIntParameter, (int parameterId, int* value))                                                  \
    X (int, QVM_setInputChannelIntParameter, (int channel, int parameterId, int value))                                \
    X (int, QVM_getInputChannelIntParameter, (int channel, int parameterId, int* value))                               \
    X (int, QVM_setOutputChannelIntParameter, (int notUsed, int channel, int parameterId, int value))                  \
    X (int, QVM_getOutputChannelIntParameter, (int notUsed, int channel, int parameterId, int* value))                 \
    X (int, QVM_getModuleIntParameter, (int moduleSlot, int parameterId, int* value))                                  \
    X (int, QVM_setModuleIntParameter, (int moduleSlot, int parameterId, int value))                                   \
    X (int, QVM_getModuleDoubleParameter, (int moduleSlot, int parameterId, double* value))                            \
    X (int, QVM_setModuleDoubleParameter, (int moduleSlot, int parameterId, double value))                             \
    X (int, ZTQ_setAnalogOutputMode, (int channel, int mode))                                                          \
    X (int, ZTQ_getAnalogOutputMode, (int channel, int* mode))                                                         \
    X (int, ZTQ_setAnalogInputMode, (int channel, int mode))                                                           \
    X (int, ZTQ_getAnalogInputMode, (int channel, int* mode))                                                          \
    X (int, ZTQ_getSerialNumber, (uint32_t * serial))                                                                  \
    X (int, ZTQ_getDeviceStatus, (ZTQDeviceStatus * status))                                                           \
    X (int, ZTQ_setImpedanceMode, (int mode))                                                                          \
    X (int, ZTQ_getImpedanceMode, (int* mode))                                                                         \
    X (int, ZTQ_setWordClockTerminated, (int terminated))                                                              \
    X (int, ZTQ_getWordClockTerminated, (int* terminated))                                                             \
    X (int, ZTQ_setDigitalIOMode, (int mode))                                                                          \
    X (int, ZTQ_getDigitalIOMode, (uint8_t * mode))                                                                    \
    X (int, ZTQ_getAuxIn, (uint8_t * value))                                                                           \
    X (int, ZTQ_setAuxOut, (int value))                                                                                \
    X (int, ZTQ_getAuxOut, (uint8_t * value))                                                                          \
    X (int, ZTQ_readI2C, (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, uint8_t* value)) \
    X (int, ZTQ_writeI2C, (int moduleSelect, int deviceAddress, int registerAddress, int addressBytes, const uint8_t* value))

#define VELTO_API_DECLARE_FN_TYPE(ret, name, args) typedef ret (*name##_Fn) args;
    VELTO_API_C_EXPORTS (VELTO_API_DECLARE_FN_TYPE)
#undef VELTO_API_DECLARE_FN_TYPE

#ifdef __cplusplus
} /* extern "C" */

    /*============================================================================*/
    /* C++ only: the same texts as std::string, exported under their decorated names. */

    #include <string>

/** The last error text; empty without a state. */
VELTO_API_EXPORT std::string QVM_getErrorStdString();

/** The library version, "5.0.6"; works without a state. */
VELTO_API_EXPORT std::string QVM_getLibraryVersionStdString();

/** The TEDS JSON text of an input; empty without a state, without input controls,
    or when reading or decoding fails. Replaces the last error text with that of the read. */
VELTO_API_EXPORT std::string QVM_getTEDSPropertiesStdString (int channel);
#endif

#endif /* VELTO_API_H_INCLUDED */
