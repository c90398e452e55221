#pragma once

#include "QVMXUInterfaceWindows.h"
#include "Thesycon.h"

#include <juce_events/juce_events.h>

#include <memory>

//==============================================================================
/**
    The list of connected units: the driver binding, the one lock that guards every
    unit and every driver call, the unit array in the driver's enumeration order and
    the selected unit.

    In the control panel's build the list is a thread ("QVMXUInterfaces") that waits
    on the driver's plug-and-play events: after an arrival it waits 1000 ms, after a
    removal it rescans at once, and after each rescan it sends a change message.
    VeltoAPI's build (VELTO_API_BUILD=1) has no thread and no events: its list is
    built once.

    Readers enter the lock, take a counted reference to the unit they need, leave
    the lock and then use the reference. Change messages arrive asynchronously on
    the message thread; several sent before delivery arrive as one.
*/
class QVMXUInterfaces :
#if !VELTO_API_BUILD
    private juce::Thread,
#endif
    public juce::ChangeBroadcaster
{
public:
    /** Loads the driver library from the default places, lists the units, selects unit
        0 and, in the threaded build, starts watching plug-and-play events.
    */
    QVMXUInterfaces();

    /** The same on a given binding (tests pass one loaded from a chosen folder). */
    explicit QVMXUInterfaces (Thesycon::Ptr binding);

    /** Stops watching, drops every unit (each closes its device) and releases the binding. */
    ~QVMXUInterfaces() override;

    //==============================================================================
    /** Rebuilds the unit array from the driver and selects unit 0. Each unit records the
        index under which the driver enumerated it (QVMXUInterfaceWindows::getDriverIndex()),
        which differs from its place in the array when a device in another USB mode is
        left out.
    */
    void rescan();

    /** Empties the unit array and drops the selection. */
    void clear();

    /** Selects the unit at an index; nothing happens for an index outside the array or
        the unit already selected. A change logs the unit and sends a change message.
    */
    void selectUnit (int index);

    /** The index of the selected unit, -1 when none. */
    int getSelectedIndex() const;

    /** The selected unit, empty when none. */
    QVMXUInterfaceWindows::Ptr getSelectedUnit() const;

    /** The unit at an index, empty for any index outside 0 to count - 1. */
    QVMXUInterfaceWindows::Ptr getUnit (int index) const;

    /** The number of listed units. */
    int getNumUnits() const;

    /** The driver's version as "major.minor.sub"; empty when it cannot be read. */
    juce::String getDriverVersion() const;

    /** Stops watching plug-and-play events without destroying the list. */
    void close();

    /** The shared lock: re-entrant, without time-out. */
    juce::CriticalSection& getLock() const noexcept { return lock->section; }

    /** The driver binding shared with every unit. */
    Thesycon::Ptr getThesycon() const noexcept { return thesycon; }

    /** True while the plug-and-play thread runs (always false in VeltoAPI's build). */
    bool isWatching() const;

private:
    class Internal;

#if !VELTO_API_BUILD
    void run() override;
    void startWatching();
#endif

    QVMXUInterface::SharedLock::Ptr lock;
    Thesycon::Ptr thesycon;
    juce::ReferenceCountedArray<QVMXUInterfaceWindows> units;
    QVMXUInterfaceWindows::Ptr selectedUnit;
    std::unique_ptr<Internal> internal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMXUInterfaces)
};
