#include "MainWindowContent.h"

#include "IconSet.h"
#include "core/Controller.h"

namespace
{
/** The model name and the modules of a unit, as two lines of text. */
juce::StringArray describeUnit (QVMXUInterfaceWindows& unit)
{
    juce::StringArray modules;

    for (const auto* module : unit.getModules())
        modules.add (module->getName());

    const auto name = unit.getStoredName().isNotEmpty() ? unit.getStoredName() : "Velto " + unit.getModelName();
    return {name, modules.joinIntoString ("   |   ")};
}
} // namespace

MainWindowContent::MainWindowContent (Controller& owner)
    : controller (owner),
      logo (createLogoDrawable())
{
    controller.getSession().getChangeBroadcaster().addChangeListener (this);
    setSize (1000, 630);
}

MainWindowContent::~MainWindowContent()
{
    controller.getSession().getChangeBroadcaster().removeChangeListener (this);
}

void MainWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    auto area = getLocalBounds().reduced (40);

    if (logo != nullptr)
        logo->drawWithin (g, area.removeFromTop (juce::jmin (90, area.getHeight() / 4)).toFloat(), juce::RectanglePlacement::centred, 1.0f);

    area.removeFromTop (30);

    g.setColour (findColour (juce::Label::textColourId));
    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr || unit->hasNoModules())
    {
        g.setFont (16.0f);
        g.drawText ("No unit connected", area.removeFromTop (60), juce::Justification::centredBottom, false);
        return;
    }

    const auto lines = describeUnit (*unit);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText (lines[0], area.removeFromTop (60), juce::Justification::centredBottom, true);
    g.setFont (18.0f);
    g.drawText (lines[1], area.removeFromTop (50), juce::Justification::centred, true);
}

void MainWindowContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
