#pragma once

#include "TempFolder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velto::test
{

/**
    Private runtime, state and settings folders for a test program and every program
    it starts, named by XDG_RUNTIME_DIR, XDG_STATE_HOME and XDG_CONFIG_HOME while the
    object lives; then the variables get their old values back and the folders go with
    whatever was left in them. JUCE, for one, starts the desktop's settings tool, which
    keeps a cache in the runtime folder.
*/
class ScopedPrivateFolders
{
public:
    ScopedPrivateFolders()
    {
        for (const auto* name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        {
            const auto path = folder / name;
            ::mkdir (path.c_str(), 0700);
            const char* previous = std::getenv (name);
            saved.push_back ({name, previous != nullptr, previous != nullptr ? previous : ""});
            ::setenv (name, path.c_str(), 1);
        }

        // The settings tool may still be writing its cache when a short test program
        // ends and removes the folders; with its memory store it writes nothing.
        ::setenv ("GSETTINGS_BACKEND", "memory", 1);
    }

    ~ScopedPrivateFolders()
    {
        for (const auto& variable : saved)
        {
            if (variable.wasSet)
                ::setenv (variable.name, variable.value.c_str(), 1);
            else
                ::unsetenv (variable.name);
        }
    }

    ScopedPrivateFolders (const ScopedPrivateFolders&) = delete;
    ScopedPrivateFolders& operator= (const ScopedPrivateFolders&) = delete;

private:
    struct SavedVariable
    {
        const char* name;
        bool wasSet;
        std::string value;
    };

    TempFolder folder;
    std::vector<SavedVariable> saved;
};

} // namespace velto::test
