/*
    Diagnostic log throughput in lines per second, from one and from four threads,
    with a log file open: through the program's logger (forwarding logger, then the
    time-stamped file logger) and, for comparison, straight into JUCE's FileLogger.
*/
#include "panel/core/DiagnosticLogger.h"
#include "panel/core/IdentifierTable.h"

#include "helpers/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int linesPerThread = 20000;

/** Runs write on each of threadCount threads linesPerThread times; returns lines per second. */
double linesPerSecond (int threadCount, const std::function<void (const juce::String&)>& write)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
                              {
                const auto prefix = "Set channel " + juce::String (t) + " mic gain: ";
                for (int line = 0; line < linesPerThread; ++line)
                    write (prefix + juce::String (line)); });

    for (auto& thread : threads)
        thread.join();

    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return threadCount * linesPerThread / seconds.count();
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    velto::test::TempFolder folder;
    const auto& ids = getIdentifierTable();

    juce::ValueTree settings (ids.Settings, {{ids.DiagnosticLoggingEnabled, true}, {ids.DiagnosticLoggingDirectory, juce::String (folder / "logs")}});
    DiagnosticLogger logger (settings);
    juce::FileLogger plain (juce::File (juce::String (folder / "plain.txt")), "plain", -1);

    for (int threads : {1, 4})
    {
        const auto ours = linesPerSecond (threads, [] (const juce::String& line)
                                          { juce::Logger::writeToLog (line); });
        const auto direct = linesPerSecond (threads, [&] (const juce::String& line)
                                            { plain.logMessage (line); });
        std::printf ("%d thread%s   diagnostic log %9.0f lines/s   FileLogger alone %9.0f lines/s   ratio %.2f\n",
                     threads,
                     threads == 1 ? " " : "s",
                     ours,
                     direct,
                     ours / direct);
    }

    const auto written = logger.getLogFile().getSize();
    std::printf ("log file: %lld bytes\n", (long long) written);
    return 0;
}
