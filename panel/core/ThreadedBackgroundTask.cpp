/*
 * Seeds a background task's Progress at zero and forwards later progress values into its state
 * tree.
 */
#include "ThreadedBackgroundTask.h"

ThreadedBackgroundTask::ThreadedBackgroundTask (const juce::String& name, juce::ValueTree tree, Completion onCompletion)
    : ThreadedTask (name, tree, std::move (onCompletion))
{
    tree.setProperty (progressProperty, 0.0, nullptr);
}

void ThreadedBackgroundTask::setProgress (double progress)
{
    // Posted so the tree changes only on the message thread.
    postIfStillAlive ([progress] (ThreadedTask& task)
                      { task.getStateTree().setProperty (progressProperty, progress, nullptr); });
}
