#include "MainWindow.h"

#include "MainMenu.h"
#include "MainWindowContent.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

MainWindow::MainWindow (Controller& owner)
    : juce::DocumentWindow ("Velto Control Panel", juce::Colours::black, juce::DocumentWindow::allButtons, true),
      controller (owner)
{
    auto& commander = controller.getCommander();
    addKeyListener (commander.getCommandManager().getKeyMappings());
    setUsingNativeTitleBar (true);
    setContentOwned (new MainWindowContent (controller), true);
    setResizable (true, false);
    setMenuBar (commander.getMainMenu());
    setResizeLimits (400, 150, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    centreWithSize (defaultWidth, defaultHeight);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
    removeKeyListener (controller.getCommander().getCommandManager().getKeyMappings());
}

void MainWindow::closeButtonPressed()
{
    auto& commander = controller.getCommander();

    if (readFlag (controller.getSettingsTree()[getIdentifierTable().ShowTrayIcon]))
        commander.getCommandManager().invokeDirectly (CommandIds::closeMainWindow, false);
    else
        commander.invoke (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::exit), false);
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if ((code == 'W' || code == 'w') && key.getModifiers().isCtrlDown())
    {
        controller.getCommander().getCommandManager().invokeDirectly (CommandIds::closeMainWindow, false);
        return true;
    }

    return false;
}
