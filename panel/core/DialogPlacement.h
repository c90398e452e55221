#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    Keeps a task's dialog where the user can see it.

    While the dialog sits inside a component (the task queue's alert parent), it stays
    centred on that component as the component moves or resizes. When that component or
    one of its ancestors is deleted, the dialog moves onto the desktop as a window of its own, centred on the main display, so that a
    question or a progress report never waits where nobody can see it (the main window
    may close while the program lives on in the tray).

    Used by ThreadedModalDialogTask and ModalDialogTask; everything runs on the message
    thread. Destroy the placement before the dialog, or before taking the dialog away on
    purpose.
*/
class DialogPlacement : private juce::ComponentMovementWatcher
{
public:
    /** Watches a dialog. The callback, which may be empty, runs on the message thread
        each time the dialog has been moved onto the desktop because it lost its place.
    */
    explicit DialogPlacement (juce::Component& dialog, std::function<void()> onMovedToDesktop = {});

    ~DialogPlacement() override;

    /** Shows a dialog on top of a parent's other children, centred on the parent's
        top-level window.
    */
    static void showInside (juce::Component& dialog, juce::Component& parent);

    /** Shows a dialog as a window of its own, centred on the main display. */
    static void showOnDesktop (juce::Component& dialog);

private:
    // Listener callbacks for the dialog and each of its ancestors.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    // What the watcher reports about the dialog itself.
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void rescue();

    juce::Component& dialog;
    std::function<void()> onMovedToDesktop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogPlacement)
};
