#pragma once

#include "DeferredWrites.h"

#include "capi/VeltoAPI.h"

#include <juce_core/juce_core.h>

namespace velto::cli
{

/** The run-time binding of VeltoAPI.

    The command-line program is not linked against VeltoAPI: load() finds
    libVeltoAPI.so, binds the entry points the commands use by name, initialises
    the library and checks its version. Commands call the entry points through the
    members named after them. The last reference shuts the library down (which is
    when VeltoAPI announces changes to a running control panel) and unloads it.

    Libraries are only loaded from the program's own folder and from below the
    fixed install root, never from the current folder, and a candidate that another
    user owns or could have replaced is skipped.
*/
class Library : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Library>;

    /** Where load() looks for the library file. */
    struct SearchPaths
    {
        /** Tried first: the folder of the program's own executable file. */
        juce::File ownFolder;

        /** Searched recursively, in order, when the own folder has no usable library. */
        juce::Array<juce::File> installRoots;

        /** The folders of an installed program: its own folder, then /opt/Velto QVM. */
        static SearchPaths getDefault();
    };

    /** The library's file name on this platform. */
    static constexpr const char* fileName = "libVeltoAPI.so";

    /** Creates an unbound binding that will search the default folders. */
    Library();

    /** Creates an unbound binding that will search the given folders (for tests). */
    explicit Library (SearchPaths searchPaths);

    /** Shuts VeltoAPI down (when its shutdown entry point was bound) and unloads it. */
    ~Library() override;

    /** Loads, binds, initialises and checks the library.

        Returns an empty text on success, or the message to show. A library that
        lacks an entry point or is too old stays loaded (and, when too old,
        initialised) until this object is destroyed. Calling load() again after any
        library file was loaded returns the empty text at once.
    */
    juce::String load();

    /** Reads a version text such as "5.0.6" into a number such as 0x50006. */
    static int parseVersion (const juce::String& text);

    /** The library file that was loaded; empty when none was. */
    const juce::File& getLibraryFile() const noexcept { return libraryFile; }

    /** The error text VeltoAPI kept while it initialised, read once by load(): empty
        when the unit could be read, else why its configuration is unknown (its module
        types could not be read), so nothing read from it may be saved or planned on.
    */
    const juce::String& getInitialisationError() const noexcept { return initialisationError; }

    /** The module settings that reach the unit only when VeltoAPI shuts down; the
        program confirms them before it ends.
    */
    DeferredWrites& getDeferredWrites() noexcept { return deferredWrites; }

    /** True when a candidate may be loaded: the file, every folder from the search root
        down to it and whatever a link on the way leads to are owned by root or the
        current user and can be written by nobody but their owner.
    */
    static bool isSafeCandidate (const juce::File& file, const juce::File& searchRoot);

    //==============================================================================
    // The bound entry points, null until load() resolved them.
    decltype (&::QVM_initialize) QVM_initialize = nullptr;
    decltype (&::QVM_shutdown) QVM_shutdown = nullptr;
    decltype (&::QVM_getLibraryVersion) QVM_getLibraryVersion = nullptr;
    decltype (&::QVM_isQVMConnected) QVM_isQVMConnected = nullptr;
    decltype (&::QVM_isZTQConnected) QVM_isZTQConnected = nullptr;
    decltype (&::QVM_getNumInputChannels) QVM_getNumInputChannels = nullptr;
    decltype (&::QVM_getNumOutputChannels) QVM_getNumOutputChannels = nullptr;
    decltype (&::QVM_hasComboModule) QVM_hasComboModule = nullptr;
    decltype (&::QVM_hasTModule) QVM_hasTModule = nullptr;
    decltype (&::QVM_getModuleType) QVM_getModuleType = nullptr;
    decltype (&::QVM_getErrorString) QVM_getErrorString = nullptr;
    decltype (&::QVM_hasInputGainControl) QVM_hasInputGainControl = nullptr;
    decltype (&::QVM_getInputGain) QVM_getInputGain = nullptr;
    decltype (&::QVM_setInputGain) QVM_setInputGain = nullptr;
    decltype (&::QVM_setInputGainDirect) QVM_setInputGainDirect = nullptr;
    decltype (&::QVM_hasConstantCurrentControl) QVM_hasConstantCurrentControl = nullptr;
    decltype (&::QVM_getConstantCurrentState) QVM_getConstantCurrentState = nullptr;
    decltype (&::QVM_setConstantCurrentState) QVM_setConstantCurrentState = nullptr;
    decltype (&::QVM_hasTEDS) QVM_hasTEDS = nullptr;
    decltype (&::QVM_getTEDSProperties) QVM_getTEDSProperties = nullptr;
    decltype (&::ZTQ_writeI2C) ZTQ_writeI2C = nullptr;
    decltype (&::ZTQ_readI2C) ZTQ_readI2C = nullptr;
    decltype (&::ZTQ_getAuxOut) ZTQ_getAuxOut = nullptr;
    decltype (&::ZTQ_setAuxOut) ZTQ_setAuxOut = nullptr;
    decltype (&::ZTQ_getAuxIn) ZTQ_getAuxIn = nullptr;
    decltype (&::ZTQ_getDigitalIOMode) ZTQ_getDigitalIOMode = nullptr;
    decltype (&::ZTQ_setDigitalIOMode) ZTQ_setDigitalIOMode = nullptr;
    decltype (&::ZTQ_getWordClockTerminated) ZTQ_getWordClockTerminated = nullptr;
    decltype (&::ZTQ_setWordClockTerminated) ZTQ_setWordClockTerminated = nullptr;
    decltype (&::ZTQ_getImpedanceMode) ZTQ_getImpedanceMode = nullptr;
    decltype (&::ZTQ_setImpedanceMode) ZTQ_setImpedanceMode = nullptr;
    decltype (&::ZTQ_getDeviceStatus) ZTQ_getDeviceStatus = nullptr;
    decltype (&::ZTQ_getSerialNumber) ZTQ_getSerialNumber = nullptr;
    decltype (&::ZTQ_getAnalogInputMode) ZTQ_getAnalogInputMode = nullptr;
    decltype (&::ZTQ_setAnalogInputMode) ZTQ_setAnalogInputMode = nullptr;
    decltype (&::ZTQ_getAnalogOutputMode) ZTQ_getAnalogOutputMode = nullptr;
    decltype (&::ZTQ_setAnalogOutputMode) ZTQ_setAnalogOutputMode = nullptr;
    decltype (&::QVM_getASIOPreferredBufferSize) QVM_getASIOPreferredBufferSize = nullptr;
    decltype (&::QVM_setASIOPreferredBufferSize) QVM_setASIOPreferredBufferSize = nullptr;
    decltype (&::QVM_getSampleRate) QVM_getSampleRate = nullptr;
    decltype (&::QVM_setSampleRate) QVM_setSampleRate = nullptr;
    decltype (&::QVM_isWASAPIEnabled) QVM_isWASAPIEnabled = nullptr;
    decltype (&::QVM_setWASAPIEnabled) QVM_setWASAPIEnabled = nullptr;
    decltype (&::QVM_getModuleIntParameter) QVM_getModuleIntParameter = nullptr;
    decltype (&::QVM_setModuleIntParameter) QVM_setModuleIntParameter = nullptr;
    decltype (&::QVM_getModuleDoubleParameter) QVM_getModuleDoubleParameter = nullptr;
    decltype (&::QVM_setModuleDoubleParameter) QVM_setModuleDoubleParameter = nullptr;
    decltype (&::QVM_getDeviceIntParameter) QVM_getDeviceIntParameter = nullptr;
    decltype (&::QVM_setDeviceIntParameter) QVM_setDeviceIntParameter = nullptr;
    decltype (&::QVM_getInputChannelIntParameter) QVM_getInputChannelIntParameter = nullptr;
    decltype (&::QVM_setInputChannelIntParameter) QVM_setInputChannelIntParameter = nullptr;

private:
    bool loadFirstUsableCandidate();
    bool tryLoading (const juce::File& candidate, const juce::File& searchRoot);
    juce::String bindEntryPoints();

    SearchPaths searchPaths;
    juce::File libraryFile;
    juce::String initialisationError;
    DeferredWrites deferredWrites;
    juce::DynamicLibrary libraryHandle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Library)
};

} // namespace velto::cli
