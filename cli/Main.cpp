#include "ConsoleApp.h"

#include <cstdio>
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

    // Output that never arrived (a full disk, /dev/full, a closed stream) was lost to
    // the user: the run cannot count as a success then.
    std::cout.flush();
    const bool outputLost = !std::cout.good() || std::fflush (stdout) != 0 || std::ferror (stdout) != 0;

    juce::Logger::setCurrentLogger (nullptr);
    return outputLost && exitCode == 0 ? 1 : exitCode;
}
