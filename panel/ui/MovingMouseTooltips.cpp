/*
 * Creates a tooltip window when the mouse moves over the panel and deletes it once removeWhenIdle
 * finds no movement for the rest time.
 */
#include "MovingMouseTooltips.h"

MovingMouseTooltips::MovingMouseTooltips (juce::Component& panelToWatch, juce::uint32 rest)
    : panel (panelToWatch),
      restMilliseconds (rest)
{
    panel.addMouseListener (this, true);
}

MovingMouseTooltips::~MovingMouseTooltips()
{
    panel.removeMouseListener (this);
}

void MovingMouseTooltips::mouseMoved()
{
    lastMove = juce::Time::getMillisecondCounter();

    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&panel);
}

void MovingMouseTooltips::removeWhenIdle()
{
    // Unsigned subtraction keeps the elapsed time right across a counter wrap.
    if (window != nullptr && juce::Time::getMillisecondCounter() - lastMove >= restMilliseconds)
        window.reset();
}
