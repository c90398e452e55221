/*
 * Loads the USB audio driver's API library at run time and exposes its entry points as function
 * pointers. Construction runs load, which tries the module's own folder and then each install
 * folder under the program-files root, passing every candidate through the ownership check before
 * opening it. bindEntryPoints then fills the pointers in a fixed order, and checkVersion runs only
 * when all of them are bound. unload resets the pointers, the completeness flag and the loaded
 * file together.
 */
#include "Thesycon.h"

#include "DriverText.h"

#include "platform/LibraryTrust.h"

#include <cstring>

//==============================================================================
Thesycon::SearchRoots Thesycon::SearchRoots::getDefault()
{
    // Read once: inside VeltoAPI this is the library's own file, not the host program's.
    static const juce::File ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                            .getParentDirectory();

    // Each call builds fresh roots around the cached own folder, so a caller may change any member
    // of the copy it gets.
    SearchRoots roots;
    roots.ownFolder = ownFolder;
    roots.programFiles = juce::File ("/opt");
    roots.installFolders = {"Velto QVM", "Velto QVM Driver", "Velto Test Interfaces"};
    roots.libraryFileName = defaultLibraryFileName;
    return roots;
}

Thesycon::Thesycon() : Thesycon (SearchRoots::getDefault())
{
}

Thesycon::Thesycon (const SearchRoots& roots)
{
    // load reports no failure; a missing library simply leaves isLoaded false.
    load (roots);

    // checkVersion calls two entry points without testing them, so it runs only after every
    // binding has succeeded.
    if (isLoaded() && bindEntryPoints())
        checkVersion();
}

Thesycon::~Thesycon()
{
    // Clears the pointers before closing the library, so none is left pointing into freed code.
    unload();
}

//==============================================================================
void Thesycon::load (const SearchRoots& roots)
{
    juce::Logger::writeToLog ("QVMXUInterfaces startup");
    // Stored before searching because searchProgramFiles reads this member rather than the roots.
    programFilesRoot = roots.programFiles;

    // The current working folder is deliberately not tried: a library planted there
    // would run with the user's rights.
    if (roots.ownFolder != juce::File()
        && tryLoad (roots.ownFolder.getChildFile (roots.libraryFileName), roots.ownFolder))
        return;

    // The first install folder that yields a loadable hit wins; later folders are not searched.
    for (const auto& folderName : roots.installFolders)
        if (searchProgramFiles (folderName, roots.libraryFileName))
            return;

    juce::Logger::writeToLog (roots.libraryFileName + " not found");
}

bool Thesycon::searchProgramFiles (const juce::String& folderName, const juce::String& libraryFileName)
{
    // Without a program-files root or a folder name there is nothing to search.
    if (programFilesRoot == juce::File() || folderName.isEmpty())
        return false;

    const auto folder = programFilesRoot.getChildFile (folderName);

    if (!folder.isDirectory())
        return false;

    juce::Array<juce::File> hits;

    // A link back up the tree must not make the search go round (or, with two such
    // links, never end).
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        if (entry.getFile().getFileName().equalsIgnoreCase (libraryFileName))
            hits.add (entry.getFile());

    // Directory order is the file system's whim; sorted paths make the choice repeatable.
    std::sort (hits.begin(), hits.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });

    for (const auto& hit : hits)
    {
        juce::Logger::writeToLog ("Checking " + hit.getFullPathName());
        // Drops any library held so far before each attempt, so a failed candidate leaves no
        // pointers or loaded file behind; when every hit fails, nothing stays loaded.
        unload();

        // The trust walk stops at the program-files root, so every folder between the hit and that
        // root is checked as well.
        if (tryLoad (hit, programFilesRoot))
        {
            juce::Logger::writeToLog ("Found DLL: " + hit.getFullPathName());
            return true;
        }
    }

    return false;
}

bool Thesycon::isSafeToLoad (const juce::File& candidate, const juce::File& stopFolder)
{
    return velto::isTrustedLibraryFile (candidate.getFullPathName().toStdString(),
                                        stopFolder.getFullPathName().toStdString());
}

bool Thesycon::tryLoad (const juce::File& file, const juce::File& stopFolder)
{
    if (!file.existsAsFile())
        return false;

    // Filled with the reason when the check fails, so the log says why a file was passed over.
    std::string distrust;

    if (!velto::isTrustedLibraryFile (file.getFullPathName().toStdString(), stopFolder.getFullPathName().toStdString(), &distrust))
    {
        juce::Logger::writeToLog ("Skipping " + file.getFullPathName() + ": " + juce::String (distrust));
        return false;
    }

    if (!library.open (file.getFullPathName()))
        return false;

    // Set only after a successful open, since isLoaded reads this field.
    loadedFile = file;
    return true;
}

void Thesycon::unload()
{
// The X-macro expands to one assignment per declared entry point, so a new entry point is cleared
// without editing this function.
#define VELTO_THESYCON_CLEAR_ENTRY(ret, name, args) name = nullptr;
    VELTO_DRIVER_ENTRY_POINTS (VELTO_THESYCON_CLEAR_ENTRY)
#undef VELTO_THESYCON_CLEAR_ENTRY

    complete = false;
    loadedFile = juce::File();
    library.close();
}

//==============================================================================
template <typename Function>
bool Thesycon::bind (Function& target, const char* name)
{
    // A missing symbol leaves target untouched, so it keeps the nullptr set by unload or by the
    // member initialiser.
    void* address = library.getFunction (name);

    if (address == nullptr)
        return false;

    static_assert (sizeof (target) == sizeof (address), "entry points are plain function pointers");
    // Copies the bits, since standard C++ offers no cast from an object pointer to a function
    // pointer.
    std::memcpy (&target, &address, sizeof (target));
    return true;
}

bool Thesycon::bindEntryPoints()
{
    // The fixed binding order: it stops at the first missing name, leaving that one
    // and every later one empty.
#define VELTO_BIND(name) bind (name, #name)
    // The && chain short-circuits, so complete is true only when all 32 names resolved;
    // StatusCodeStringW comes first, so it is bound whenever the library has it.
    complete = VELTO_BIND (TUSBAUDIO_StatusCodeStringW)
               && VELTO_BIND (TUSBAUDIO_RegisterPnpNotification)
               && VELTO_BIND (TUSBAUDIO_UnregisterPnpNotification)
               && VELTO_BIND (TUSBAUDIO_EnumerateDevices)
               && VELTO_BIND (TUSBAUDIO_GetDeviceCount)
               && VELTO_BIND (TUSBAUDIO_OpenDeviceByIndex)
               && VELTO_BIND (TUSBAUDIO_CloseDevice)
               && VELTO_BIND (TUSBAUDIO_GetDeviceUsbMode)
               && VELTO_BIND (TUSBAUDIO_GetDeviceProperties)
               && VELTO_BIND (TUSBAUDIO_GetDeviceInstanceIdString)
               && VELTO_BIND (TUSBAUDIO_AudioControlRequestGet)
               && VELTO_BIND (TUSBAUDIO_AudioControlRequestSet)
               && VELTO_BIND (TUSBAUDIO_RegisterDeviceNotification)
               && VELTO_BIND (TUSBAUDIO_ReadDeviceNotification)
               && VELTO_BIND (TUSBAUDIO_GetCurrentSampleRate)
               && VELTO_BIND (TUSBAUDIO_SetSampleRate)
               && VELTO_BIND (TUSBAUDIO_GetDriverInfo)
               && VELTO_BIND (TUSBAUDIO_GetASIOInstanceInfo)
               && VELTO_BIND (TUSBAUDIO_SetASIOBufferPreferredSize)
               && VELTO_BIND (TUSBAUDIO_GetApiVersion)
               && VELTO_BIND (TUSBAUDIO_CheckApiVersion)
               && VELTO_BIND (TUSBAUDIO_LoadFirmwareImageFromBuffer)
               && VELTO_BIND (TUSBAUDIO_UnloadFirmwareImage)
               && VELTO_BIND (TUSBAUDIO_StartDfuDownload)
               && VELTO_BIND (TUSBAUDIO_StartDfuRevertToFactoryImage)
               && VELTO_BIND (TUSBAUDIO_GetDfuStatus)
               && VELTO_BIND (TUSBAUDIO_EndDfuProc)
               && VELTO_BIND (TUSBAUDIO_GetSupportedStreamFormats)
               && VELTO_BIND (TUSBAUDIO_GetExtendedInfo)
               && VELTO_BIND (TUSBAUDIO_SetSoundDeviceProfile)
               && VELTO_BIND (TUSBAUDIO_QueryDeviceStatistics)
               && VELTO_BIND (TUSBAUDIO_GetUsbStringDescriptorString);
#undef VELTO_BIND
    return complete;
}

void Thesycon::checkVersion()
{
    juce::Logger::writeToLog ("USB audio API version " + juce::String::toHexString (static_cast<juce::int64> (TUSBAUDIO_GetApiVersion())));

    // A zero result is logged as incompatible, but the library stays loaded and bound.
    if (TUSBAUDIO_CheckApiVersion (driverApiVersionMajor, driverApiVersionMinor) == 0)
        juce::Logger::writeToLog ("USB audio API not compatible");
}

//==============================================================================
juce::Result Thesycon::statusToResult (DriverStatus status) const
{
    if (status == driverStatusOk)
        return juce::Result::ok();

    juce::String text;

    // Empty when no library is loaded or the library lacks that name.
    if (TUSBAUDIO_StatusCodeStringW != nullptr)
        text = DriverText::toString (TUSBAUDIO_StatusCodeStringW (status), 1024);
    else
        text = "Code " + juce::String::toHexString (static_cast<juce::int64> (status));

    // A driver that returns an empty text still yields a non-empty failure message.
    return juce::Result::fail (text.isEmpty() ? juce::String ("Unknown Error") : text);
}
