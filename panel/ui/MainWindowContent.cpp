/*
 * Shows the unit panel or a notice, and keeps it in step with the Session, whose broadcaster it
 * listens to from construction to destruction. Each change drops the panel and builds a new one
 * while any unit is connected. The panel fills the content, and paint draws the notice unless the
 * Controller reports a unit with modules.
 */
#include "MainWindowContent.h"

#include "QVMComponent.h"
#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"

MainWindowContent::MainWindowContent (Controller& owner) : controller (owner)
{
    buildUnitPanel();
    controller.getSession().getChangeBroadcaster().addChangeListener (this);
    setSize (1000, 630);
}

MainWindowContent::~MainWindowContent()
{
    controller.getSession().getChangeBroadcaster().removeChangeListener (this);
}

void MainWindowContent::buildUnitPanel()
{
    // The old panel goes first: it stores its tab for the new one to open.
    unitPanel = nullptr;

    if (controller.getSession().isUnitConnected (Session::anyUnit))
    {
        unitPanel = std::make_unique<QVMComponent> (controller);
        // Z-order 0 puts the panel behind any other children of the content.
        addAndMakeVisible (*unitPanel, 0);
        // Called by hand because the content's size has not changed, so nothing else would give
        // the new panel its bounds.
        resized();
    }

    repaint();
}

void MainWindowContent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.getSession().getChangeBroadcaster())
        buildUnitPanel();
}

void MainWindowContent::resized()
{
    if (unitPanel != nullptr)
        unitPanel->setBounds (getLocalBounds());
}

void MainWindowContent::paint (juce::Graphics& g)
{
    if (controller.hasUnitWithModules())
        return;

    const auto& ids = getIdentifierTable();
    g.fillAll (getSkinColour (getSkin(), ids.ChannelsTab, ids.BackgroundColor));
    g.setColour (getSkinColour (getSkin(), ids.ChannelsTab, ids.TextColor));
    g.setFont (16.0f);
    g.drawText ("No unit connected", getLocalBounds(), juce::Justification::centred, false);
}
