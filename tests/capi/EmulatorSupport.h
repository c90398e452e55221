/*
    C-callable test support for the C test program: a private emulator state and
    broadcast folder per process, the emulator's request log and faults, and a
    listener on the broadcast bus. Implemented in C++ over the emulator's control API.
*/
#ifndef VELTO_CAPI_TEST_EMULATOR_SUPPORT_H
#define VELTO_CAPI_TEST_EMULATOR_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /** One control request as the emulated unit saw it. */
    typedef struct EmuRequest
    {
        int isSet;
        int entity, selector, channel;
        int length;
        uint8_t bytes[256]; /* SET: bytes sent; GET: bytes returned */
        int byteCount;
        uint32_t status;
    } EmuRequest;

    /** Points the emulator and the broadcast bus at fresh private folders, resets the
        emulator to one unit of the profile (NULL or "" for no unit) and starts listening
        on the bus. Call before loading VeltoAPI. Returns 0 on success. */
    int emuSetUp (const char* profile);

    /** Replaces the emulated units by one of the profile (NULL or "" for none); clears the log. */
    int emuReset (const char* profile);

    /** Removes the folders and stops listening. */
    void emuTearDown (void);

    /** The number of requests logged since the last reset or clear. */
    int emuRequestCount (void);

    /** Request number index (0 = oldest); returns 0 when it exists. */
    int emuRequest (int index, EmuRequest* request);

    void emuClearLog (void);

    /** Makes the next count control requests matching entity and selector fail
        (-1: any); direction 0 both, 1 GET only, 2 SET only. */
    void emuFailControl (int entity, int selector, int direction, int count);

    /** Takes unit 1 away; its handles stop working. */
    void emuUnplugFirstUnit (void);

    /** The stored value of a control of unit 1, as a GET would return it. */
    void emuSetControlValue (int entity, int selector, int channel, const uint8_t* bytes, int count);

    /** Module register of unit 1, bypassing the unit's access rules. */
    void emuSetModuleRegister (int slot, int reg, uint16_t value);
    uint16_t emuGetModuleRegister (int slot, int reg);

    /** Takes the next broadcast text, waiting up to timeoutMs; returns 1 when one arrived. */
    int busReceive (char* text, size_t size, int timeoutMs);

    /** A private folder of this test (made by emuSetUp), removed by emuTearDown. */
    const char* testFolder (void);

    /** Copies a file into a folder, keeping its name and mode; returns 0 on success. */
    int copyFileInto (const char* file, const char* folder);

    /** Monotonic milliseconds. */
    int64_t nowMs (void);

#ifdef __cplusplus
}
#endif

#endif
