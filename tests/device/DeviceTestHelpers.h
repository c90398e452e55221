#pragma once

#include "device/QVMXUInterfaces.h"
#include "device/Thesycon.h"
#include "driver/EmulatorControl.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velto::test
{

/** Collects the lines written through juce::Logger while it is alive. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return lines;
    }

    juce::StringArray linesStartingWith (const juce::String& prefix) const
    {
        juce::StringArray found;

        for (const auto& line : getLines())
            if (line.startsWith (prefix))
                found.add (line);

        return found;
    }

    bool contains (const juce::String& line) const { return getLines().contains (line); }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        lines.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        lines.add (message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray lines;
};

/** The folder of the test executable, where the emulating driver library lies. */
inline juce::File getBinFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

/** Search roots that look only in one folder (no program-files search). */
inline Thesycon::SearchRoots rootsForOwnFolder (const juce::File& folder)
{
    auto roots = Thesycon::SearchRoots::getDefault();
    roots.ownFolder = folder;
    roots.programFiles = juce::File();
    return roots;
}

/** The driver library beside the tests. */
inline Thesycon::Ptr loadEmulator()
{
    return new Thesycon (rootsForOwnFolder (getBinFolder()));
}

/** Counts change messages of a broadcaster; pump() runs the message loop. */
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++count;
        lastTime = juce::Time::getMillisecondCounterHiRes();
    }

    /** Runs the message loop until at least `wanted` messages came or the time-out passed. */
    bool waitFor (int wanted, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (count < wanted && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        return count >= wanted;
    }

    /** Runs the message loop for a while, delivering whatever is pending. */
    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    int count = 0;
    double lastTime = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

/** Emulator requests as (GET/SET, entity, selector) triples, for compact comparisons. */
inline std::vector<std::string> describeRequests (const std::vector<emu::RequestRecord>& log)
{
    std::vector<std::string> described;

    for (const auto& record : log)
        described.push_back (std::string (record.isSet ? "SET " : "GET ") + std::to_string (record.entity) + "/"
                             + std::to_string (record.selector));

    return described;
}

/** The text the emulator's library gives for a status. */
inline juce::String emulatorStatusText (uint32_t status)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (emu::statusText (status))));
}

} // namespace velto::test
