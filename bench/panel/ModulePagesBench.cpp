/*
    What each module page costs while it is open and the user does nothing: the
    control requests it sends per second (the combination page polls six registers
    every 100 ms, the AUX page reads "ZTQ AUX in" every 100 ms, the TDM page sends
    nothing), next to the rate the page is designed for, with the ratio; and the CPU
    time and resident memory of the process over the same time.

    Each page runs on the program's own Controller and heartbeat over an emulated unit
    of its kind (`default`, `ztq`, `tdm`), for a few seconds of the real message loop.
    The unit panel and its meters are not there, so every request counted is the
    page's. With a display (DISPLAY set) the page is shown in a window and its
    painting counts; without one it runs off screen. The figures are the page's alone:
    VeltoControlPanel's idle cost with a page open comes from bench/panel/idle_cost.sh
    once the unit panel shows pages.

    Usage: module_pages_bench [seconds per page, default 5]
*/
#include "panel/core/Controller.h"
#include "panel/core/IdentifierTable.h"
#include "panel/modules/ModulePages.h"

#include "ProcessCpu.h"
#include "helpers/ControllerTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

struct PageRun
{
    const char* kind;
    const char* profile;
    int slot;
    double designedRate; // requests per second the page is built to send
};

/**
    Runs the pages one after the other inside the program's own blocking message loop
    (a loop that polls would cost more CPU than the pages): builds the Controller,
    waits for its module reads, opens the page, lets the first poll pass, then
    measures, prints and goes on to the next page; the loop ends after the last.
*/
class PageSequence : private juce::Timer
{
public:
    PageSequence (std::vector<PageRun> runsToDo, double secondsPerPage)
        : runs (std::move (runsToDo)),
          seconds (secondsPerPage)
    {
        startTimer (stepMilliseconds);
    }

    ~PageSequence() override { stopTimer(); }

private:
    static constexpr int stepMilliseconds = 100;

    enum class Step
    {
        start,
        waitForReads,
        firstPoll,
        measure,
        done
    };

    void timerCallback() override
    {
        const auto& run = runs[juce::jmin (index, runs.size() - 1)];

        switch (step)
        {
            case Step::start:
                // Without the firmware check, whose questions would wait for an answer.
                controller = std::make_unique<velto::test::TestController> (std::vector<std::string>{run.profile}, [] (Controller& built)
                                                                            { built.getSettingsTree().setProperty (getIdentifierTable().AutoFirmwareUpdate, false, nullptr); });
                juce::Logger::setCurrentLogger (&silent);
                step = Step::waitForReads;
                break;

            case Step::waitForReads:
                // The module reads of the refresh are not the page's.
                if (!(*controller)->getTaskQueue().hasCurrentTask())
                {
                    openPage (run);
                    step = Step::firstPoll;
                }
                break;

            case Step::firstPoll:
                controller->emulator().clearRequestLog();
                cpuAtStart = processCpuSeconds();
                startedAt = juce::Time::getMillisecondCounterHiRes();
                step = Step::measure;
                break;

            case Step::measure:
                if (juce::Time::getMillisecondCounterHiRes() - startedAt >= seconds * 1000.0)
                    finish (run);
                break;

            case Step::done:
                // A tick of its own: a quit posted in the tick that tore down a Controller
                // (which runs the message loop briefly) would not end the loop.
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                break;
        }
    }

    void openPage (const PageRun& run)
    {
        page = createModulePage (run.kind, (*controller)->getSession().getModuleConfiguration (run.slot), **controller);
        if (page == nullptr)
        {
            std::printf ("%-6s  no page on the %s unit\n", run.kind, run.profile);
            return;
        }

        page->setSize (1000, 575);
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        {
            window = std::make_unique<juce::DocumentWindow> (run.kind, juce::Colours::black, 0);
            window->setContentNonOwned (page.get(), true);
            window->setVisible (true);
        }

        (*controller)->getHeartbeat().start();
    }

    void finish (const PageRun& run)
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0;
        const auto cpu = processCpuSeconds() - cpuAtStart;
        const auto requests = (double) controller->emulator().requestLog().size();
        const auto rate = requests / elapsed;
        const auto ratio = run.designedRate > 0.0 ? juce::String (rate / run.designedRate, 3)
                                                  : juce::String (requests == 0.0 ? "-" : "over");

        std::printf ("%-6s  %-8s  %8.1f  %8.0f  %6s  %6.2f  %7.1f\n",
                     run.kind,
                     run.profile,
                     rate,
                     run.designedRate,
                     ratio.toRawUTF8(),
                     100.0 * cpu / elapsed,
                     residentMegabytes());
        std::fflush (stdout);

        (*controller)->getHeartbeat().stop();
        window = nullptr;
        page = nullptr;
        controller = nullptr;
        step = ++index == runs.size() ? Step::done : Step::start;
    }

    const std::vector<PageRun> runs;
    const double seconds;
    size_t index = 0;
    Step step = Step::start;
    SilentLogger silent;
    std::unique_ptr<velto::test::TestController> controller;
    std::unique_ptr<juce::Component> page;
    std::unique_ptr<juce::DocumentWindow> window;
    double cpuAtStart = 0.0, startedAt = 0.0;
};
} // namespace

namespace velto::test
{
void installTolerantXErrorHandler();
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 5.0;

    // Bare Xvfb raises harmless X errors when a window joins the desktop.
    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Module pages left open, %.1f s each (requests per second against the designed rate;\n"
                 "a ratio above 1 means more requests than designed; CPU in %% of one core)\n\n",
                 seconds);
    std::printf ("page    unit        req/s  designed   ratio   CPU %%   RSS MB\n");
    std::fflush (stdout);

    {
        PageSequence sequence ({{"QVM-C", "default", 1, 60.0}, {"AUX", "ztq", 0, 10.0}, {"TDM", "tdm", 0, 0.0}}, seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
