#pragma once

// A Controller over emulated units on which module pages are built and driven by
// hand: the heartbeat does not run by itself (tests call the pages' heartbeat with
// the times they choose), and the request log is at hand.

#include "helpers/ControllerTestSupport.h"

#include "panel/core/CommandIds.h"
#include "panel/core/Controller.h"
#include "panel/core/IdentifierTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::test
{

class ModulePageFixture
{
public:
    explicit ModulePageFixture (const std::vector<std::string>& profiles, std::function<void (Controller&)> beforeConnecting = {})
        : controller (profiles, withoutFirmwarePrompts (std::move (beforeConnecting)))
    {
        controller->getHeartbeat().stop();
    }

    /** Turns the firmware check off before the Session reads the unit: its questions
        would need a display, and the pages are not about them.
    */
    static std::function<void (Controller&)> withoutFirmwarePrompts (std::function<void (Controller&)> beforeConnecting)
    {
        return [beforeConnecting] (Controller& built)
        {
            built.getSettingsTree().setProperty (getIdentifierTable().AutoFirmwareUpdate, false, nullptr);

            if (beforeConnecting)
                beforeConnecting (built);
        };
    }

    emu::Emulator& emulator() { return controller.emulator(); }
    Controller& getController() { return *controller; }

    /** The Session's configuration of a slot, as the page kind takes it. */
    template <typename Configuration>
    typename Configuration::Ptr getConfiguration (int slot)
    {
        auto* configuration = dynamic_cast<Configuration*> (controller->getSession().getModuleConfiguration (slot).get());
        EXPECT_NE (configuration, nullptr);
        return configuration;
    }

    /** Runs the message loop until no task of the queue runs (the reads a refresh queued). */
    bool waitForTasks()
    {
        return pumpUntil ([this]
                          { return !controller->getTaskQueue().hasCurrentTask(); });
    }

    /** Cuts the register reads of the refresh short, as far as they got. */
    void skipModuleReads()
    {
        controller->getTaskQueue().cancelAll();
        EXPECT_TRUE (waitForTasks());
    }

    /** Keeps the Session's warning boxes queued behind a task that only ends when the
        queue goes, so that a failure's box never needs a display.
    */
    void holdBoxes()
    {
        controller->getTaskQueue().addTask (new RecordingTask ("holds the boxes", makeEventLog(), true));
    }

    /** The Session's message value: the last result text of a request. */
    juce::String getMessage() { return controller->getSession().getMessage().toString(); }

    /** Takes every unit out of the unit list, so that no unit is selected. */
    void dropUnits()
    {
        auto& units = controller->getUnitList();
        const juce::ScopedLock hold (units.getLock());
        units.clear();
    }

    /** The requests of one control since the log was cleared: "GET 3", or "SET 3=0xa500"
        (the channel, then the value sent: a two-byte word, or one byte, in hexadecimal).
    */
    std::vector<std::string> requestsOf (int entity, int selector)
    {
        std::vector<std::string> described;

        for (const auto& request : emulator().requestLog())
        {
            if (request.entity != entity || request.selector != selector)
                continue;

            auto text = juce::String (request.isSet ? "SET " : "GET ") + juce::String (request.channel);

            if (request.isSet)
            {
                const auto value = request.bytes.size() >= 2 ? request.bytes[0] | (request.bytes[1] << 8) : request.bytes.at (0);
                text << "=0x" << juce::String::toHexString (value).paddedLeft ('0', (int) request.bytes.size() * 2);
            }

            described.push_back (text.toStdString());
        }

        return described;
    }

    /** The module register requests of a slot since the log was cleared. */
    std::vector<std::string> moduleRegisterRequests (int slot)
    {
        return requestsOf (emu::entityModules, (slot << 7) | 3);
    }

    /** Every request since the log was cleared, of any control. */
    size_t countRequests() { return emulator().requestLog().size(); }

    TestController controller;
};

/** The time since the last accepted beat, as the heartbeat hands it over. */
inline juce::RelativeTime after (int milliseconds)
{
    return juce::RelativeTime::milliseconds (milliseconds);
}

} // namespace velto::test
