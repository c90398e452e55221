/*
 * Runs the main window: it installs the Commander's key mappings and menu bar, puts the window on
 * the desktop, then applies the rendering engine and restores its bounds. It listens to the
 * Session's broadcaster and to the current document to rebuild the title, and to the settings tree
 * to switch rendering engine. The destructor undoes each registration and stores the bounds in the
 * settings before releasing its reference to them.
 */
#include "MainWindow.h"

#include "MainMenu.h"
#include "MainWindowContent.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

namespace
{
// These are indexes into the peer's list of engine names.
constexpr int softwareRenderer = 0, hardwareRenderer = 1;
} // namespace

MainWindow::MainWindow (Controller& owner)
    : juce::DocumentWindow ("Velto Control Panel", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, false),
      controller (owner),
      settings (owner.getSettingsTree())
{
    auto& commander = controller.getCommander();
    addKeyListener (commander.getCommandManager().getKeyMappings());
    setUsingNativeTitleBar (true);
    setContentOwned (new MainWindowContent (controller), true);
    setResizable (true, false);
    setMenuBar (commander.getMainMenu(), getLookAndFeel().getDefaultMenuBarHeight());

    // Onto the desktop only now: the title-bar and resizing settings above would each
    // make an existing native window anew.
    addToDesktop();
    // This needs a peer, which exists only after addToDesktop.
    applyRenderingEngine();

    updateTitle();
    // A change of unit or document rebuilds the title.
    controller.getSession().getChangeBroadcaster().addChangeListener (this);

    restoreWindowState();
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    setConstrainer (&constrainer);
    // From here a change of HardwareRenderer switches the engine straight away.
    settings.addListener (this);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    auto& session = controller.getSession();
    session.getChangeBroadcaster().removeChangeListener (this);

    if (auto* document = session.getDocument())
        document->removeChangeListener (this);

    settings.removeListener (this);
    // Stored while the window still has its final bounds, before the settings reference is dropped
    // below.
    settings.setProperty (getIdentifierTable().MainWindowState, getWindowStateAsString(), nullptr);
    settings = {};

    setMenuBar (nullptr);
    removeKeyListener (controller.getCommander().getCommandManager().getKeyMappings());
    setConstrainer (nullptr);
}

void MainWindow::restoreWindowState()
{
    // A missing setting reads as an empty string and leads to the default size.
    const auto state = settings[getIdentifierTable().MainWindowState].toString();

    // Until the window system has reported a display (it may not have, on a loaded
    // machine) there is nothing to restore onto or centre on, and the framework's own
    // placement would read a display that is not there: the window takes its default size.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    // A string that does not restore falls through to the default size as well.
    if (display != nullptr && state.isNotEmpty() && restoreWindowStateFromString (state))
        return;

    // The native title bar adds no height of its own.
    setSize (defaultWidth, defaultHeight + getTitleBarHeight());

    if (display != nullptr)
        setCentrePosition (display->userArea.getCentre());
}

MainWindowContent& MainWindow::getContent() const
{
    // The constructor always sets a MainWindowContent, so the cast finds it.
    return *dynamic_cast<MainWindowContent*> (getContentComponent());
}

//==============================================================================
juce::String MainWindow::makeTitle (const QVMXUInterfaceWindows* unit, Session::Document* document)
{
    if (unit == nullptr)
        return {};

    // For example, document title "Rig" with unsaved changes and stored name "Stage" gives "Rig* -
    // Stage"; with no document title it gives "Stage".
    const auto unitPart = unit->getStoredName().isNotEmpty() ? unit->getStoredName() : "Velto " + unit->getModelName();
    const auto documentTitle = document != nullptr ? document->getDocumentTitle() : juce::String();

    if (documentTitle.isEmpty())
        return unitPart;

    return documentTitle + (document->hasChangedSinceSaved() ? "*" : "") + " - " + unitPart;
}

void MainWindow::updateTitle()
{
    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr)
        return;

    auto* document = controller.getSession().getDocument();

    // Listening to the document keeps the "*" in step with edits made after the title was set.
    if (document != nullptr)
        document->addChangeListener (this); // a second add is ignored

    setName (makeTitle (unit.get(), document));
}

void MainWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTitle();
}

//==============================================================================
void MainWindow::closeButtonPressed()
{
    auto& commander = controller.getCommander();

    if (readFlag (settings[getIdentifierTable().ShowTrayIcon]))
        commander.getCommandManager().invokeDirectly (CommandIds::closeMainWindow, false);
    else
        commander.invoke (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::exit), false);
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Both letter cases are accepted; any other key returns false and passes on to the window's
    // other key handling.
    if ((code == 'W' || code == 'w') && key.getModifiers().isCtrlDown())
    {
        controller.getCommander().getCommandManager().invokeDirectly (CommandIds::closeMainWindow, false);
        return true;
    }

    return false;
}

void MainWindow::focusGained (FocusChangeType)
{
    // A running heartbeat keeps its listeners' times.
    controller.getHeartbeat().start();
}

//==============================================================================
void MainWindow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Only the HardwareRenderer setting switches the engine; other settings are ignored here.
    if (property == getIdentifierTable().HardwareRenderer)
        applyRenderingEngine();
}

int MainWindow::chooseRenderingEngine (bool hardware, const juce::StringArray& offeredEngines)
{
    // For example, hardware with two offered engines gives 1, but with only one offered engine 1
    // is not below the size, so the result is -1.
    const auto engine = hardware ? hardwareRenderer : softwareRenderer;
    return engine < offeredEngines.size() ? engine : -1;
}

void MainWindow::applyRenderingEngine()
{
    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    // Only an engine the peer offers: Linux offers the software one alone.
    const auto engine = chooseRenderingEngine (readFlag (settings[getIdentifierTable().HardwareRenderer]), peer->getAvailableRenderingEngines());

    // The engine is set only when it differs from the current one, so an unchanged setting leaves
    // the peer alone.
    if (engine >= 0 && engine != peer->getCurrentRenderingEngine())
        peer->setCurrentRenderingEngine (engine);
}
