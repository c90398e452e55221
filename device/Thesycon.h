#pragma once

#include "driver/DriverApi.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The binding of the USB audio driver's API library: finds and loads the library,
    binds its 32 TUSBAUDIO_ entry points by name, checks the API version and turns
    driver status codes into result texts.

    One instance is made by the unit list and shared by reference with every unit
    object and the other callers of the driver; the last reference frees the library.

    Any entry point may be empty (library not found, or a library lacking a name):
    test a pointer before calling it. The object has no lock of its own; callers call
    the driver under the unit list's lock.

    The library is sought, in this order, in the folder of the loading module's own
    file (the program, or VeltoAPI's library) and below the install roots
    "Velto QVM", "Velto QVM Driver" and "Velto Test Interfaces" of the program-files
    folder (/opt here). It is never loaded from the current working folder, and a
    candidate file or folder that users other than its owner can write is skipped.
*/
class Thesycon : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Thesycon>;

    /** Where the library is sought; every root can be replaced, so tests use temporary folders. */
    struct SearchRoots
    {
        /** The folder of the loading module's own file; searched first, without recursion. */
        juce::File ownFolder;
        /** The program-files folder below which the install folders are searched recursively. */
        juce::File programFiles;
        /** The install folders below programFiles, in search order. */
        juce::StringArray installFolders;
        /** The library's file name, matched without regard to case in the recursive search. */
        juce::String libraryFileName;

        /** The roots of this program: its own folder, /opt and the three install folders. */
        static SearchRoots getDefault();
    };

    /** The library's file name on this platform. */
    static constexpr const char* defaultLibraryFileName = "libveltoqvmapi_x64.so";

    /** Finds, loads and binds the library from the default roots. Never fails outwardly:
        whatever failed shows as empty entry points.
    */
    Thesycon();

    /** Finds, loads and binds the library from the given roots. */
    explicit Thesycon (const SearchRoots& roots);

    /** Frees the library when one is loaded. */
    ~Thesycon() override;

    //==============================================================================
    /** Searches one install folder below the program-files folder at any depth for the
        library file and loads the first hit that is safe to load and loads; logs
        "Checking " for every hit tried and "Found DLL: " for the one loaded.
    */
    bool searchProgramFiles (const juce::String& folderName, const juce::String& libraryFileName);

    /** Status 0 gives success; any other status a failure with the driver's status text,
        or "Code " and the status in lower-case hexadecimal when the library offers no texts.
    */
    juce::Result statusToResult (DriverStatus status) const;

    /** True when a library is loaded (some entry points may still be empty). */
    bool isLoaded() const noexcept { return loadedFile != juce::File(); }

    /** The file the library was loaded from; a default File when none is loaded. */
    juce::File getLibraryFile() const { return loadedFile; }

    /** True when every one of the 32 entry points is bound. */
    bool isComplete() const noexcept { return complete; }

    /** Whether a candidate may be loaded: the file, every folder from its own up to and
        including stopFolder, and whatever a link on the way leads to, are owned by root
        or the current user and writable by their owner alone.
    */
    static bool isSafeToLoad (const juce::File& candidate, const juce::File& stopFolder);

    //==============================================================================
    // The entry points, empty until bound; read them directly.
#define VELTO_THESYCON_DECLARE_ENTRY(ret, name, args) name##_Fn name = nullptr;
    VELTO_DRIVER_ENTRY_POINTS (VELTO_THESYCON_DECLARE_ENTRY)
#undef VELTO_THESYCON_DECLARE_ENTRY

private:
    void load (const SearchRoots& roots);
    bool tryLoad (const juce::File& file, const juce::File& stopFolder);
    void unload();
    bool bindEntryPoints();
    void checkVersion();

    template <typename Function>
    bool bind (Function& target, const char* name);

    juce::DynamicLibrary library;
    juce::File loadedFile;
    juce::File programFilesRoot;
    bool complete = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Thesycon)
};
