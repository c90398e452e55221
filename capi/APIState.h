#pragma once

#include "ChangeNotifier.h"
#include "DeviceParameters.h"
#include "ModuleAPI.h"
#include "UnitPtr.h"

#include "device/QVMXUInterfaces.h"

namespace velto::api
{

//==============================================================================
/**
    The one process-wide state of the library: its own unit list, the unit selected
    when the state was built, the last-error text, the change record, one module
    parameter object per slot and the unit parameter record.

    QVM_initialize builds a state and makes it current; QVM_shutdown, the next
    QVM_initialize or unloading the library destroys it. Destruction runs in member
    order reversed: unit parameters, module objects (last slot first, TDM write-back),
    the change announcement, then the unit and the unit list. Not thread-safe: the
    host calls the exports from one thread at a time.
*/
class APIState
{
public:
    /** Builds the unit list (loading the driver library), takes the selected unit and
        makes the module parameter objects. Never fails: without a driver or unit the
        state simply has no unit. When the unit's module types could not be read, the
        failed read's text is the last error, so a host can tell such a unit from one
        without modules before it saves anything read from it.
    */
    APIState();
    ~APIState();

    APIState (const APIState&) = delete;
    APIState& operator= (const APIState&) = delete;

    //==============================================================================
    /** The current state; null before QVM_initialize and after QVM_shutdown. */
    static APIState* getCurrent() noexcept;

    /** Makes a new state current, then destroys the previous one (if any). */
    static void initialise();

    /** Clears the current state, then destroys it (if any). */
    static void shutdown();

    //==============================================================================
    /** The module parameter object of a slot; null for a slot outside the array
        (compared unsigned) or a slot that holds none.
    */
    ModuleAPI* getModuleAPI (int slot) const noexcept;

    /** Keeps a request's result text as the last error (empty on success). */
    void keepResult (const juce::Result& result) { lastError = result.getErrorMessage(); }

    QVMXUInterfaces units;
    UnitPtr unit;
    juce::String lastError;
    ChangeNotifier changeNotifier;
    juce::OwnedArray<ModuleAPI> moduleAPIs;
    DeviceParameters deviceParameters;

private:
    void createModuleAPIs();
};

} // namespace velto::api
