/*
 * Sends the program's diagnostic lines to a time-stamped log file while the settings ask for one,
 * and back to the forwarder's default target otherwise. applySettings is the single path that
 * closes the old file and maybe opens a new one; it runs at construction and after every change to
 * the two logging keys. Warnings found along that path go to the warning sink, or are held until
 * one is set. File swaps happen under the forwarder's lock, so a line logged on another thread
 * never reaches a deleted logger.
 */
#include "DiagnosticLogger.h"

#include "IdentifierTable.h"
#include "TreeValues.h"
#include "VeltoVersion.h"

#include "platform/KernelRelease.h"

// The forwarder is installed and the clock set before applySettings runs in the body, because
// opening a file needs both.
DiagnosticLogger::DiagnosticLogger (juce::ValueTree settingsTree, WallClock clockToUse)
    : forwarder (ForwardingLogger::install()),
      settings (std::move (settingsTree)),
      clock (orSystemWallClock (std::move (clockToUse)))
{
    applySettings();
    // Listening starts only after the first apply, so construction opens at most one file.
    settings.addListener (this);
}

DiagnosticLogger::~DiagnosticLogger()
{
    // Listening stops first, so no settings change during teardown can open a new file after it is
    // dropped.
    settings.removeListener (this);
    dropFileLogger();
}

void DiagnosticLogger::setWarningSink (WarningSink sink)
{
    warningSink = std::move (sink);

    if (warningSink == nullptr)
        return;

    // The held list is emptied before delivery, so each held message reaches the sink exactly once
    // even if the sink itself raises a new warning.
    const auto held = std::exchange (heldWarnings, {});
    for (const auto& message : held)
        warningSink (message);
}

void DiagnosticLogger::dropFileLogger()
{
    // Detaching and deleting under one lock keeps a concurrent logMessage from writing into a
    // logger being destroyed.
    const juce::ScopedLock scopedLock (forwarder.getLock());

    // The forwarder's target is cleared only if it still points at this logger; any other target
    // is left as it is.
    if (forwarder.getTarget() == fileLogger.get())
        forwarder.setTarget (nullptr);

    fileLogger.reset();
}

juce::File DiagnosticLogger::getLogFile() const
{
    return fileLogger != nullptr ? fileLogger->getLogFile() : juce::File();
}

void DiagnosticLogger::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    if (tree == settings && (property == ids.DiagnosticLoggingEnabled || property == ids.DiagnosticLoggingDirectory))
        applySettings();
}

void DiagnosticLogger::applySettings()
{
    const auto& ids = getIdentifierTable();
    // Any current file is closed first, so turning logging off and changing the folder share one
    // path.
    dropFileLogger();

    if (!readFlag (settings[ids.DiagnosticLoggingEnabled]))
        return;

    // A relative or empty path would silently mean the working folder; it counts as
    // a folder that cannot be made.
    const auto path = settings[ids.DiagnosticLoggingDirectory].toString();
    // For example, a setting of "logs" is not absolute, so folder stays default and the warning
    // names "logs" as given.
    const auto folder = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (folder == juce::File() || folder.createDirectory().failed())
    {
        showWarning ("Unable to create log file directory " + (folder == juce::File() ? path : folder.getFullPathName()));
        return;
    }

    // Two starts within one millisecond would share a name; each start gets a file of its own.
    const auto file = folder.getChildFile (createLogFileName (juce::Time (clock()))).getNonexistentSibling (false);
    auto newLogger = std::make_unique<TimestampedFileLogger> (file, createHeader(), clock);

    // A folder that exists may still take no file (no permission, a read-only file
    // system); the framework's file logger then writes nothing without a word.
    if (!file.existsAsFile())
    {
        showWarning ("Unable to create log file directory " + folder.getFullPathName());
        return;
    }

    // The new logger is published under the forwarder's lock, so another thread sees either no
    // target or a fully built one.
    const juce::ScopedLock scopedLock (forwarder.getLock());
    fileLogger = std::move (newLogger);
    forwarder.setTarget (fileLogger.get());
}

void DiagnosticLogger::showWarning (const juce::String& message)
{
    if (warningSink != nullptr)
        warningSink (message);
    else
        heldWarnings.add (message);
}

//==============================================================================
juce::String DiagnosticLogger::createLogFileName (juce::Time startTime)
{
    return "QVM Control Panel log " + juce::File::createLegalFileName (startTime.toISO8601 (true)) + ".txt";
}

juce::String DiagnosticLogger::createHeader()
{
    // The header has two lines: the version line ended by CRLF, then the operating system's name.
    return juce::String ("QVM Control Panel version ") + getVeltoVersionString() + "\r\n"
           + getOperatingSystemName (juce::SystemStats::getOperatingSystemType(),
                                     juce::SystemStats::getOperatingSystemName(),
                                     juce::String (velto::getKernelRelease()));
}

juce::String DiagnosticLogger::getOperatingSystemName (juce::SystemStats::OperatingSystemType type,
                                                       const juce::String& systemName,
                                                       const juce::String& kernelRelease)
{
    using OS = juce::SystemStats::OperatingSystemType;

    // Known Windows versions get fixed names; every other type falls through to the framework's
    // name plus the kernel release.
    switch (type)
    {
        case OS::Win2000:
            return "Windows 2000";
        case OS::WinXP:
            return "Windows XP";
        case OS::WinVista:
            return "Windows Vista";
        case OS::Windows7:
            return "Windows 7";
        case OS::Windows8_0:
            return "Windows 8.0";
        case OS::Windows8_1:
            return "Windows 8.1";
        case OS::Windows10:
            return "Windows 10";
        case OS::Windows11:
            return "Windows 11";
        default:
            break;
    }

    // The framework names other systems without their version ("Linux"): the kernel's
    // release tells which one a log came from.
    const auto named = (systemName.trim() + " " + kernelRelease.trim()).trim();
    // Trimming the joined text means an empty kernel release leaves no trailing space, and two
    // empty parts give "Unknown OS".
    return named.isNotEmpty() ? named : "Unknown OS";
}

//==============================================================================
DiagnosticLogger::TimestampedFileLogger::TimestampedFileLogger (const juce::File& file, const juce::String& header, WallClock clockToUse)
    : juce::FileLogger (file, header, -1),
      clock (orSystemWallClock (std::move (clockToUse))),
      previousLineTime (clock())
{
}

void DiagnosticLogger::TimestampedFileLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock scopedLock (lock);

    // Whole milliseconds, subtracted exactly: a round trip through seconds can come out one short.
    const auto now = clock();
    // For example, a previous line at 1000 ms and a clock reading of 1042 ms write "42: " before
    // the message.
    const auto elapsed = now - previousLineTime;
    previousLineTime = now;

    juce::FileLogger::logMessage (juce::String (elapsed) + ": " + message);
}
