#pragma once

#include "ThreadedTask.h"

//==============================================================================
/**
    A threaded task without a dialog: it reports its progress as "Progress" (a double)
    into the state tree it was given, where a FastProgressBar bound to that tree, such
    as the status bar's module item, shows it.

    Subclasses implement runThreadedTask().
*/
class ThreadedBackgroundTask : public ThreadedTask
{
public:
    /** Makes the task and sets "Progress" to 0.0 in the given tree. */
    ThreadedBackgroundTask (const juce::String& name, juce::ValueTree stateTree, Completion onCompletion);

    /** Reports progress; callable from any thread. The value is posted to the message
        thread, which writes it unchanged (not clamped) into the state tree as "Progress",
        if the task still exists then.
    */
    void setProgress (double progress);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedBackgroundTask)
};
