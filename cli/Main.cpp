#include "ConsoleApp.h"

#include <iostream>
#include <juce_events/juce_events.h>

namespace
{
    /** Keeps stderr clean: nothing the program or JUCE logs is shown. */
    class DiscardingLogger final : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    DiscardingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto exitCode = velto::cli::runConsoleApp (argc, argv);

    std::cout.flush();
    juce::Logger::setCurrentLogger (nullptr);
    return exitCode;
}
