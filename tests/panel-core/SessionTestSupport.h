#pragma once

// A Session on a core context over emulated units, with the request log at hand.

#include "panel/core/IdentifierTable.h"
#include "panel/core/Session.h"
#include "panel/core/Settings.h"
#include "panel/core/TaskQueue.h"

#include "driver/EmulatorControl.h"
#include "helpers/LogCapture.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"
#include "session/SessionText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/** The emulating driver library beside the test program, or the variant of it that
    lacks one entry point (built under variants/<name>/).
*/
inline Thesycon::Ptr loadEmulatedDriver (const juce::String& missingEntryPoint = {})
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    if (missingEntryPoint.isNotEmpty())
        folder = folder.getChildFile ("variants").getChildFile (missingEntryPoint);

    auto roots = Thesycon::SearchRoots::getDefault();
    roots.ownFolder = folder;
    roots.programFiles = juce::File();
    return new Thesycon (roots);
}

/** One control request in a form tests compare: "SET 161/130/3 14" (entity, selector,
    channel, the bytes in hexadecimal).
*/
inline std::string describeRequest (const emu::RequestRecord& request)
{
    auto text = juce::String (request.isSet ? "SET " : "GET ") + juce::String (request.entity) + "/" + juce::String (request.selector) + "/"
                + juce::String (request.channel) + " " + juce::String::toHexString (request.bytes.data(), (int) request.bytes.size(), 0);
    return text.trimEnd().toStdString();
}

//==============================================================================
/**
    The units of the given profiles in a private emulator folder, the unit list, a
    settings store in a temporary folder, a task queue and a Session on them, connected
    (unit list and tree listener) but not yet refreshed.
*/
class EmulatedSession
{
public:
    explicit EmulatedSession (const std::vector<std::string>& profiles, const juce::String& missingEntryPoint = {})
        : emulatorFolder (profiles),
          settings (juce::File (juce::String (folder / "settings.xml"))),
          units (loadEmulatedDriver (missingEntryPoint)),
          session (std::make_unique<Session> (context))
    {
        emulator().setMetersMoving (false);
        session->connect();
    }

    ~EmulatedSession()
    {
        session.reset();
        pumpPending();
    }

    emu::Emulator& emulator() { return emulatorFolder.emulator(); }

    /** The requests since the log was last cleared, as describeRequest() gives them. */
    std::vector<std::string> requests (bool setsOnly = true)
    {
        std::vector<std::string> described;

        for (const auto& request : emulator().requestLog())
            if (request.isSet || !setsOnly)
                described.push_back (describeRequest (request));

        return described;
    }

    /** The SET requests of one control since the log was last cleared. */
    std::vector<std::string> writesTo (int entity, int selector)
    {
        std::vector<std::string> described;

        for (const auto& request : emulator().requestLog())
            if (request.isSet && request.entity == entity && request.selector == selector)
                described.push_back (describeRequest (request));

        return described;
    }

    /** Refreshes the session and forgets the requests the build made. */
    void refreshAndClearLog()
    {
        session->refresh();
        emulator().clearRequestLog();
    }

    /** Drops the unit list's units, as when the last unit is unplugged. */
    void dropUnits()
    {
        const juce::ScopedLock hold (units.getLock());
        units.clear();
    }

    Session::Document& document()
    {
        EXPECT_NE (session->getDocument(), nullptr);
        return *session->getDocument();
    }

    juce::String messageText() const { return session->getMessage().toString(); }

    emu::ScopedEmulatorFolder emulatorFolder;
    TempFolder folder;
    Settings settings;
    QVMXUInterfaces units;
    TaskQueue taskQueue{TaskQueue::createStateTree()};
    CoreContext context{units, settings, taskQueue};
    std::unique_ptr<Session> session;
};

//==============================================================================
/** A file in the session's private folder. */
inline juce::File fileIn (EmulatedSession& s, const juce::String& name)
{
    return juce::File (juce::String (s.folder / name.toStdString()));
}

/** The bytes of a file, as a string. */
inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

/** A copy of a saved session file with an edit made to its tree. */
inline juce::File edited (EmulatedSession& s, const juce::File& saved, const juce::String& name, const std::function<void (juce::ValueTree&)>& edit)
{
    auto tree = velto::session::readFile (saved);
    EXPECT_TRUE (tree.isValid());
    edit (tree);
    const auto file = fileIn (s, name);
    EXPECT_TRUE (velto::session::writeFile (file, tree));
    return file;
}

} // namespace velto::test
