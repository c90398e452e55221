/*
    The program's own file dialog listing a folder of 500, 2000 and 10000 files (or the
    counts given as arguments): the wall time from opening the dialog until its list
    shows every file, and the CPU time of the whole process (all threads) over that
    time, with the CPU per thousand files. Each count is opened three times in fresh
    folders; the run with the median wall time is printed. A few tens of milliseconds of
    each run are the window itself (see a count of 1).

    The dialog is a window: run it with a display, or as
    xvfb-run -a build/release/bin/file_dialog_bench [count...]
*/
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/FileDialog.h"

#include "ProcessCpu.h"
#include "helpers/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velto::test
{
void installTolerantXErrorHandler();
}

namespace
{
struct Run
{
    double wallSeconds = 0, cpuSeconds = 0;
    bool complete = false;
};

Run listFolder (const juce::File& folder, int count)
{
    const auto startWall = juce::Time::getMillisecondCounterHiRes();
    const auto startCpu = processCpuSeconds();

    FileDialog dialog ({FileDialog::Purpose::openFile, "Open", folder, "*.bin", false});
    dialog.show ([] (const juce::File&) {});
    auto* list = dynamic_cast<juce::ListBox*> (&dialog.getFileList());
    Run run;

    while (list != nullptr && juce::Time::getMillisecondCounterHiRes() - startWall < 120000.0)
    {
        if (list->getModel() != nullptr && list->getModel()->getNumRows() == count)
        {
            run.complete = true;
            break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    run.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startWall) / 1000.0;
    run.cpuSeconds = processCpuSeconds() - startCpu;
    return run;
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::vector<int> counts;

    for (int i = 1; i < argc; ++i)
        counts.push_back (std::atoi (argv[i]));

    if (counts.empty())
        counts = {500, 2000, 10000};

    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    std::printf ("%8s %10s %10s %16s\n", "files", "wall s", "CPU s", "CPU ms / 1000");

    for (const int count : counts)
    {
        std::vector<Run> runs;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            velto::test::TempFolder temp;
            const juce::File folder (juce::String (temp.getPath()));

            for (int i = 0; i < count; ++i)
                folder.getChildFile ("image_" + juce::String (i) + ".bin").create();

            runs.push_back (listFolder (folder, count));
        }

        std::sort (runs.begin(), runs.end(), [] (const Run& a, const Run& b)
                   { return a.wallSeconds < b.wallSeconds; });
        const auto& median = runs[runs.size() / 2];
        std::printf ("%8d %10.3f %10.3f %16.1f%s\n", count, median.wallSeconds, median.cpuSeconds, median.cpuSeconds * 1e6 / count, median.complete ? "" : "  (incomplete)");
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
