/*
 * Implements the process-wide forwarding logger. install() creates it and registers it with the
 * framework once. Every other member takes the same critical section, so logMessage() never runs
 * while the target or the listener list is being changed.
 */
#include "ForwardingLogger.h"

ForwardingLogger& ForwardingLogger::install()
{
    // Never deleted: threads may still log while static objects are destroyed at exit.
    static ForwardingLogger* const instance = []
    {
        auto* logger = new ForwardingLogger();
        juce::Logger::setCurrentLogger (logger);
        return logger;
    }();

    return *instance;
}

void ForwardingLogger::setTarget (juce::FileLogger* newTarget)
{
    const juce::ScopedLock scopedLock (lock);
    target = newTarget;
}

juce::FileLogger* ForwardingLogger::getTarget() const
{
    const juce::ScopedLock scopedLock (lock);
    return target;
}

void ForwardingLogger::addListener (Listener* listener)
{
    const juce::ScopedLock scopedLock (lock);
    // Adding a listener twice is ignored, so a listener never receives the same line twice.
    listeners.addIfNotAlreadyThere (listener);
}

void ForwardingLogger::removeListener (Listener* listener)
{
    const juce::ScopedLock scopedLock (lock);
    listeners.removeFirstMatchingValue (listener);
}

void ForwardingLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock scopedLock (lock);

    // Listeners get the line before the target does, and they get it even when there is no target
    // and no debugger.
    for (auto* listener : listeners)
        listener->lineLogged (message);

    if (target != nullptr)
        target->logMessage (message);
    else if (juce::juce_isRunningUnderDebugger()) // asked each time: a debugger may attach at any moment
        juce::Logger::outputDebugString (message);
}
