#pragma once

#include "core/FastProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The unit panel's one-line status bar: the unit's model name, then one box per
    module slot with the module's name. While a background task of a module slot runs,
    its box shows the task's progress in place of the name.

    The texts are read once, from the unit selected when the bar is built (the unit
    panel, and with it the bar, is rebuilt on every change of the Session). The
    progress bars are bound to the task queue's Module children, one per slot, so the
    bar needs no timer and listens to nothing itself.

    Message thread only.
*/
class StatusBar : public juce::Component
{
public:
    //==============================================================================
    /** A box with one text, drawn in white from 20 pixels in, with an ellipsis when too long. */
    class InterfaceModuleComponent : public juce::Component
    {
    public:
        InterfaceModuleComponent() = default;

        void paint (juce::Graphics& g) override;

        /** The text the box shows. */
        juce::String text;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceModuleComponent)
    };

    //==============================================================================
    /** A module's box: its title, or the progress of the slot's running task. */
    class AudioModuleComponent : public juce::Component
    {
    public:
        /** A box titled text whose progress bar follows the slot's task state tree. */
        AudioModuleComponent (const juce::String& text, juce::ValueTree moduleState);

        /** The box's title: the module's name, with " module" unless it already ends so. */
        static juce::String makeTitle (const juce::String& moduleName);

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The text the box shows while no task of its slot runs. */
        juce::String text;

        /** Visible exactly while the slot's task runs. */
        FastProgressBar progressBar;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioModuleComponent)
    };

    //==============================================================================
    /** Builds the bar for the unit selected now; with none, only the (empty) interface box. */
    explicit StatusBar (Controller& controller);

    /** The interface box, then the module boxes side by side, each a third of the width;
        the last takes what is left.
    */
    void resized() override;

    InterfaceModuleComponent& getInterfaceModule() noexcept { return interfaceModule; }
    const juce::OwnedArray<AudioModuleComponent>& getModuleBoxes() const noexcept { return moduleBoxes; }

private:
    Controller& controller;
    InterfaceModuleComponent interfaceModule;
    juce::OwnedArray<AudioModuleComponent> moduleBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
