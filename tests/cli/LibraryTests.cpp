// The run-time binding of VeltoAPI against stand-in libraries: search order, the
// safe-loading rule, and the exact messages for a missing library, a missing entry
// point and an old version.
#include "CliTestSupport.h"
#include "cli/Library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using velto::cli::Library;
using velto::test::copyFile;
using velto::test::TempFolder;

namespace
{
// The exact text load() returns when no acceptable libVeltoAPI.so turns up on any search path,
// compared in full by several tests below.
const juce::String notFoundMessage = "\nVeltoQVMInterface library not found.\n\nPlease check that libVeltoAPI.so is in the same "
                                     "folder as this application or is in your system path.";

/** Keeps a stand-in loaded beside the binding, so its call counters stay readable. */
struct StubProbe
{
    // The file is opened before the Library opens it, so it stays mapped after the binding
    // releases it, and stubShutdownCount can still be read once the Library is gone.
    explicit StubProbe (const std::string& path) { library.open (path); }

    int count (const char* name)
    {
        // The counters are exported int variables found by symbol name, and -1 marks a missing
        // symbol so that it is not mistaken for a count of zero.
        auto* counter = static_cast<int*> (library.getFunction (name));
        return counter != nullptr ? *counter : -1;
    }

    juce::DynamicLibrary library;
};

// The own folder is always searched, and an install root is added only when installRoot is
// non-empty, so the one-argument form searches a single folder.
Library::Ptr makeLibrary (const std::string& ownFolder, const std::string& installRoot = {})
{
    Library::SearchPaths paths;
    paths.ownFolder = juce::File (ownFolder);

    if (!installRoot.empty())
        paths.installRoots.add (juce::File (installRoot));

    return new Library (paths);
}
} // namespace

TEST (Library, ReportsAMissingLibrary)
{
    TempFolder folder;
    // An empty folder and no install root leave no candidate, so the not-found text comes back and
    // not an empty string.
    EXPECT_EQ (makeLibrary (folder.getPath())->load(), notFoundMessage);
}

TEST (Library, BindsACompleteLibraryAndShutsItDownWhenReleased)
{
    TempFolder folder;
    copyFile (VELTO_STUB_API_COMPLETE, folder / "libVeltoAPI.so");
    StubProbe probe (folder / "libVeltoAPI.so");

    {
        auto library = makeLibrary (folder.getPath());
        // An empty string means success, because load() reports failures as message text.
        EXPECT_EQ (library->load(), "");
        EXPECT_EQ (library->load(), ""); // a second load does nothing
        EXPECT_EQ (library->getLibraryFile().getFullPathName(), juce::String (folder / "libVeltoAPI.so"));
        EXPECT_NE (library->ZTQ_setAnalogOutputMode, nullptr);
        // Initialization ran exactly once, even after two loads.
        EXPECT_EQ (probe.count ("stubInitializeCount"), 1);
        EXPECT_EQ (probe.count ("stubShutdownCount"), 0);
    }

    // Leaving the block releases the Library, and that release calls the shutdown entry point
    // once.
    EXPECT_EQ (probe.count ("stubShutdownCount"), 1);
}

TEST (Library, NamesTheFirstMissingEntryPointAndCallsNothing)
{
    TempFolder folder;
    copyFile (VELTO_STUB_API_MISSING, folder / "libVeltoAPI.so");
    StubProbe probe (folder / "libVeltoAPI.so");

    {
        auto library = makeLibrary (folder.getPath());
        // The message names the full path of the file and the first entry point it lacks.
        EXPECT_EQ (library->load(), "Library " + juce::String (folder / "libVeltoAPI.so") + " missing function ZTQ_setAnalogOutputMode");
        EXPECT_EQ (library->load(), ""); // the handle is kept, as the program never asks twice
        // Both counts are zero because a library with a missing entry point is not initialized and
        // none of its functions are called.
        EXPECT_EQ (probe.count ("stubInitializeCount"), 0);
        EXPECT_EQ (probe.count ("stubOtherCallCount"), 0);
    }

    // The release still calls shutdown once, although initialize never ran.
    EXPECT_EQ (probe.count ("stubShutdownCount"), 1);
}

TEST (Library, RefusesVersion505)
{
    TempFolder folder;
    copyFile (VELTO_STUB_API_OLD, folder / "libVeltoAPI.so");
    StubProbe probe (folder / "libVeltoAPI.so");

    {
        auto library = makeLibrary (folder.getPath());
        // "5.0.5" parses to 0x50005, which is the decimal 327685 printed here; the message names
        // the full path of the refused file.
        EXPECT_EQ (library->load(), juce::String (folder / "libVeltoAPI.so") + " (version 327685) is out of date");
        // Initialization runs once before the version is refused, and the release below still
        // shuts the library down.
        EXPECT_EQ (probe.count ("stubInitializeCount"), 1);
    }

    EXPECT_EQ (probe.count ("stubShutdownCount"), 1);
}

TEST (Library, OwnFolderComesBeforeTheInstallRoot)
{
    TempFolder own, root;
    copyFile (VELTO_STUB_API_COMPLETE, own / "libVeltoAPI.so");
    copyFile (VELTO_STUB_API_OLD, root / "libVeltoAPI.so");
    // The own folder holds the complete library and the root holds the old one, so an empty result
    // shows the own folder was taken first; otherwise the out-of-date message would return.
    EXPECT_EQ (makeLibrary (own.getPath(), root.getPath())->load(), "");
}

TEST (Library, SearchesBelowTheInstallRootAndNamesThePathFound)
{
    TempFolder own, root;
    ::mkdir ((root / "a").c_str(), 0755);
    ::mkdir ((root / "a/b").c_str(), 0755);
    copyFile (VELTO_STUB_API_OLD, root / "a/b/libVeltoAPI.so");
    // The out-of-date message names a file two levels below the install root, which shows the
    // search goes down through subfolders.
    EXPECT_EQ (makeLibrary (own.getPath(), root.getPath())->load(),
               juce::String (root / "a/b/libVeltoAPI.so") + " (version 327685) is out of date");
}

TEST (Library, SkipsCandidatesOthersCouldHaveReplaced)
{
    TempFolder own, root;
    // Mode 0666 leaves the file writable by everyone, so it is skipped.
    copyFile (VELTO_STUB_API_OLD, own / "libVeltoAPI.so");
    ::chmod ((own / "libVeltoAPI.so").c_str(), 0666);

    ::mkdir ((root / "open").c_str(), 0777);
    ::chmod ((root / "open").c_str(), 0777);
    // This copy sits in a folder that everyone can write to, so it is skipped as well.
    copyFile (VELTO_STUB_API_OLD, root / "open/libVeltoAPI.so");

    // Both candidates are skipped, not loaded, so the result is the not-found text and not the
    // out-of-date message.
    EXPECT_EQ (makeLibrary (own.getPath(), root.getPath())->load(), notFoundMessage);

    ::mkdir ((root / "safe").c_str(), 0755);
    copyFile (VELTO_STUB_API_COMPLETE, root / "safe/libVeltoAPI.so");
    // A 0755 folder with the complete library is accepted even though the skipped candidates are
    // still present.
    EXPECT_EQ (makeLibrary (own.getPath(), root.getPath())->load(), "");
}

TEST (Library, NeverLoadsFromTheCurrentFolder)
{
    TempFolder own, current;
    copyFile (VELTO_STUB_API_COMPLETE, current / "libVeltoAPI.so");

    const auto previous = juce::File::getCurrentWorkingDirectory();
    juce::File (current.getPath()).setAsCurrentWorkingDirectory();
    const auto message = makeLibrary (own.getPath())->load();
    // The old working folder is restored before the check, so later tests do not run from the
    // temporary folder.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (message, notFoundMessage);
}

TEST (Library, ParsesVersionTexts)
{
    struct Case
    {
        const char* text;
        int version;
    };

    // As these cases show, the fields go into bits 16, 8 and 0, a fourth field goes into bits 24
    // and up, text after the numbers is ignored, and empty or non-numeric text gives 0.
    for (const auto& c : {Case{"5.0.6", 0x50006},
                          Case{"5.0.5", 0x50005},
                          Case{"5.1.0 beta 2", 0x50100},
                          Case{"6", 0x60000},
                          Case{"5.0.6.1", 0x50006 | (1 << 24)},
                          Case{"x.y", 0},
                          Case{"", 0}})
        EXPECT_EQ (Library::parseVersion (c.text), c.version) << c.text;
}
