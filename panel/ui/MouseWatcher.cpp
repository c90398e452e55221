/*
 * Tracks whether the mouse is over a weakly held component, using enter and exit events of it and
 * its children, plus a timer that runs only while the mouse is over and catches a missed exit.
 */
#include "MouseWatcher.h"

namespace
{
constexpr int checkIntervalMs = 100;
}

MouseWatcher::~MouseWatcher()
{
    stopTimer();

    if (auto* component = watched.getComponent())
        component->removeMouseListener (this);
}

void MouseWatcher::watch (juce::Component& component)
{
    if (auto* previous = watched.getComponent())
        previous->removeMouseListener (this);

    watched = &component;
    // True also delivers the events of every nested child.
    component.addMouseListener (this, true);
}

void MouseWatcher::mouseEnter (const juce::MouseEvent&)
{
    if (watched != nullptr)
    {
        setMouseOver (true);
        startTimer (checkIntervalMs);
    }
}

void MouseWatcher::mouseExit (const juce::MouseEvent&)
{
    if (watched != nullptr)
    {
        setMouseOver (false);
        stopTimer();
    }
}

void MouseWatcher::timerCallback()
{
    if (watched == nullptr)
    {
        stopTimer(); // nothing left to watch
        return;
    }

    if (!watched->isMouseOver (true))
    {
        setMouseOver (false);
        stopTimer();
    }
}

void MouseWatcher::setMouseOver (bool isOver)
{
    mouseIsOver = isOver;
    // Callers check watched first, since this dereferences it.
    watched->repaint();
}
