#pragma once

#include <string>

namespace velto::api
{

//==============================================================================
/**
    Remembers whether the library changed the unit, and tells a running control
    panel so when it is destroyed, by broadcasting "Velto QVM control change".

    A unit-level parameter change asks for a 1000 ms delay first, so the unit has
    settled before the control panel reads it again. The delay never goes back to
    0 within one library state. However many changes were made, one text is sent.
*/
class ChangeNotifier
{
public:
    /** The text a running control panel reacts to by reading the unit again. */
    static constexpr const char* broadcastText = "Velto QVM control change";

    /** The delay before announcing a unit-level parameter change. */
    static constexpr int deviceChangeDelayMs = 1000;

    ChangeNotifier() = default;

    /** Announces the change when one was made: sleeps delayMs on the calling thread,
        then broadcasts. Nothing is waited for or sent otherwise.
    */
    ~ChangeNotifier();

    ChangeNotifier (const ChangeNotifier&) = delete;
    ChangeNotifier& operator= (const ChangeNotifier&) = delete;

    /** Records a change of a channel or module setting. */
    void markChanged() noexcept { changed = true; }

    /** Records a change of a unit-level parameter: announced after the delay. */
    void markDeviceChanged() noexcept
    {
        changed = true;
        delayMs = deviceChangeDelayMs;
    }

    /** Whether a setter changed the unit; module parameter objects set it through a pointer. */
    bool changed = false;

    /** How long to wait before the announcement. */
    int delayMs = 0;
};

} // namespace velto::api
