/*
 * Checks how the Thesycon binding finds, vets and loads the USB audio library, and how far it
 * binds the library's entry points. Each test lays out a temporary own folder and install root,
 * places copies of the emulating library or a broken file in them, and builds a binding over
 * SearchRoots that point there. It then checks which file was chosen, what was logged and which
 * entry points are bound. bindingOrder lists the entry points in binding order, so libraries
 * lacking one entry point can show that binding stops at it.
 */
#include "DeviceTestHelpers.h"

#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velto::test;

namespace
{
const juce::String libraryName = Thesycon::defaultLibraryFileName;

juce::File emulatorFile() { return getBinFolder().getChildFile (libraryName); }

/** Copies the emulating library to a path below base, making the folders on the way. */
juce::File placeLibrary (const juce::File& base, const juce::String& relativePath)
{
    auto target = base.getChildFile (relativePath);
    target.getParentDirectory().createDirectory();
    EXPECT_TRUE (emulatorFile().copyFileTo (target));
    return target;
}

/** A file with the library's name that is no library at all. */
juce::File placeBrokenLibrary (const juce::File& base, const juce::String& relativePath)
{
    auto target = base.getChildFile (relativePath);
    target.getParentDirectory().createDirectory();
    EXPECT_TRUE (target.replaceWithText ("not a shared library"));
    return target;
}

// A temporary own folder and install folder. temp is declared first because the two folder paths
// are built from it.
struct Layout
{
    TempFolder temp;
    juce::File own{juce::String (temp / "own")};
    juce::File programFiles{juce::String (temp / "opt")};

    Layout()
    {
        own.createDirectory();
        programFiles.createDirectory();
    }

    // Starts from the default roots and replaces only the own folder and the program files folder.
    Thesycon::SearchRoots roots() const
    {
        auto r = Thesycon::SearchRoots::getDefault();
        r.ownFolder = own;
        r.programFiles = programFiles;
        return r;
    }
};

// Every entry point in the fixed binding order, with a test whether it is bound.
struct EntryPoint
{
    const char* name;
    bool (*isBound) (const Thesycon&);
};

// Captureless lambdas convert to plain function pointers, so each entry records its name as text
// along with a test that the member of that name is not null.
#define VELTO_ENTRY(name)                                          \
    {                                                              \
        #name, [](const Thesycon& t) { return t.name != nullptr; } \
    }
const EntryPoint bindingOrder[] = {
    VELTO_ENTRY (TUSBAUDIO_StatusCodeStringW),
    VELTO_ENTRY (TUSBAUDIO_RegisterPnpNotification),
    VELTO_ENTRY (TUSBAUDIO_UnregisterPnpNotification),
    VELTO_ENTRY (TUSBAUDIO_EnumerateDevices),
    VELTO_ENTRY (TUSBAUDIO_GetDeviceCount),
    VELTO_ENTRY (TUSBAUDIO_OpenDeviceByIndex),
    VELTO_ENTRY (TUSBAUDIO_CloseDevice),
    VELTO_ENTRY (TUSBAUDIO_GetDeviceUsbMode),
    VELTO_ENTRY (TUSBAUDIO_GetDeviceProperties),
    VELTO_ENTRY (TUSBAUDIO_GetDeviceInstanceIdString),
    VELTO_ENTRY (TUSBAUDIO_AudioControlRequestGet),
    VELTO_ENTRY (TUSBAUDIO_AudioControlRequestSet),
    VELTO_ENTRY (TUSBAUDIO_RegisterDeviceNotification),
    VELTO_ENTRY (TUSBAUDIO_ReadDeviceNotification),
    VELTO_ENTRY (TUSBAUDIO_GetCurrentSampleRate),
    VELTO_ENTRY (TUSBAUDIO_SetSampleRate),
    VELTO_ENTRY (TUSBAUDIO_GetDriverInfo),
    VELTO_ENTRY (TUSBAUDIO_GetASIOInstanceInfo),
    VELTO_ENTRY (TUSBAUDIO_SetASIOBufferPreferredSize),
    VELTO_ENTRY (TUSBAUDIO_GetApiVersion),
    VELTO_ENTRY (TUSBAUDIO_CheckApiVersion),
    VELTO_ENTRY (TUSBAUDIO_LoadFirmwareImageFromBuffer),
    VELTO_ENTRY (TUSBAUDIO_UnloadFirmwareImage),
    VELTO_ENTRY (TUSBAUDIO_StartDfuDownload),
    VELTO_ENTRY (TUSBAUDIO_StartDfuRevertToFactoryImage),
    VELTO_ENTRY (TUSBAUDIO_GetDfuStatus),
    VELTO_ENTRY (TUSBAUDIO_EndDfuProc),
    VELTO_ENTRY (TUSBAUDIO_GetSupportedStreamFormats),
    VELTO_ENTRY (TUSBAUDIO_GetExtendedInfo),
    VELTO_ENTRY (TUSBAUDIO_SetSoundDeviceProfile),
    VELTO_ENTRY (TUSBAUDIO_QueryDeviceStatistics),
    VELTO_ENTRY (TUSBAUDIO_GetUsbStringDescriptorString),
};
#undef VELTO_ENTRY
} // namespace

//==============================================================================
TEST (Thesycon, LibraryBesideTheProgramWinsWithoutAnySearch)
{
    Layout layout;
    // A copy also sits in the install folder, so choosing the own copy shows that the own folder
    // is taken first.
    const auto own = placeLibrary (layout.own, libraryName);
    placeLibrary (layout.programFiles, "Velto QVM/" + libraryName);

    LogCapture log;
    Thesycon binding (layout.roots());

    EXPECT_EQ (binding.getLibraryFile(), own);
    EXPECT_TRUE (binding.isComplete());
    // No "Checking " line means the install folders were never searched.
    EXPECT_TRUE (log.linesStartingWith ("Checking ").isEmpty());
    EXPECT_EQ (log.getLines()[0], "QVMXUInterfaces startup");
    EXPECT_EQ (log.linesStartingWith ("USB audio API version ").size(), 1);
}

TEST (Thesycon, SearchesTheInstallFoldersInOrderAndSkipsHitsThatDoNotLoad)
{
    Layout layout;
    // "Velto QVM" holds only a broken file; "Velto QVM Driver" nothing; the good copy
    // lies several levels below "Velto Test Interfaces", with a wrongly cased name.
    const auto broken = placeBrokenLibrary (layout.programFiles, "Velto QVM/a/" + libraryName);
    layout.programFiles.getChildFile ("Velto QVM Driver").createDirectory();
    // A link back up the tree is not followed round: the broken file is tried once.
    ASSERT_TRUE (layout.programFiles.getChildFile ("Velto QVM").createSymbolicLink (broken.getSiblingFile ("up"), false));
    // The upper-cased file name must still be found.
    const auto deep = placeLibrary (layout.programFiles, "Velto Test Interfaces/x/y/z/" + libraryName.toUpperCase());

    LogCapture log;
    Thesycon binding (layout.roots());

    EXPECT_EQ (binding.getLibraryFile(), deep);
    // The broken file is checked exactly once and the deep copy second; only the deep copy is
    // reported as found.
    EXPECT_EQ (log.linesStartingWith ("Checking "),
               juce::StringArray ("Checking " + broken.getFullPathName(), "Checking " + deep.getFullPathName()));
    EXPECT_EQ (log.linesStartingWith ("Found DLL: "), juce::StringArray ("Found DLL: " + deep.getFullPathName()));
    EXPECT_TRUE (binding.TUSBAUDIO_EnumerateDevices != nullptr);
}

TEST (Thesycon, NoLibraryLeavesEveryEntryPointEmpty)
{
    Layout layout;
    LogCapture log;
    Thesycon binding (layout.roots());

    EXPECT_FALSE (binding.isLoaded());
    EXPECT_TRUE (log.contains (libraryName + " not found"));

    for (const auto& entry : bindingOrder)
        EXPECT_FALSE (entry.isBound (binding)) << entry.name;

    // With no library loaded there is no status text to look up, so the code is shown in hex.
    EXPECT_EQ (binding.statusToResult (0xee000001).getErrorMessage(), "Code ee000001");
}

TEST (Thesycon, NeverLoadsFromTheCurrentWorkingFolder)
{
    Layout layout;
    placeLibrary (layout.own, libraryName);

    const auto previous = juce::File::getCurrentWorkingDirectory();
    layout.own.setAsCurrentWorkingDirectory();

    // The own folder is emptied, so the only copy lies in the current working folder.
    auto roots = layout.roots();
    roots.ownFolder = juce::File();
    Thesycon binding (roots);
    // The working folder is restored right after construction so that later tests search from the
    // usual place.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_FALSE (binding.isLoaded());
}

TEST (Thesycon, SkipsCandidatesWritableByOtherUsers)
{
    struct Case
    {
        const char* what;
        const char* relativeOwnCopy;  // where the copy beside the program lies
        const char* writableByOthers; // what is opened to other users
    };

    const Case cases[] = {
        {"file", "", "file"},
        {"own folder", "", "folder"},
    };

    for (const auto& c : cases)
    {
        Layout layout;
        const auto own = placeLibrary (layout.own, libraryName);
        const auto installed = placeLibrary (layout.programFiles, "Velto QVM/" + libraryName);
        // Either the own copy itself or the own folder is opened up. Mode 0666 or 0777 makes it
        // writable by group and others.
        const auto opened = juce::String (c.writableByOthers) == "file" ? own : layout.own;
        ::chmod (opened.getFullPathName().toRawUTF8(), opened.isDirectory() ? 0777 : 0666);

        LogCapture log;
        Thesycon binding (layout.roots());

        // The unsafe own copy is skipped with a single log line, and the installed copy is loaded
        // instead.
        EXPECT_EQ (binding.getLibraryFile(), installed) << c.what;
        EXPECT_EQ (log.linesStartingWith ("Skipping ").size(), 1) << c.what;
    }

    // A world-writable folder on the way down the install folder is refused too.
    Layout layout;
    const auto planted = placeLibrary (layout.programFiles, "Velto QVM/open/" + libraryName);
    ::chmod (planted.getParentDirectory().getFullPathName().toRawUTF8(), 0777);

    // This layout has no own copy, so refusing the planted file leaves nothing to load.
    Thesycon binding (layout.roots());
    EXPECT_FALSE (binding.isLoaded());
}

TEST (Thesycon, VariantsLackingAnEntryPointBindOnlyWhatComesBeforeIt)
{
    const auto variants = getBinFolder().getChildFile ("variants");
    const auto folders = variants.findChildFiles (juce::File::findDirectories, false);
    ASSERT_FALSE (folders.isEmpty()) << "no variant libraries in " << variants.getFullPathName();

    // Each variant folder is named after the one entry point its library lacks.
    for (const auto& folder : folders)
    {
        const auto missing = folder.getFileName();
        LogCapture log;
        Thesycon binding (rootsForOwnFolder (folder));
        ASSERT_TRUE (binding.isLoaded()) << missing;

        bool reached = false;

        for (const auto& entry : bindingOrder)
        {
            // reached turns true at the missing entry and stays true. Every entry before it must
            // be bound, and that entry and all later ones must not be.
            reached = reached || missing == entry.name;
            EXPECT_EQ (entry.isBound (binding), !reached) << missing << ": " << entry.name;
        }

        EXPECT_TRUE (reached) << "unknown entry point " << missing;
        EXPECT_FALSE (binding.isComplete());
        // No API version is logged for an incomplete binding.
        EXPECT_TRUE (log.linesStartingWith ("USB audio API version ").isEmpty()) << missing;
    }
}

TEST (Thesycon, StatusTexts)
{
    auto binding = loadEmulator();
    ASSERT_TRUE (binding->isComplete());

    // Status 0 is a success with an empty message.
    const auto ok = binding->statusToResult (0);
    EXPECT_TRUE (ok.wasOk());
    EXPECT_TRUE (ok.getErrorMessage().isEmpty());

    const auto notPresent = binding->statusToResult (velto::emu::statusDeviceNotPresent);
    EXPECT_TRUE (notPresent.failed());
    EXPECT_EQ (notPresent.getErrorMessage(), emulatorStatusText (velto::emu::statusDeviceNotPresent));
    EXPECT_FALSE (notPresent.getErrorMessage().isEmpty());

    // A code the library has no text for.
    EXPECT_EQ (binding->statusToResult (0x12345).getErrorMessage(), "Unknown Error");
}
