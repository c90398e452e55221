#include "QVMControlPanelApplication.h"

#include "Controller.h"
#include "ForwardingLogger.h"
#include "IdentifierTable.h"
#include "InterProcessBroadcasts.h"
#include "QuitRequest.h"
#include "StartHandOver.h"
#include "TerminationSignal.h"
#include "TreeValues.h"
#include "ui/MainWindow.h"
#include "ui/TrayIcon.h"

#include "VeltoVersion.h"
#include "platform/InstanceLock.h"

#include <iostream>

//==============================================================================
QVMControlPanelApplication::QVMControlPanelApplication() = default;
QVMControlPanelApplication::~QVMControlPanelApplication() = default;

const juce::String QVMControlPanelApplication::getApplicationName()
{
    return "Velto Control Panel";
}

const juce::String QVMControlPanelApplication::getApplicationVersion()
{
    return getVeltoVersionString();
}

bool QVMControlPanelApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void QVMControlPanelApplication::initialise (const juce::String& commandLine)
{
    // Before anything logs: no line reaches the terminal the program was started from.
    ForwardingLogger::install();

    // A quit start ends here, before it reaches for the display: it never runs as a copy.
    const auto handOverText = getApplicationName() + "/" + commandLine;
    auto start = StartHandOver::settle (instanceLockName, handOverText, isQuitRequest (handOverText, getApplicationName()));

    if (start.outcome != StartHandOver::Outcome::run)
    {
        setApplicationReturnValue (0);
        quit();
        return;
    }

    instanceLock = std::move (start.lock);

    if (!instanceLock->isHeld())
        juce::Logger::writeToLog ("Single-instance lock unavailable, starting anyway: " + juce::String (instanceLock->getError()));

    // Without a connection to the window system (none, or one refused on a loaded
    // machine) no window of this run can ever show, and a copy running unseen would take
    // every later start's hand-over: the start fails instead.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << getApplicationName() << ": no connection to the display \"" << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\"" << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // Opened at once, so a start waiting to hand over finds someone; texts wait in the
    // socket until the message loop runs.
    broadcasts = std::make_unique<InterProcessBroadcasts>();
    broadcasts->addListener (this);
    terminationSignal = std::make_unique<TerminationSignal> ([this]
                                                             { systemRequestedQuit(); });

    controller = std::make_unique<Controller> (*this);
    controller->connectSession (broadcasts.get());
    controller->getSession().refresh();
    controller->listenToSession();
    updateTrayIcon();
    settingsTree = controller->getSettingsTree();
    settingsTree.addListener (this);

    if (mainWindow == nullptr)
        showMainWindow();
}

void QVMControlPanelApplication::shutdown()
{
    settingsTree.removeListener (this);
    settingsTree = {};

    trayIcon = nullptr;
    mainWindow = nullptr;
    controller = nullptr;

    terminationSignal = nullptr;
    broadcasts = nullptr;
    instanceLock = nullptr;
}

void QVMControlPanelApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    juce::Logger::writeToLog ("Another start handed over: " + commandLine);

    if (controller != nullptr)
        showMainWindow();
}

void QVMControlPanelApplication::systemRequestedQuit()
{
    if (controller != nullptr)
        controller->getCommander().quitApplication();
    else
        quit();
}

//==============================================================================
void QVMControlPanelApplication::showMainWindow()
{
    if (mainWindow == nullptr)
        mainWindow = std::make_unique<MainWindow> (*controller);

    controller->getTaskQueue().setAlertParent (mainWindow->getContentComponent());

    if (controller->hasUnitWithModules())
        controller->getFirmware().checkFirmwareVersions();
}

void QVMControlPanelApplication::closeMainWindow()
{
    mainWindow = nullptr;

    if (trayIcon == nullptr)
        quitWhenFirmwareAllows();
}

void QVMControlPanelApplication::quitWhenFirmwareAllows()
{
    if (controller != nullptr)
        controller->getTaskQueue().whenQuitMayProceed ([]
                                                       { quit(); });
    else
        quit();
}

void QVMControlPanelApplication::postQuitMessage()
{
    quit();
}

void QVMControlPanelApplication::updateTrayIcon()
{
    if (readFlag (controller->getSettingsTree()[getIdentifierTable().ShowTrayIcon]))
    {
        auto replacement = std::make_unique<TrayIcon> (*controller);
        trayIcon = std::move (replacement);
    }
    else
    {
        trayIcon = nullptr;
    }
}

void QVMControlPanelApplication::actionListenerCallback (const juce::String& message)
{
    if (isQuitRequest (message, getApplicationName()))
    {
        // A second start asked the running one to quit: showing its window first would
        // only make it flash up.
        quitWhenFirmwareAllows();
        return;
    }

    const auto handOverPrefix = getApplicationName() + "/";

    if (message.startsWith (handOverPrefix))
        anotherInstanceStarted (message.substring (handOverPrefix.length()));
}

void QVMControlPanelApplication::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == getIdentifierTable().ShowTrayIcon)
        updateTrayIcon();
}
