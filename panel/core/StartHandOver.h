#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>

namespace velto
{
class InstanceLock;
}

//==============================================================================
/**
    Settles, as the program starts, whether this start runs as the user's one copy of
    the program or hands its command line to the copy that runs.

    The instance lock says who runs; its holder opens its receiver on the broadcast bus
    soon after taking it, which on a loaded machine may take seconds. A start that finds
    the lock taken therefore sends its text until a receiver has it, and takes the lock
    itself when the holder ends meanwhile: a quit start holds the lock for a moment only,
    and the start after it must still run.

    A quit start never runs. It takes the lock only to learn that no copy holds it, lets
    it go at once and ends; when a copy is still starting, the quit waits for its
    receiver and so reaches it.

    Blocks the calling thread while it waits; takes no lock of the framework's.
*/
class StartHandOver
{
public:
    /** What a start does next. */
    enum class Outcome
    {
        run,           ///< this start is the one copy (or the lock is unusable: see Decision::lock)
        handedOver,    ///< a running copy received the text
        nothingToQuit, ///< a quit start found no copy to quit
        nobodyListened ///< the lock stayed taken and no copy listened within the patience
    };

    /** The outcome, with the lock this start holds when it runs. */
    struct Decision
    {
        Outcome outcome = Outcome::run;
        /** When the outcome is run: the held lock, or one that could not be taken at all
            (InstanceLock::getError() says why); the program then runs without it.
        */
        std::unique_ptr<velto::InstanceLock> lock;

        Decision();
        Decision (Decision&&) noexcept;
        Decision& operator= (Decision&&) noexcept;
        ~Decision();
    };

    /** How long a start keeps trying while the lock stays taken and no receiver
        answers: far longer than any copy needs to start listening.
    */
    static constexpr std::chrono::milliseconds defaultPatience{30000};

    /** Takes the lock lockName, or sends handOverText on the broadcast bus to the copy
        holding it (see the class description). folder: the runtime folder of the lock
        and the bus, empty for the user's own.
    */
    static Decision settle (const juce::String& lockName,
                            const juce::String& handOverText,
                            bool isQuitStart,
                            const juce::String& folder = {},
                            std::chrono::milliseconds patience = defaultPatience);
};
