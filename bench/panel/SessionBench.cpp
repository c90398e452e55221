/*
    The session against emulated units (`default`: analog + combination module, and
    `ztq`): the wall time of one refresh from the unit and the driver control requests
    it makes, next to the number of values the session tree then holds; and the time to
    save the session as a file and to load that file back (which applies it to the
    unit), with the file's size and the requests of the load.

    Times are medians of several runs in this process; the emulator serves each request
    through its state folder under a file lock, which is most of the cost. The
    combination module's background read (13 register reads after a 500 ms pause) is
    not part of a refresh and is not counted. Private state, runtime and settings
    folders keep the user's own units and settings out of it.
*/
#include "panel/core/IdentifierTable.h"
#include "panel/core/Session.h"
#include "panel/core/Settings.h"
#include "panel/core/TaskQueue.h"

#include "driver/EmulatorControl.h"
#include "helpers/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
/** Keeps the session's log lines out of the figures. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

double medianMilliseconds (int runs, const std::function<void()>& work)
{
    std::vector<double> times;

    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

struct RequestCount
{
    int gets = 0, sets = 0;
};

RequestCount countRequests (velto::emu::Emulator& emulator)
{
    RequestCount count;

    for (const auto& request : emulator.requestLog())
        (request.isSet ? count.sets : count.gets)++;

    return count;
}

/** Values (properties) and nodes of a tree, the tree itself included. */
void countValues (const juce::ValueTree& tree, int& values, int& nodes)
{
    values += tree.getNumProperties();
    ++nodes;

    for (const auto& child : tree)
        countValues (child, values, nodes);
}

void measure (const std::string& profile)
{
    constexpr int runs = 15;
    velto::emu::ScopedEmulatorFolder emulatorFolder ({profile});
    auto& emulator = emulatorFolder.emulator();
    emulator.setMetersMoving (false);
    velto::test::TempFolder folder;

    Settings settings (juce::File (juce::String (folder / "settings.xml")));
    auto roots = Thesycon::SearchRoots::getDefault();
    roots.programFiles = juce::File();
    QVMXUInterfaces units (new Thesycon (roots));
    TaskQueue taskQueue (TaskQueue::createStateTree());
    CoreContext context{units, settings, taskQueue};
    Session session (context);

    if (units.getSelectedUnit() == nullptr)
    {
        std::printf ("%-8s no unit: is libveltoqvmapi_x64.so beside the benchmark?\n", profile.c_str());
        return;
    }

    // The first refresh alone, for its requests.
    emulator.clearRequestLog();
    session.refresh();
    const auto refreshRequests = countRequests (emulator);
    const auto refreshTime = medianMilliseconds (runs, [&]
                                                 { session.refresh(); });

    int values = 0, nodes = 0;
    countValues (session.getTree(), values, nodes);

    std::printf ("%-8s %-7s refresh  median %7.2f ms   %3d control requests (%d GET, %d SET)   tree: %d values in %d nodes   %.1f requests per value\n",
                 profile.c_str(),
                 session.getTree()[getIdentifierTable().QVMModel].toString().toRawUTF8(),
                 refreshTime,
                 refreshRequests.gets + refreshRequests.sets,
                 refreshRequests.gets,
                 refreshRequests.sets,
                 values,
                 nodes,
                 values > 0 ? double (refreshRequests.gets + refreshRequests.sets) / values : 0.0);

    const juce::File file (juce::String (folder / "bench.qvmsession"));
    auto* document = session.getDocument();
    const auto saveTime = medianMilliseconds (runs, [&]
                                              { document->saveDocument (file); });

    emulator.clearRequestLog();
    document->loadDocument (file);
    const auto loadRequests = countRequests (emulator);
    const auto loadTime = medianMilliseconds (runs, [&]
                                              { document->loadDocument (file); });

    std::printf ("%-8s %-7s save     median %7.2f ms   file %lld bytes\n", profile.c_str(), "", saveTime, (long long) file.getSize());
    std::printf ("%-8s %-7s load     median %7.2f ms   %3d requests (%d GET, %d SET), applied to the unit\n",
                 profile.c_str(),
                 "",
                 loadTime,
                 loadRequests.gets + loadRequests.sets,
                 loadRequests.gets,
                 loadRequests.sets);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    for (const auto* profile : {"default", "ztq"})
        measure (profile);

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
