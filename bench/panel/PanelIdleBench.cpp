/*
    The channels tab of the selected emulated unit in a window, idling: built through
    the Controller and the Session as the program's start builds them, rebuilt on every
    Session change, and polled on every heartbeat (20 times a second) as the unit panel
    polls it: the meters, and on ZTQ units the "device status" record for the amplifier
    alarms. idle_cost.sh measures its CPU, memory and driver requests against
    minimal_window_bench. It runs until it is killed, or for the number of seconds
    given as its argument.
*/
#include "panel/core/Controller.h"
#include "panel/ui/ChannelsTabComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BenchShell : public ApplicationShell
{
public:
    void showMainWindow() override {}
    void closeMainWindow() override {}
    void postQuitMessage() override { juce::JUCEApplicationBase::quit(); }
};

// The window of the tab, polling it as the unit panel does.
class TabWindow : public juce::DocumentWindow,
                  private juce::ChangeListener,
                  private ScopedHeartbeatListener
{
public:
    explicit TabWindow (Controller& controllerToUse)
        : juce::DocumentWindow ("panel_idle_bench", juce::Colours::black, 0),
          ScopedHeartbeatListener (controllerToUse.getHeartbeat()),
          controller (controllerToUse)
    {
        setUsingNativeTitleBar (true);
        rebuildTab();
        centreWithSize (1000, 600);
        setVisible (true);
        controller.getSession().getChangeBroadcaster().addChangeListener (this);
    }

    ~TabWindow() override
    {
        controller.getSession().getChangeBroadcaster().removeChangeListener (this);
    }

private:
    void rebuildTab()
    {
        auto* tab = new ChannelsTabComponent (controller);
        tab->setSize (1000, 600);
        setContentOwned (tab, false);
        tab->rebuild();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuildTab(); }

    bool heartbeat (juce::RelativeTime) override
    {
        auto* tab = dynamic_cast<ChannelsTabComponent*> (getContentComponent());
        auto unit = controller.getSelectedUnit();
        if (tab == nullptr || unit == nullptr)
            return true;

        // One "device status" read a beat serves the alarms (and the word-clock row).
        const auto status = unit->isZTQ() ? readDeviceStatus (*unit) : std::nullopt;
        tab->getContent().readMeters (status.has_value() ? &*status : nullptr);
        return true;
    }

    Controller& controller;
};

// Ends the program after the given number of seconds (0: never; idle_cost.sh kills it).
class BenchLifetime : private juce::Timer
{
public:
    explicit BenchLifetime (double seconds)
    {
        if (seconds > 0.0)
            startTimer (juce::roundToInt (seconds * 1000.0));
    }

private:
    void timerCallback() override { juce::JUCEApplicationBase::quit(); }
};

class PanelIdleBench : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "panel_idle_bench"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        controller = std::make_unique<Controller> (shell);
        controller->getSession().connect();
        controller->getSession().refresh();
        window = std::make_unique<TabWindow> (*controller);
        lifetime = std::make_unique<BenchLifetime> (commandLine.getDoubleValue());
    }

    void shutdown() override
    {
        lifetime.reset();
        window.reset();
        controller.reset();
    }

private:
    BenchShell shell;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<TabWindow> window;
    std::unique_ptr<BenchLifetime> lifetime;
};
} // namespace

START_JUCE_APPLICATION (PanelIdleBench)
