#pragma once

// A Controller over emulated units, for tests of views that are built with one.

#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include "driver/EmulatorControl.h"
#include "panel/core/Controller.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/** An application shell that only counts what the Controller asks of it. */
struct QuietApplicationShell : public ApplicationShell
{
    void showMainWindow() override { ++windowsShown; }
    void closeMainWindow() override { ++windowsClosed; }
    void postQuitMessage() override { ++quits; }

    int windowsShown = 0, windowsClosed = 0, quits = 0;
};

/**
    Emulated units in a private state folder (meters still), fresh settings in a
    private settings folder, and a Controller whose Session has been built from the
    selected unit (unit 0), as the program's start leaves them. The driver library is
    the emulating one beside the test executable.
*/
struct ControllerFixture
{
    explicit ControllerFixture (const std::vector<std::string>& profiles = {"default"})
        : settingsVariable ("XDG_CONFIG_HOME", settingsFolder.getPath()),
          emulatorFolder (profiles)
    {
        emulator().setMetersMoving (false);
        controller = std::make_unique<Controller> (shell);
        controller->getSession().connect();
        controller->getSession().refresh();
    }

    ~ControllerFixture()
    {
        controller.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    velto::emu::Emulator& emulator() { return emulatorFolder.emulator(); }

    /** The requests made since the log was last cleared. */
    std::vector<velto::emu::RequestRecord> requests() { return emulator().requestLog(); }

    /** The SET requests of one control since the log was last cleared. */
    std::vector<velto::emu::RequestRecord> setRequests (int entity, int selector)
    {
        std::vector<velto::emu::RequestRecord> found;
        for (const auto& r : requests())
            if (r.isSet && r.entity == entity && r.selector == selector)
                found.push_back (r);
        return found;
    }

    TempFolder settingsFolder;
    ScopedEnvironmentVariable settingsVariable;
    velto::emu::ScopedEmulatorFolder emulatorFolder;
    QuietApplicationShell shell;
    std::unique_ptr<Controller> controller;
};

} // namespace velto::test
