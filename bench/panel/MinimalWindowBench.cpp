/*
    A bare JUCE window and nothing else: the baseline that idle_cost.sh sets the
    channels tab's idle cost against (CPU, peak memory). It runs until it is killed,
    or for the number of seconds given as its argument.
*/
#include "BenchLifetime.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class MinimalWindowBench : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "minimal_window_bench"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<juce::DocumentWindow> ("minimal_window_bench", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1000, 630);
        window->setVisible (true);
        lifetime = std::make_unique<BenchLifetime> (commandLine.getDoubleValue());
    }

    void shutdown() override
    {
        lifetime.reset();
        window.reset();
    }

private:
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<BenchLifetime> lifetime;
};
} // namespace

START_JUCE_APPLICATION (MinimalWindowBench)
