#pragma once

#include "panel/core/ForwardingLogger.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velto::test
{

/** Collects every line logged through the framework while it exists, as it was logged
    (without the log file's time stamp), so tests read log lines without files.
    Installs the control panel's ForwardingLogger if nothing has yet. Any thread may log.
*/
class LogCapture : private ForwardingLogger::Listener
{
public:
    LogCapture() : forwarder (ForwardingLogger::install()) { forwarder.addListener (this); }
    ~LogCapture() override { forwarder.removeListener (this); }

    LogCapture (const LogCapture&) = delete;
    LogCapture& operator= (const LogCapture&) = delete;

    /** The lines so far, in the order they were logged. */
    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return lines;
    }

    /** True when some line so far contains the text. */
    bool contains (const juce::String& text) const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return anyLineContains (text);
    }

    /** Waits until a line contains the text (lines from other threads), at most the
        given time. True when one did.
    */
    bool waitFor (const juce::String& text, std::chrono::milliseconds limit = std::chrono::seconds (10)) const
    {
        std::unique_lock<std::mutex> guard (mutex);
        return changed.wait_for (guard, limit, [&]
                                 { return anyLineContains (text); });
    }

    /** Forgets the lines so far. */
    void clear()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        lines.clear();
    }

private:
    bool anyLineContains (const juce::String& text) const
    {
        for (const auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    void lineLogged (const juce::String& message) override
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            lines.add (message);
        }
        changed.notify_all();
    }

    ForwardingLogger& forwarder;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    juce::StringArray lines;
};

} // namespace velto::test
