#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;
class QVMComponent;

//==============================================================================
/**
    What the main window shows below its menu bar: the unit panel (QVMComponent) of
    the selected unit, or "No unit connected".

    Every change of the Session deletes the unit panel and builds a new one from
    scratch, so the panel always shows the unit as the Session now has it. The task
    queue shows its dialogs over this component.

    Message thread only.
*/
class MainWindowContent : public juce::Component,
                          private juce::ChangeListener
{
public:
    /** Content for the Controller's unit, 1000 x 630 pixels, listening to the Session. */
    explicit MainWindowContent (Controller& controller);

    ~MainWindowContent() override;

    /** The unit panel; null while no unit is connected. */
    QVMComponent* getUnitPanel() const noexcept { return unitPanel.get(); }

    /** Nothing with a unit (the panel covers everything); otherwise "No unit connected". */
    void paint (juce::Graphics& g) override;

    /** The unit panel fills the content. */
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buildUnitPanel();

    Controller& controller;
    std::unique_ptr<QVMComponent> unitPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindowContent)
};
