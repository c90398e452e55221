/*
 * Shows the selected unit's model name in the first box and one box per module after it. Each
 * module box is titled from the module name and holds a progress bar bound to that module's
 * task-queue state, and it paints its title only while the bar is hidden. The boxes are built
 * once, for the unit selected at construction.
 */
#include "StatusBar.h"

#include "core/Controller.h"

namespace
{
void paintBoxText (juce::Graphics& g, const juce::Component& box, const juce::String& text)
{
    g.setColour (juce::Colours::white);
    // Text starts 20 pixels from the left and is shortened with an ellipsis when it does not fit.
    g.drawText (text, 20, 0, box.getWidth() - 20, box.getHeight(), juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
void StatusBar::InterfaceModuleComponent::paint (juce::Graphics& g)
{
    paintBoxText (g, *this, text);
}

//==============================================================================
StatusBar::AudioModuleComponent::AudioModuleComponent (const juce::String& title, juce::ValueTree moduleState)
    : text (title),
      progressBar (std::move (moduleState))
{
    // The bar keeps the visibility its task state gave it.
    addChildComponent (progressBar);
}

juce::String StatusBar::AudioModuleComponent::makeTitle (const juce::String& moduleName)
{
    // The check is case-sensitive: "Audio" becomes "Audio module", while "Audio module" is kept as
    // it is.
    return moduleName.endsWith ("module") ? moduleName : moduleName + " module";
}

void StatusBar::AudioModuleComponent::paint (juce::Graphics& g)
{
    if (!progressBar.isVisible())
        paintBoxText (g, *this, text);
}

void StatusBar::AudioModuleComponent::resized()
{
    progressBar.setBounds (10, 4, getWidth() - 20, getHeight() - 8);
}

//==============================================================================
StatusBar::StatusBar (Controller& owner) : controller (owner)
{
    addAndMakeVisible (interfaceModule);
    const auto unit = controller.getSelectedUnit();

    // Without a selected unit only the interface box exists, and its text is empty.
    if (unit == nullptr)
        return;

    interfaceModule.text = unit->getModelName();
    const auto& modules = unit->getModules();

    for (int i = 0; i < modules.size(); ++i)
    {
        auto* box = moduleBoxes.add (new AudioModuleComponent (AudioModuleComponent::makeTitle (modules[i]->getName()),
                                                               controller.getTaskQueue().getModuleState (i)));
        addAndMakeVisible (box);
    }
}

void StatusBar::resized()
{
    // A 1000-pixel bar gives thirds of 333, and the second module box takes the remaining 334 up
    // to the right edge. OwnedArray's index operator returns null past the end, so missing boxes
    // are skipped.
    const auto third = getWidth() / 3;
    interfaceModule.setBounds (0, 0, third, getHeight());

    if (auto* first = moduleBoxes[0])
        first->setBounds (interfaceModule.getRight(), 0, third, getHeight());

    if (auto* second = moduleBoxes[1])
    {
        const auto x = moduleBoxes[0] != nullptr ? moduleBoxes[0]->getRight() : interfaceModule.getRight();
        second->setBounds (x, 0, getWidth() - x, getHeight());
    }
}
