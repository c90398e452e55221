#pragma once

#include "ChannelsTabComponent.h"
#include "MovingMouseTooltips.h"
#include "SettingsComponent.h"
#include "StatusBar.h"
#include "core/Heartbeat.h"
#include "core/ModuleSessionConfiguration.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The unit panel: the main window's content while a unit is selected. Tabs of the
    unit ("Channels", one page per module slot that has one, "Options"), a unit
    selector over the tab bar while more than one unit is connected, and the status
    bar at the bottom.

    The panel is built for the unit selected when it is made and never rebuilds itself:
    the main window's content replaces it on every change of the Session. The tab the
    user was on is carried across through the setting SelectedTab, which the destructor
    writes and the next panel reads ("Options" included).

    Choosing another unit in the selector only selects it in the unit list; the new
    panel comes from the unit list's change message, which arrives later, so the
    selector is never deleted inside its own callback.

    On every heartbeat the panel reads the meters and, on a ZTQ unit, the unit's
    "device status" once: the amplifier flags go to the output strips, the word-clock
    rate to the settings page. A failed read raises no alarm and shows "N/A". The
    tooltip window exists only while the mouse moves over the panel.

    Message thread only.
*/
class QVMComponent : public juce::Component,
                     private juce::ComboBox::Listener,
                     public ScopedHeartbeatListener
{
public:
    /** The depth of the tab bar, the height of the status bar and the unit selector's size. */
    static constexpr int tabDepth = 30, statusBarHeight = 25, selectorWidth = 400, selectorHeight = 25;

    /** Builds the panel for the unit selected in the Controller's unit list (no tabs
        without one) and starts the heartbeat. The Controller must outlive the panel.
    */
    explicit QVMComponent (Controller& controller);

    /** Stores the current tab's name (empty without tabs) in SelectedTab. */
    ~QVMComponent() override;

    //==============================================================================
    /** The page kind of a slot's module configuration, which is its tab's name: "TDM",
        "QVM-C" or "AUX"; empty for a configuration (or none) without a page.
    */
    static juce::String getPageKind (const ModuleSessionConfiguration* configuration);

    /** A new page of a kind for a configuration: the module page where one exists,
        else an empty page named after the kind.
    */
    static std::unique_ptr<juce::Component> createPage (const juce::String& kind, ModuleSessionConfiguration::Ptr configuration, Controller& controller);

    //==============================================================================
    /** Reads the meters and, on a ZTQ unit, "device status" (see the class
        description). Always accepts the beat.
    */
    bool heartbeat (juce::RelativeTime elapsed) override;

    /** The names of the tabs, in order. */
    juce::StringArray getTabNames() const;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    /** The channels tab; null when the unit has only combination modules, or no unit. */
    ChannelsTabComponent* getChannelsTab() noexcept { return channelsTab.get(); }
    SettingsComponent& getSettingsPage() noexcept { return settingsPage; }
    StatusBar& getStatusBar() noexcept { return statusBar; }
    /** The panel's tooltips, shown while the mouse moves over it. */
    MovingMouseTooltips& getTooltips() noexcept { return tooltips; }
    juce::ComboBox& getUnitSelector() noexcept { return unitSelector; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buildTabs();
    void fillUnitSelector();
    void comboBoxChanged (juce::ComboBox*) override;
    void restoreTab (const juce::String& name);

    MovingMouseTooltips tooltips{*this};
    SettingsComponent settingsPage;
    std::unique_ptr<ChannelsTabComponent> channelsTab;
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    StatusBar statusBar;
    Controller& controller;
    juce::ComboBox unitSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVMComponent)
};
