#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The control panel's one framework logger, installed for the whole life of the
    program (the application installs it before anything logs).

    juce::Logger::writeToLog reads the current logger without a lock, so swapping or
    deleting a logger there while other threads log would let a thread write into a
    deleted object. This logger is installed once and never replaced or deleted; it
    forwards each line, under its own lock, to the current target (the diagnostic file
    logger) or, without one, to the debugger output. On Linux the framework's debugger
    output is stderr, which a user sees in the terminal the program was started from,
    so lines go there only while a debugger is attached, and nowhere otherwise; users
    who want the lines switch on the diagnostic log file. Changing the target takes the
    same lock, so once setTarget() returns no thread is still inside the old target.

    Listeners see every line as it was logged (before any time stamp); tests use one
    to read log lines without files (see tests/helpers/LogCapture.h).
*/
class ForwardingLogger final : public juce::Logger
{
public:
    /** Returns the one instance, making it the framework's current logger on the first
        call. Call it at the start of the program, before other threads log.
    */
    static ForwardingLogger& install();

    //==============================================================================
    /** Makes a file logger the target of every line (nullptr: the debugger output). The
        caller keeps ownership; it may delete the old target once this returns.
        Any thread.
    */
    void setTarget (juce::FileLogger* newTarget);

    /** The current target, or nullptr. */
    juce::FileLogger* getTarget() const;

    /** The lock held while a line is forwarded and while the target changes. It is
        re-entrant; hold it to detach and delete a target in one step.
    */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    //==============================================================================
    /** Receives every line logged through the framework. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** Called on the logging thread, under the forwarder's lock, so lines arrive
            one at a time and in the order they were forwarded. Must not block.
        */
        virtual void lineLogged (const juce::String& message) = 0;
    };

    /** Adds a listener. Any thread. */
    void addListener (Listener* listener);

    /** Removes a listener; once this returns it is called no more. Any thread. */
    void removeListener (Listener* listener);

    //==============================================================================
    /** Forwards one line. Called by juce::Logger::writeToLog on any thread. */
    void logMessage (const juce::String& message) override;

private:
    ForwardingLogger() = default;

    juce::CriticalSection lock;
    juce::FileLogger* target = nullptr;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (ForwardingLogger)
};
