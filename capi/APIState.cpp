#include "APIState.h"

#include <cstdlib>

namespace velto::api
{

namespace
{
    // A plain pointer, not an owning static: it must outlive every static of the
    // library so the exit handler can still destroy the state (see registerExitHandler).
    APIState* currentState = nullptr;

    /** Discards every log line: the library has no log of its own and must keep the
        host's standard output and error clean.
    */
    class DiscardingLogger : public juce::Logger
    {
    public:
        ~DiscardingLogger() override
        {
            if (juce::Logger::getCurrentLogger() == this)
                juce::Logger::setCurrentLogger (nullptr);
        }

    private:
        void logMessage (const juce::String&) override {}
    };

    // Installed before the first state is built and the exit handler registered, so
    // the logger outlives every state, also one destroyed at exit or unload.
    void installDiscardingLogger()
    {
        static DiscardingLogger logger;
        juce::Logger::setCurrentLogger (&logger);
    }

    void destroyCurrentStateAtExit()
    {
        APIState::shutdown();
    }

    // Exit handlers run in reverse order of registration, so one registered after the
    // first state was built runs before the statics that a state's destruction uses
    // (made while building it). It also runs when the host unloads the library.
    void registerExitHandler()
    {
        static bool registered = false;

        if (!registered)
            registered = std::atexit (destroyCurrentStateAtExit) == 0;
    }
} // namespace

//==============================================================================
APIState::APIState()
    : unit (units.getSelectedUnit()),
      deviceParameters (unit, &lastError, &changeNotifier)
{
    // A unit whose module types could not be read looks like a unit without modules;
    // the read's text as the last error is what tells the host otherwise.
    if (unit != nullptr)
        keepResult (unit->getModuleTypesReadResult());

    createModuleAPIs();
}

APIState::~APIState()
{
    deviceParameters.releaseUnit();
    moduleAPIs.clear (true); // deletes from the last slot to the first
}

void APIState::createModuleAPIs()
{
    // Without its module types the unit has no module objects: parameter objects made
    // from a later read would stand for modules that the rest of the state lacks.
    if (unit == nullptr || unit->getModuleTypesReadResult().failed())
        return;

    juce::Array<int> types;

    if (const auto read = unit->readActualModuleTypes (types); read.failed())
        keepResult (read);

    for (int slot = 0; slot < types.size(); ++slot)
        moduleAPIs.add (createModuleAPI (types[slot], unit, &lastError, static_cast<juce::uint8> (slot), &changeNotifier.changed)
                            .release());
}

ModuleAPI* APIState::getModuleAPI (int slot) const noexcept
{
    if (static_cast<unsigned int> (slot) >= static_cast<unsigned int> (moduleAPIs.size()))
        return nullptr;

    return moduleAPIs.getUnchecked (slot);
}

//==============================================================================
APIState* APIState::getCurrent() noexcept
{
    return currentState;
}

void APIState::initialise()
{
    installDiscardingLogger();

    auto* previous = currentState;
    currentState = new APIState();
    registerExitHandler();
    delete previous;
}

void APIState::shutdown()
{
    auto* previous = currentState;
    currentState = nullptr;
    delete previous;
}

} // namespace velto::api
