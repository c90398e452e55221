/*
    The smallest JUCE program with a window, the yardstick of the control panel's
    start-up and idle figures (panel_window_bench): one empty 960 x 720 document window
    named "Minimal JUCE window", nothing else.
*/
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class MinimalWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Minimal JUCE window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setSize (960, 720);

        // As the control panel's main window: no centring before a display is known.
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            window->setCentrePosition (display->userArea.getCentre());

        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (MinimalWindowApplication)
