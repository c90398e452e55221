#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    What the main window shows below its menu bar: the connected unit's name and its
    modules, or "No unit connected". Follows every change of the Session. The task
    queue shows its dialogs over it.

    Message thread only.
*/
class MainWindowContent : public juce::Component,
                          private juce::ChangeListener
{
public:
    /** Content for the Controller's unit, 1000 x 630 pixels, listening to the Session. */
    explicit MainWindowContent (Controller& controller);

    ~MainWindowContent() override;

    void paint (juce::Graphics& g) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    Controller& controller;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindowContent)
};
