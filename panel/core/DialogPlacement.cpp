#include "DialogPlacement.h"

DialogPlacement::DialogPlacement (juce::Component& dialogToWatch, std::function<void()> onMoved)
    : juce::ComponentMovementWatcher (&dialogToWatch),
      dialog (dialogToWatch),
      onMovedToDesktop (std::move (onMoved))
{
}

DialogPlacement::~DialogPlacement() = default;

void DialogPlacement::showInside (juce::Component& dialog, juce::Component& parent)
{
    dialog.removeFromDesktop();
    dialog.setVisible (true);
    parent.addAndMakeVisible (dialog);
    dialog.setVisible (true);
    dialog.setAlwaysOnTop (true);

    // Centred on the whole window rather than on the parent alone, so that the dialog
    // sits in the middle of what the user sees as the main window.
    auto& topLevel = *parent.getTopLevelComponent();
    const auto windowArea = parent.getLocalArea (&topLevel, topLevel.getLocalBounds());
    dialog.setCentrePosition (windowArea.getX() + windowArea.getWidth() / 2, windowArea.getY() + windowArea.getHeight() / 2);
}

void DialogPlacement::showOnDesktop (juce::Component& dialog)
{
    dialog.addToDesktop (dialog.getLookAndFeel().getAlertBoxWindowFlags());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        dialog.setCentrePosition (display->userArea.getCentre());

    dialog.setVisible (true);
    dialog.toFront (true);
}

void DialogPlacement::componentMovedOrResized (juce::Component& changed, bool wasMoved, bool wasResized)
{
    juce::ComponentMovementWatcher::componentMovedOrResized (changed, wasMoved, wasResized);

    if (&changed == dialog.getParentComponent())
        dialog.setCentrePosition (changed.getWidth() / 2, changed.getHeight() / 2);
}

void DialogPlacement::componentBeingDeleted (juce::Component& deleted)
{
    juce::ComponentMovementWatcher::componentBeingDeleted (deleted);

    // The main window, or its content, is going: the dialog must not go down with it.
    if (deleted.isParentOf (&dialog))
        rescue();
}

void DialogPlacement::componentMovedOrResized (bool, bool) {}
void DialogPlacement::componentPeerChanged() {}
void DialogPlacement::componentVisibilityChanged() {}

void DialogPlacement::rescue()
{
    showOnDesktop (dialog);

    if (onMovedToDesktop)
        onMovedToDesktop();
}
