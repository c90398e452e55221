#pragma once

#include "helpers/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace velto::test
{

/**
    A stand-in for the desktop's file chooser, first on PATH while it exists: a script
    named zenity that writes each call's working folder and arguments to a file of its
    own, then prints the path the test gave it (the choice) or ends with 1 (a cancel).
    A KDE session would have the framework look for kdialog first: that is turned off
    too.
*/
class DesktopChooserStandIn
{
public:
    DesktopChooserStandIn()
    {
        const auto script = getFolder().getChildFile ("zenity");
        script.replaceWithText ("#!/bin/sh\n"
                                "# Stands in for the desktop's file chooser: records the call, answers as told.\n"
                                "folder=$(dirname \"$0\")\n"
                                "{ printf 'cwd=%s\\n' \"$PWD\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$folder/call.$$.part\"\n"
                                "mv \"$folder/call.$$.part\" \"$folder/call.$$\"\n"
                                "[ -f \"$folder/answer\" ] || exit 1\n"
                                "cat \"$folder/answer\"\n",
                                false,
                                false,
                                "\n");
        script.setExecutePermission (true);

        const auto* path = std::getenv ("PATH");
        ::setenv ("PATH", (getFolder().getFullPathName().toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        ::unsetenv ("KDE_FULL_SESSION");
    }

    /** The next calls print this path; none: they cancel. */
    void answerWith (const juce::File& chosen)
    {
        if (chosen == juce::File())
            getFolder().getChildFile ("answer").deleteFile();
        else
            getFolder().getChildFile ("answer").replaceWithText (chosen.getFullPathName());
    }

    /** Each call so far, taken away: its working folder ("cwd=...") and arguments, one
        a line. A call is written whole under a name of its own, so none is read half.
    */
    juce::StringArray takeCalls()
    {
        juce::StringArray calls;

        for (const auto& call : getFolder().findChildFiles (juce::File::findFiles, false, "call.*"))
        {
            if (call.getFileExtension() == ".part")
                continue;

            calls.add (call.loadFileAsString().trimEnd());
            call.deleteFile();
        }

        return calls;
    }

    juce::File getFolder() const { return juce::File (juce::String (folder.getPath())); }

    /** The stand-in of the running tests (set by their main). */
    static inline DesktopChooserStandIn* instance = nullptr;

private:
    TempFolder folder;
};

} // namespace velto::test
