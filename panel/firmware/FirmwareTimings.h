#pragma once

//==============================================================================
/**
    Every time limit and pause of the firmware tasks, in milliseconds.

    The program uses the defaults; tests and benchmarks shorten them so that a time-out
    or a module reboot wait does not take its full time. A strategy hands its timings to
    each task it makes (DFUBase::setTimings()).
*/
struct FirmwareTimings
{
    /** How long a unit's download or revert may take from its start, never extended. */
    int procedureLimitMs = 20000;
    /** How long to wait for the unit to come back after a download or revert. */
    int rebootLimitMs = 20000;
    /** The wait between two reads of the driver's firmware status (cut short by a cancel). */
    int statusPollMs = 250;
    /** The pause between two looks through the unit list for the returning unit. */
    int rebootPollMs = 250;

    /** The pause after each reset of an ARM module before it is written. */
    int moduleResetPauseMs = 100;
    /** The pause after each block written to or read from module flash. */
    int flashBlockPauseMs = 20;
    /** The pause after a failed module flash write has wiped the image's start. */
    int flashWipePauseMs = 500;
    /** How long an ARM module is given to restart, and the step in which that shows. */
    int moduleRebootMs = 3000;
    int moduleRebootStepMs = 500;
};
