#include "Controller.h"

#include "IdentifierTable.h"
#include "InterProcessBroadcasts.h"
#include "TreeValues.h"

Controller::Controller (ApplicationShell& app, WallClock wallClock)
    : application (app),
      diagnosticLogger (settings.getTree()),
      taskQueue (TaskQueue::createStateTree()),
      context{unitList, settings, taskQueue},
      session (context),
      commander (*this),
      firmware (*this),
      clock (orSystemWallClock (std::move (wallClock)))
{
    // The settings and the logger were made before the queue existed; what went wrong
    // then is shown now, and logged once the log file (if any) is open.
    for (const auto& warning : settings.getStartUpWarnings())
    {
        juce::Logger::writeToLog (warning);
        taskQueue.showMessageBox (warning, juce::MessageBoxIconType::WarningIcon);
    }

    diagnosticLogger.setWarningSink (taskQueue.makeWarningBoxSink());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

Controller::~Controller()
{
    stopTimer();

    if (broadcasts != nullptr)
        broadcasts->removeListener (&session);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void Controller::connectSession (InterProcessBroadcasts* broadcastsToHear)
{
    session.connect();
    broadcasts = broadcastsToHear;

    if (broadcasts != nullptr)
        broadcasts->addListener (&session);

    commander.initialise();
}

void Controller::listenToSession()
{
    session.getChangeBroadcaster().addChangeListener (this);
}

void Controller::quit()
{
    // A firmware task is never cut short: a unit or module left half written is worse
    // than a late exit, so the quit waits until the task has ended.
    taskQueue.whenQuitMayProceed ([this]
                                  { quitNow(); });
}

void Controller::quitNow()
{
    settings.save();
    diagnosticLogger.dropFileLogger();
    taskQueue.cancelAll();

    // Oldest first: index 0 is the most recent modal component.
    auto& modalComponents = *juce::ModalComponentManager::getInstance();

    for (int i = modalComponents.getNumModalComponents(); --i >= 0;)
        if (auto* component = modalComponents.getModalComponent (i))
            component->exitModalState (0);

    application.postQuitMessage();
}

//==============================================================================
void Controller::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (hasUnitWithModules())
    {
        if (readSetting (getIdentifierTable().ShowMainWindowOnDeviceArrival))
            application.showMainWindow();

        return;
    }

    // A firmware task may be waiting for its unit to come back from a reboot.
    if (taskQueue.hasCurrentTask())
        return;

    if (readSetting (getIdentifierTable().ShowTrayIcon))
        application.closeMainWindow();
    else
        startCloseCountdown();
}

void Controller::startCloseCountdown()
{
    closeDeadline = clock() + closeCountdownMilliseconds;
    startTimer (countdownTickMilliseconds);
}

void Controller::timerCallback()
{
    if (!isTimerRunning())
        return;

    if (getSelectedUnit() != nullptr)
    {
        stopTimer();
        return;
    }

    if (clock() < closeDeadline)
        return;

    stopTimer();
    application.closeMainWindow();
}

//==============================================================================
QVMXUInterfaceWindows::Ptr Controller::getSelectedUnit() const
{
    const juce::ScopedLock lock (unitList.getLock());
    return unitList.getSelectedUnit();
}

QVMXUInterfaceWindows::Ptr Controller::getUnit (int index) const
{
    const juce::ScopedLock lock (unitList.getLock());
    return unitList.getUnit (index);
}

bool Controller::hasUnitWithModules() const
{
    const auto unit = getSelectedUnit();
    return unit != nullptr && !unit->hasNoModules();
}

bool Controller::readSetting (const juce::Identifier& key) const
{
    return readFlag (settings.getTree().getProperty (key));
}
