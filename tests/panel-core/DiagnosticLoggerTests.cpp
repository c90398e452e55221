#include "helpers/PanelIds.h"
#include "panel/core/DiagnosticLogger.h"
#include "panel/core/IdentifierTable.h"

#include "helpers/LogCapture.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using velto::test::TempFolder;

namespace
{
constexpr juce::int64 logStart = 1'772'717'000'000; // early March 2026

/** The lines a log file holds after its header block. */
juce::StringArray readLogLines (const juce::File& file)
{
    auto lines = juce::StringArray::fromTokens (file.loadFileAsString(), "\r\n", {});
    lines.removeEmptyStrings();
    const auto headerEnd = [&]
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith ("Log started: "))
                return i + 1;
        return lines.size();
    }();
    lines.removeRange (0, headerEnd);
    return lines;
}

class DiagnosticLogging : public ::testing::Test
{
protected:
    TempFolder folder;
    juce::File logs{juce::String (folder / "logs")};
    std::atomic<juce::int64> now{logStart};
    juce::ValueTree settings{ids.Settings,
                             {{ids.DiagnosticLoggingEnabled, false},
                              {ids.DiagnosticLoggingDirectory, logs.getFullPathName()}}};

    WallClock clock()
    {
        return [this]
        { return now.load(); };
    }

    void setEnabled (bool enabled) { settings.setProperty (ids.DiagnosticLoggingEnabled, enabled, nullptr); }
    void setFolder (const juce::String& path) { settings.setProperty (ids.DiagnosticLoggingDirectory, path, nullptr); }

    static juce::Array<juce::File> logFilesIn (const juce::File& logFolder)
    {
        auto files = logFolder.findChildFiles (juce::File::findFiles, false, "QVM Control Panel log *.txt");
        files.sort();
        return files;
    }
};
} // namespace

namespace
{
/** The running kernel's release, read from the kernel's own file. */
juce::String runningKernel()
{
    std::ifstream file ("/proc/sys/kernel/osrelease");
    std::string release;
    std::getline (file, release);
    return release;
}
} // namespace

TEST_F (DiagnosticLogging, EachStartWritesANewFileWithTheHeader)
{
    DiagnosticLogger logger (settings, clock());
    EXPECT_FALSE (logs.exists());

    setEnabled (true);
    auto files = logFilesIn (logs);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), DiagnosticLogger::createLogFileName (juce::Time (logStart)));
    EXPECT_EQ (logger.getLogFile(), files[0]);
    EXPECT_TRUE (files[0].loadFileAsString().contains ("\r\nQVM Control Panel version 5.0.6\r\nLinux " + runningKernel() + "\r\nLog started: "));

    now += 7;
    juce::Logger::writeToLog ("Set channel 3 mic gain: 20");
    setEnabled (false);
    EXPECT_EQ (logger.getLogFile(), juce::File());
    juce::Logger::writeToLog ("while off");

    now += 1000;
    setEnabled (true);
    juce::Logger::writeToLog ("second file");

    files = logFilesIn (logs);
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[1].getFileName(), DiagnosticLogger::createLogFileName (juce::Time (logStart + 1007)));
    EXPECT_EQ (readLogLines (files[0]), juce::StringArray ("7: Set channel 3 mic gain: 20"));
    EXPECT_EQ (readLogLines (files[1]), juce::StringArray ("0: second file"));
}

// The enabled key comes from a file the user may have edited: any kind of value counts.
TEST_F (DiagnosticLogging, EnabledKeyOfAnyKind)
{
    const std::pair<juce::var, bool> cases[] = {
        {true, true},
        {false, false},
        {1, true},
        {0.5, true},
        {"1", true},
        {"TRUE", true},
        {"0", false},
        {"yes", false},
        {"99999999999", true},
        {"-2147483649", true},
        {juce::var(), false},
    };

    DiagnosticLogger logger (settings, clock());
    for (const auto& [value, logging] : cases)
    {
        settings.setProperty (ids.DiagnosticLoggingEnabled, value, nullptr);
        EXPECT_EQ (logger.getLogFile() != juce::File(), logging) << value.toString();
        setEnabled (false);
        now += 1;
    }
}

TEST_F (DiagnosticLogging, ChangingTheFolderMovesLoggingToANewFileThere)
{
    settings.setProperty (ids.DiagnosticLoggingEnabled, true, nullptr);
    DiagnosticLogger logger (settings, clock());
    juce::Logger::writeToLog ("one");

    const juce::File otherLogs (juce::String (folder / "other logs/nested"));
    now += 5;
    setFolder (otherLogs.getFullPathName());
    juce::Logger::writeToLog ("two");

    ASSERT_EQ (logFilesIn (logs).size(), 1);
    ASSERT_EQ (logFilesIn (otherLogs).size(), 1);
    EXPECT_EQ (readLogLines (logFilesIn (logs)[0]), juce::StringArray ("0: one"));
    EXPECT_EQ (readLogLines (logFilesIn (otherLogs)[0]), juce::StringArray ("0: two"));
    EXPECT_EQ (logger.getLogFile(), logFilesIn (otherLogs)[0]);

    // Setting the same folder again still starts a new file.
    now += 5;
    setFolder (otherLogs.getFullPathName() + "/");
    EXPECT_EQ (logFilesIn (otherLogs).size(), 2);
}

// Lines carry the exact number of milliseconds since the previous line; a round trip
// through seconds cut off to whole milliseconds would print 4006 for 4007.
TEST_F (DiagnosticLogging, LinesCountWholeMillisecondsSinceThePreviousLine)
{
    const juce::int64 steps[] = {3, 4007, 0, 1, 1009, 86'400'000};
    const juce::File file (juce::String (folder / "stamped.txt"));

    {
        DiagnosticLogger::TimestampedFileLogger logger (file, "header", clock());
        for (auto step : steps)
        {
            now += step;
            logger.logMessage ("after " + juce::String (step));
        }
    }

    const auto lines = readLogLines (file);
    ASSERT_EQ (lines.size(), (int) std::size (steps));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i], juce::String (steps[i]) + ": after " + juce::String (steps[i]));
}

// The logger starts before the task queue that shows boxes: a failure then is held and
// shown once, when the sink arrives; later failures are shown at once. A folder that
// cannot be made and one that takes no file give the same box.
TEST_F (DiagnosticLogging, UnusableFolderGivesOneBoxAndNoFile)
{
    const juce::File blocker (juce::String (folder / "blocker"));
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    const auto unusable = blocker.getChildFile ("logs");
    setFolder (unusable.getFullPathName());
    setEnabled (true);

    DiagnosticLogger logger (settings, clock());
    EXPECT_EQ (logger.getLogFile(), juce::File());
    EXPECT_FALSE (unusable.exists());

    juce::StringArray boxes;
    logger.setWarningSink ([&] (const juce::String& message)
                           { boxes.add (message); });
    EXPECT_EQ (boxes, juce::StringArray ("Unable to create log file directory " + unusable.getFullPathName()));
    logger.setWarningSink ([&] (const juce::String& message)
                           { boxes.add (message); });
    EXPECT_EQ (boxes.size(), 1);

    // /proc exists but takes no new file, even from root.
    for (const juce::String path : {"relative/logs", "", "/proc"})
    {
        setFolder (path);
        EXPECT_EQ (boxes[boxes.size() - 1], "Unable to create log file directory " + path);
    }
    EXPECT_EQ (boxes.size(), 4);
    EXPECT_EQ (logger.getLogFile(), juce::File());

    setFolder (logs.getFullPathName());
    EXPECT_EQ (logFilesIn (logs).size(), 1);
    EXPECT_EQ (boxes.size(), 4);
}

TEST (DiagnosticLogFileName, LocalTimeWithMillisecondsAndOffset)
{
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "QVM Control Panel log 2026-03-05T142307.250Z.txt"},
        {"CET-1", "QVM Control Panel log 2026-03-05T142307.250+0100.txt"},
        {"EST5", "QVM Control Panel log 2026-03-05T142307.250-0500.txt"},
    };

    for (const auto& [zone, expected] : cases)
    {
        const velto::test::ScopedEnvironmentVariable timeZone ("TZ", std::string (zone));
        EXPECT_EQ (DiagnosticLogger::createLogFileName (juce::Time (2026, 2, 5, 14, 23, 7, 250, true)), expected) << zone;
    }
}

TEST (DiagnosticLogHeader, NamesTheOperatingSystem)
{
    using OS = juce::SystemStats::OperatingSystemType;
    const std::tuple<OS, const char*, const char*, const char*> cases[] = {
        {OS::Win2000, "Windows", "", "Windows 2000"},
        {OS::WinXP, "Windows", "", "Windows XP"},
        {OS::WinVista, "Windows", "", "Windows Vista"},
        {OS::Windows7, "Windows", "", "Windows 7"},
        {OS::Windows8_0, "Windows", "", "Windows 8.0"},
        {OS::Windows8_1, "Windows", "", "Windows 8.1"},
        {OS::Windows10, "Windows", "", "Windows 10"},
        {OS::Windows11, "Windows 11", "", "Windows 11"},
        {OS::Linux, "Linux", "6.1.0-18-amd64", "Linux 6.1.0-18-amd64"},
        {OS::Linux, "Linux", "", "Linux"},
        {OS::MacOSX_10_15, "Mac OSX 10.15", "19.6.0", "Mac OSX 10.15 19.6.0"},
        {OS::UnknownOS, "", "", "Unknown OS"},
    };

    for (const auto& [type, systemName, release, name] : cases)
        EXPECT_EQ (DiagnosticLogger::getOperatingSystemName (type, systemName, release), name) << name;

    EXPECT_EQ (DiagnosticLogger::createHeader(), "QVM Control Panel version 5.0.6\r\nLinux " + runningKernel());
}

// Worker threads log while the message thread switches logging on and off: no line
// may reach a deleted file logger, and every line arrives whole and in one order.
TEST_F (DiagnosticLogging, ThreadsLogWhileLoggingIsSwitchedOnAndOff)
{
    constexpr int workers = 4, toggles = 100, minimumLinesPerWorker = 300;
    velto::test::LogCapture capture;
    DiagnosticLogger logger (settings, [this]
                             { return now.fetch_add (1); });

    std::atomic<int> started{0};
    std::atomic<bool> togglingDone{false};
    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&, w]
                              {
            ++started;
            for (int line = 0; line < minimumLinesPerWorker || ! togglingDone; ++line)
                juce::Logger::writeToLog ("worker " + juce::String (w) + " line " + juce::String (line)); });

    while (started < workers)
        std::this_thread::yield();

    for (int i = 0; i < toggles; ++i)
        setEnabled (i % 2 == 0);

    togglingDone = true;
    for (auto& thread : threads)
        thread.join();

    // Every line passed the forwarder once, each worker's in its own order.
    std::map<juce::String, size_t> positions;
    std::vector<int> nextLine (workers, 0);
    for (const auto& line : capture.getLines())
    {
        if (!line.startsWith ("worker "))
            continue;
        const auto worker = line.fromFirstOccurrenceOf ("worker ", false, false).getIntValue();
        const auto number = line.fromFirstOccurrenceOf (" line ", false, false).getIntValue();
        ASSERT_TRUE (juce::isPositiveAndBelow (worker, workers)) << line;
        ASSERT_EQ (number, nextLine[(size_t) worker]++) << line;
        positions[line] = positions.size();
    }
    for (auto count : nextLine)
        EXPECT_GE (count, minimumLinesPerWorker);

    // Each start made a file; their lines, file after file, keep the forwarder's order.
    const auto files = logFilesIn (logs);
    EXPECT_EQ (files.size(), toggles / 2);
    size_t previous = 0;
    int linesInFiles = 0;
    for (const auto& file : files)
    {
        for (const auto& line : readLogLines (file))
        {
            const auto message = line.fromFirstOccurrenceOf (": ", false, false);
            ASSERT_TRUE (line.upToFirstOccurrenceOf (": ", false, false).containsOnly ("0123456789")) << line;
            const auto found = positions.find (message);
            ASSERT_NE (found, positions.end()) << line;
            ASSERT_TRUE (linesInFiles == 0 || found->second > previous) << line;
            previous = found->second;
            ++linesInFiles;
        }
    }
    EXPECT_GT (linesInFiles, 0);
}

// Without a log file, lines go to the debugger output, which is stderr here, so only
// while a debugger is attached: the terminal the program was started from stays quiet.
// A child process logs one line, once traced by this process as a debugger would and
// once not.
TEST (DebuggerOutput, StderrOnlyWhileADebuggerIsAttached)
{
    TempFolder folder;

    for (const bool traced : {false, true})
    {
        SCOPED_TRACE (traced ? "traced" : "not traced");
        const auto errorOutput = folder / (traced ? "traced.txt" : "alone.txt");
        const auto child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            const int file = ::open (errorOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2 (file, STDERR_FILENO);

            if (traced && ::ptrace (PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit (2);

            auto& logger = ForwardingLogger::install();
            logger.setTarget (nullptr);
            logger.logMessage ("a line for the debugger");
            ::_exit (0); // no exit handlers of the test program
        }

        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        EXPECT_EQ (juce::File (errorOutput).loadFileAsString(), traced ? "a line for the debugger\n" : "");
    }
}
