#include "ThreadedModalDialogTask.h"

namespace
{
constexpr int progressBarWidth = 280;
constexpr int progressBarHeight = 22;
// Room below the bar, which the window's own layout leaves out when there are no buttons.
constexpr int extraWindowHeight = 30;

std::unique_ptr<juce::AlertWindow> createTaskWindow (const juce::String& title)
{
    std::unique_ptr<juce::AlertWindow> window (juce::LookAndFeel::getDefaultLookAndFeel()
                                                   .createAlertWindow (title, {}, {}, {}, {}, juce::MessageBoxIconType::NoIcon, 0, nullptr));
    // The queue shows it inside the main window.
    window->removeFromDesktop();
    return window;
}
} // namespace

ThreadedModalDialogTask::ThreadedModalDialogTask (const juce::String& title, Completion onCompletion)
    : ThreadedTask (title, juce::ValueTree ("ThreadedModalDialogTask"), std::move (onCompletion)),
      progressBar (getStateTree()),
      alertWindow (createTaskWindow (title))
{
    progressBar.setSize (progressBarWidth, progressBarHeight);
    alertWindow->addCustomComponent (&progressBar);
    alertWindow->setSize (alertWindow->getWidth(), alertWindow->getHeight() + extraWindowHeight);
    showBarTrack();
    placement = std::make_unique<DialogPlacement> (*alertWindow);
}

ThreadedModalDialogTask::~ThreadedModalDialogTask()
{
    // The work reports into the window; it must be over before the window goes.
    waitForThreadToEnd();
    placement.reset();
    alertWindow.reset();
}

void ThreadedModalDialogTask::showBarTrack()
{
    // Some colour schemes (the framework's default dark one) give the bar's track the
    // window's own colour, which hides how far the bar has yet to go.
    const auto windowColour = alertWindow->findColour (juce::AlertWindow::backgroundColourId);

    if (progressBar.findColour (juce::ProgressBar::backgroundColourId) == windowColour)
        progressBar.setColour (juce::ProgressBar::backgroundColourId, windowColour.contrasting (0.12f));
}

juce::Component* ThreadedModalDialogTask::getComponent()
{
    return alertWindow.get();
}

void ThreadedModalDialogTask::setStatusMessage (const juce::String& message)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        alertWindow->setMessage (message);
        return;
    }

    postIfStillAlive ([message] (ThreadedTask& task)
                      { static_cast<ThreadedModalDialogTask&> (task).alertWindow->setMessage (message); });
}

void ThreadedModalDialogTask::setProgress (double progress)
{
    postIfStillAlive ([progress] (ThreadedTask& task)
                      { static_cast<ThreadedModalDialogTask&> (task).progressBar.setProgress (progress); });
}

void ThreadedModalDialogTask::threadedTaskFinished()
{
    // Off the screen now, not when the last reference goes, which may be later.
    placement.reset();
    alertWindow->setVisible (false);

    if (auto* parent = alertWindow->getParentComponent())
        parent->removeChildComponent (alertWindow.get());

    alertWindow->removeFromDesktop();

    ThreadedTask::threadedTaskFinished();
}
