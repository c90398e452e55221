/*
 * Assembles the unit panel once, in its constructor. fillUnitSelector lists the connected units.
 * buildTabs adds the channels tab, a page for each module slot that has a page kind, and the
 * settings page, then reselects the remembered tab. After that, the heartbeat polls meters and
 * device status for the selected unit, and the destructor stores the current tab name for the next
 * panel.
 */
#include "QVMComponent.h"

#include "Skin.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "modules/ModulePages.h"

namespace
{
// These names are also what SelectedTab can hold.
const char* const channelsTabName = "Channels";
const char* const settingsTabName = "Options";
} // namespace

//==============================================================================
juce::String QVMComponent::getPageKind (const ModuleSessionConfiguration* configuration)
{
    return getModulePageKind (configuration);
}

std::unique_ptr<juce::Component> QVMComponent::createPage (const juce::String& kind, ModuleSessionConfiguration::Ptr configuration, Controller& controller)
{
    if (auto page = createModulePage (kind, std::move (configuration), controller))
        return page;

    return std::make_unique<juce::Component> (kind);
}

//==============================================================================
QVMComponent::QVMComponent (Controller& controllerToUse)
    : ScopedHeartbeatListener (controllerToUse.getHeartbeat()),
      settingsPage (controllerToUse),
      statusBar (controllerToUse),
      controller (controllerToUse)
{
    setSize (1000, tabDepth + 600);

    tabs.setTabBarDepth (tabDepth);
    tabs.setOutline (1);

    fillUnitSelector();
    buildTabs();

    addAndMakeVisible (tabs);
    addAndMakeVisible (statusBar);
    addChildComponent (unitSelector);
    unitSelector.addListener (this);

    // Ids are unit indexes plus one, and getSelectedId gives 0 when nothing is selected, which
    // passes -1.
    controller.getUnitList().selectUnit (unitSelector.getSelectedId() - 1);

    if (channelsTab != nullptr)
        channelsTab->rebuild();

    settingsPage.refreshFromUnit();
    // Started last, once the tabs and the settings page exist.
    controller.getHeartbeat().start();
}

QVMComponent::~QVMComponent()
{
    controller.getSettingsTree().setProperty (getIdentifierTable().SelectedTab, tabs.getCurrentTabName(), nullptr);
    unitSelector.removeListener (this);
}

void QVMComponent::fillUnitSelector()
{
    const auto selected = controller.getSelectedUnit();
    const auto count = controller.getUnitList().getNumUnits();

    for (int i = 0; i < count; ++i)
    {
        const auto unit = controller.getUnit (i);

        if (unit == nullptr)
            continue;

        // Ids are indexes plus one because 0 means no selection in a ComboBox; skipped null units
        // leave gaps but keep the mapping.
        unitSelector.addItem (unit->getDisplayName(), i + 1);

        if (unit == selected)
            unitSelector.setSelectedId (i + 1, juce::dontSendNotification);
    }

    unitSelector.setVisible (count > 1);
}

void QVMComponent::buildTabs()
{
    const auto& ids = getIdentifierTable();
    // On the first build the tab bar is empty, so the name comes from the SelectedTab setting.
    auto remembered = tabs.getCurrentTabName();

    if (remembered.isEmpty())
        remembered = controller.getSettingsTree()[ids.SelectedTab].toString();

    tabs.clearTabs();

    // Without a unit the panel has no tabs at all, and channelsTab stays null.
    if (controller.getSelectedUnit() == nullptr)
        return;

    const auto colour = getSkinColour (getSkin(), ids.MainWindow, ids.TabColor);
    auto& session = controller.getSession();

    if (session.hasNonComboModule())
    {
        channelsTab = std::make_unique<ChannelsTabComponent> (controller);
        // False means the tab bar does not delete the channels tab, which channelsTab owns; module
        // pages below pass true and are released to the tab bar.
        tabs.addTab (channelsTabName, colour, channelsTab.get(), false);
    }
    else
    {
        channelsTab = nullptr;
    }

    for (int slot = 0; slot < TaskQueue::numModuleSlots; ++slot)
    {
        const auto configuration = session.getModuleConfiguration (slot);
        const auto kind = getPageKind (configuration.get());

        if (kind.isNotEmpty())
            tabs.addTab (kind, colour, createPage (kind, configuration, controller).release(), true);
    }

    tabs.addTab (settingsTabName, colour, &settingsPage, false);
    restoreTab (remembered);
    resized();
}

void QVMComponent::restoreTab (const juce::String& name)
{
    const auto names = getTabNames();
    // A name that is not found gives -1, so the first tab is shown.
    tabs.setCurrentTabIndex (juce::jmax (0, names.indexOf (name)));
}

juce::StringArray QVMComponent::getTabNames() const
{
    return tabs.getTabNames();
}

//==============================================================================
bool QVMComponent::heartbeat (juce::RelativeTime)
{
    // This runs even without a unit, so the tooltip window still goes away.
    tooltips.removeWhenIdle();
    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr)
        return true;

    // One "device status" read per beat serves the output strips and the settings page.
    std::optional<QVMXUInterfaceWindows::DeviceStatus> status;

    if (unit->isZTQ())
        status = readDeviceStatus (*unit);

    // Null when nothing was read; the readers take null as no status.
    const auto* record = status.has_value() ? &*status : nullptr;

    if (channelsTab != nullptr)
        channelsTab->getContent().readMeters (record);

    // The word-clock input is updated only for a unit with modules.
    if (!unit->hasNoModules())
        settingsPage.updateWordClockInput (record);

    return true;
}

void QVMComponent::comboBoxChanged (juce::ComboBox*)
{
    // Only selects: the new panel comes from the unit list's change message, later.
    controller.getUnitList().selectUnit (unitSelector.getSelectedId() - 1);
}

//==============================================================================
void QVMComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    // The status bar is clamped to the panel's height and the tabs to zero, so a very short panel
    // still lays out.
    const auto barHeight = juce::jmin (height, statusBarHeight);

    tabs.setBounds (0, 0, width, juce::jmax (0, height - statusBarHeight));
    statusBar.setBounds (0, height - barHeight, width, barHeight);
    // The selector sits at the top right, over the tab bar.
    unitSelector.setBounds (width - selectorWidth, 2, selectorWidth, selectorHeight);
}

void QVMComponent::paint (juce::Graphics& g)
{
    const auto& ids = getIdentifierTable();
    g.fillAll (getSkinColour (getSkin(), ids.ChannelsTab, ids.BackgroundColor));
}
