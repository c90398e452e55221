#pragma once

#include "ForwardingLogger.h"
#include "WallClock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    Decides where the program's diagnostic lines go, following the settings keys
    DiagnosticLoggingEnabled and DiagnosticLoggingDirectory.

    With logging on, each (re)start creates a new, time-stamped log file in the chosen
    folder and makes a TimestampedFileLogger on it the target of the program's
    ForwardingLogger; with logging off, lines go to the debugger output. A change of
    either key always closes the current file and, when logging is on, opens a new
    one.

    A folder that cannot be created, or in which no log file can be created, turns
    logging off and raises a warning box through the warning sink. The logger applies
    the settings in its constructor, before the task queue that shows boxes exists, so
    a failure found before a sink is set is held and handed over once one is.

    Runs on the message thread, except that lines may be logged from any thread.
*/
class DiagnosticLogger : private juce::ValueTree::Listener
{
public:
    //==============================================================================
    /** Shows a warning box with the given text; the Controller connects it to the
        task queue. Called on the message thread.
    */
    using WarningSink = std::function<void (const juce::String& message)>;

    /** Installs the program's ForwardingLogger if that has not happened yet, applies
        the settings at once and then follows the settings tree. The clock stamps the
        file names and the lines; tests pass their own.
    */
    explicit DiagnosticLogger (juce::ValueTree settingsTree, WallClock clock = {});

    /** Closes the log file; lines go to the debugger output afterwards. */
    ~DiagnosticLogger() override;

    /** Sets where failure boxes go. Failures found before the first sink was set
        are handed to it now, each once.
    */
    void setWarningSink (WarningSink sink);

    /** Closes the log file: the file logger is detached first and deleted second,
        both under the forwarder's lock, so no thread is writing into it. Logging
        stays off until either settings key changes again.
    */
    void dropFileLogger();

    /** The file being written, or a default File while logging is off. */
    juce::File getLogFile() const;

    //==============================================================================
    /** The name of a log file started at the given time: "QVM Control Panel log ",
        the local time in ISO 8601 with milliseconds and offset, made a legal file
        name, and ".txt".
    */
    static juce::String createLogFileName (juce::Time startTime);

    /** The text the file starts with: program version and operating system. */
    static juce::String createHeader();

    /** The operating system's name as the log header gives it: a Windows version by
        its own name, any other system by the framework's name for it followed by the
        kernel's release ("Linux 6.1.0-18-amd64"); "Unknown OS" when both are empty.
    */
    static juce::String getOperatingSystemName (juce::SystemStats::OperatingSystemType type,
                                                const juce::String& systemName,
                                                const juce::String& kernelRelease);

    //==============================================================================
    /**
        A file logger that starts each line with the whole number of milliseconds
        since the previous line (the first: since the file was opened) and ": ".
        Lines from any thread are serialised, so times and lines keep one order.
    */
    class TimestampedFileLogger : public juce::FileLogger
    {
    public:
        /** Opens (creating) the file and writes the header block. */
        TimestampedFileLogger (const juce::File& file, const juce::String& header, WallClock clock = {});

        /** Appends one stamped line. Any thread. */
        void logMessage (const juce::String& message) override;

    private:
        WallClock clock;
        juce::int64 previousLineTime;
        juce::CriticalSection lock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimestampedFileLogger)
    };

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void applySettings();
    void showWarning (const juce::String& message);

    ForwardingLogger& forwarder;
    juce::ValueTree settings;
    WallClock clock;
    std::unique_ptr<TimestampedFileLogger> fileLogger;
    WarningSink warningSink;
    juce::StringArray heldWarnings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticLogger)
};
