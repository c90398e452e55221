/*
 * Locates, opens and binds VeltoAPI at run time. load() drives the whole order of steps.
 * loadFirstUsableCandidate tries the executable's folder, then searches each install root, and
 * tryLoading vets each file with isSafeCandidate before opening it. bindEntryPoints then resolves
 * each function member by its exported name and stops at the first one missing. Only when all are
 * bound does load() initialise the library, keep its error text and compare the parsed version
 * with the refused bound. The destructor calls the shutdown entry point before closing the handle.
 */
#include "Library.h"

#include "platform/LibraryTrust.h"

namespace velto::cli
{

namespace
{
    constexpr int oldestRefusedVersion = 0x50005; // 5.0.5 lacks exports the commands rely on
} // namespace

Library::SearchPaths Library::SearchPaths::getDefault()
{
    SearchPaths paths;
    paths.ownFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    paths.installRoots.add (juce::File ("/opt").getChildFile ("Velto QVM"));
    return paths;
}

Library::Library() : Library (SearchPaths::getDefault()) {}

Library::Library (SearchPaths paths) : searchPaths (std::move (paths)) {}

Library::~Library()
{
    // Shutting down is what sends VeltoAPI's change announcement, so it must
    // happen before the code that sends it is unloaded.
    if (QVM_shutdown != nullptr)
        QVM_shutdown();

    // The handle is closed only after the shutdown call above, because that call runs code inside
    // the library.
    libraryHandle.close();
}

bool Library::isSafeCandidate (const juce::File& file, const juce::File& searchRoot)
{
    return velto::isTrustedLibraryFile (file.getFullPathName().toStdString(),
                                        searchRoot.getFullPathName().toStdString());
}

bool Library::tryLoading (const juce::File& candidate, const juce::File& searchRoot)
{
    // Closing first means a rejected or unopenable candidate leaves no earlier handle open.
    libraryHandle.close();

    if (!isSafeCandidate (candidate, searchRoot))
        return false;

    if (!libraryHandle.open (candidate.getFullPathName()))
        return false;

    libraryFile = candidate;
    return true;
}

bool Library::loadFirstUsableCandidate()
{
    // The own folder is its own search root, so only that folder and the file itself are checked.
    if (tryLoading (searchPaths.ownFolder.getChildFile (fileName), searchPaths.ownFolder))
        return true;

    for (const auto& root : searchPaths.installRoots)
    {
        // Install roots that do not exist are skipped, so a missing /opt folder is not an error.
        if (!root.isDirectory())
            continue;

        // A link back up the tree must not make the search endless.
        for (const auto& hit : root.findChildFiles (juce::File::findFiles, true, fileName, juce::File::FollowSymlinks::noCycles))
            if (tryLoading (hit, root))
                return true;
    }

    return false;
}

juce::String Library::bindEntryPoints()
{
    const auto bind = [this] (auto& member, const char* name)
    {
        // getFunction returns an untyped pointer, so it is cast to the member's own
        // function-pointer type. remove_reference_t is needed because decltype of the reference
        // parameter names a reference.
        member = reinterpret_cast<std::remove_reference_t<decltype (member)>> (libraryHandle.getFunction (name));
        return member != nullptr;
    };

    // The order decides which missing entry point is reported.
#define VELTO_CLI_BIND(name) \
    if (!bind (name, #name)) \
        return "Library " + libraryFile.getFullPathName() + " missing function " #name;

    VELTO_CLI_BIND (QVM_initialize)
    VELTO_CLI_BIND (QVM_shutdown)
    VELTO_CLI_BIND (QVM_getLibraryVersion)
    VELTO_CLI_BIND (QVM_isQVMConnected)
    VELTO_CLI_BIND (QVM_isZTQConnected)
    VELTO_CLI_BIND (QVM_getNumInputChannels)
    VELTO_CLI_BIND (QVM_getNumOutputChannels)
    VELTO_CLI_BIND (QVM_hasComboModule)
    VELTO_CLI_BIND (QVM_hasTModule)
    VELTO_CLI_BIND (QVM_getModuleType)
    VELTO_CLI_BIND (QVM_getErrorString)
    VELTO_CLI_BIND (QVM_hasInputGainControl)
    VELTO_CLI_BIND (QVM_getInputGain)
    VELTO_CLI_BIND (QVM_setInputGain)
    VELTO_CLI_BIND (QVM_setInputGainDirect)
    VELTO_CLI_BIND (QVM_hasConstantCurrentControl)
    VELTO_CLI_BIND (QVM_getConstantCurrentState)
    VELTO_CLI_BIND (QVM_setConstantCurrentState)
    VELTO_CLI_BIND (QVM_hasTEDS)
    VELTO_CLI_BIND (QVM_getTEDSProperties)
    VELTO_CLI_BIND (QVM_getASIOPreferredBufferSize)
    VELTO_CLI_BIND (QVM_setASIOPreferredBufferSize)
    VELTO_CLI_BIND (QVM_getSampleRate)
    VELTO_CLI_BIND (QVM_setSampleRate)
    VELTO_CLI_BIND (QVM_isWASAPIEnabled)
    VELTO_CLI_BIND (QVM_setWASAPIEnabled)
    VELTO_CLI_BIND (QVM_getInputChannelIntParameter)
    VELTO_CLI_BIND (QVM_setInputChannelIntParameter)
    VELTO_CLI_BIND (QVM_getModuleIntParameter)
    VELTO_CLI_BIND (QVM_setModuleIntParameter)
    VELTO_CLI_BIND (QVM_getModuleDoubleParameter)
    VELTO_CLI_BIND (QVM_setModuleDoubleParameter)
    VELTO_CLI_BIND (QVM_getDeviceIntParameter)
    VELTO_CLI_BIND (QVM_setDeviceIntParameter)
    VELTO_CLI_BIND (ZTQ_writeI2C)
    VELTO_CLI_BIND (ZTQ_readI2C)
    VELTO_CLI_BIND (ZTQ_getAuxOut)
    VELTO_CLI_BIND (ZTQ_setAuxOut)
    VELTO_CLI_BIND (ZTQ_getAuxIn)
    VELTO_CLI_BIND (ZTQ_getDigitalIOMode)
    VELTO_CLI_BIND (ZTQ_setDigitalIOMode)
    VELTO_CLI_BIND (ZTQ_getWordClockTerminated)
    VELTO_CLI_BIND (ZTQ_setWordClockTerminated)
    VELTO_CLI_BIND (ZTQ_getImpedanceMode)
    VELTO_CLI_BIND (ZTQ_setImpedanceMode)
    VELTO_CLI_BIND (ZTQ_getDeviceStatus)
    VELTO_CLI_BIND (ZTQ_getSerialNumber)
    VELTO_CLI_BIND (ZTQ_getAnalogInputMode)
    VELTO_CLI_BIND (ZTQ_setAnalogInputMode)
    VELTO_CLI_BIND (ZTQ_getAnalogOutputMode)
    VELTO_CLI_BIND (ZTQ_setAnalogOutputMode)

#undef VELTO_CLI_BIND

    return {};
}

juce::String Library::load()
{
    if (libraryHandle.getNativeHandle() != nullptr)
        return {};

    if (!loadFirstUsableCandidate())
        return juce::String ("\nVeltoQVMInterface library not found.\n\nPlease check that ") + fileName
               + " is in the same folder as this application or is in your system path.";

    if (auto missing = bindEntryPoints(); missing.isNotEmpty())
        return missing;

    // Initialisation must come before the error and version queries below, which report what it
    // found.
    QVM_initialize();

    char errorText[1024] = {};
    QVM_getErrorString (errorText, sizeof (errorText));
    // The last byte is forced to zero so the text ends inside the buffer even if the library
    // filled it completely.
    errorText[sizeof (errorText) - 1] = 0;
    initialisationError = juce::String::fromUTF8 (errorText);

    char versionText[256] = {};
    QVM_getLibraryVersion (versionText, sizeof (versionText));
    versionText[sizeof (versionText) - 1] = 0;

    // The version text is read into one number, with the major part in bits 16 and up, the minor
    // part in bits 8 to 15 and the patch in the low byte.
    const auto version = parseVersion (juce::String::fromUTF8 (versionText));

    // Only versions above 5.0.5 pass. "5.0.6" gives 0x50006 and is accepted, while "5.0.5" gives
    // 0x50005 and is refused.
    if (version > oldestRefusedVersion)
        return {};

    return libraryFile.getFullPathName() + " (version " + juce::String (version) + ") is out of date";
}

int Library::parseVersion (const juce::String& text)
{
    // Anything after the first space is dropped, so "5.0.6 beta" is read as "5.0.6".
    const auto numbers = juce::StringArray::fromTokens (text.upToFirstOccurrenceOf (" ", false, false), ".", {});
    uint32_t version = 0;

    for (int i = 0; i < numbers.size(); ++i)
    {
        // strtol reads the leading digits of each part; a part with no digits counts as 0.
        const auto part = (uint32_t) std::strtol (numbers[i].toRawUTF8(), nullptr, 10);
        const auto shift = (uint32_t) (16 - 8 * i) & 31u;
        version |= part << shift;
    }

    return (int) version;
}

} // namespace velto::cli
