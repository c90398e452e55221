#pragma once

// The program's main window on a test Controller over emulated units, and small finders
// for what the window shell shows: tabs, property rows, menu items.

#include "panel/ui/MainWindow.h"
#include "panel/ui/MainWindowContent.h"
#include "panel/ui/QVMComponent.h"

#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

/** A list of texts as standard strings, which test failures print as text. */
inline std::vector<std::string> texts (const juce::StringArray& strings)
{
    std::vector<std::string> result;
    for (const auto& s : strings)
        result.push_back (s.toStdString());
    return result;
}

using Texts = std::vector<std::string>;

/** A Controller on emulated units with its main window, over which the queue's boxes
    show. The firmware check stays off: its questions are not what these tests ask.
*/
struct ShellWindow
{
    explicit ShellWindow (const std::vector<std::string>& profiles = {"default"},
                          std::function<void (juce::ValueTree)> storedSettings = {})
        : controller (profiles, nullptr, [storedSettings] (juce::ValueTree settings)
                      {
                          settings.setProperty (getIdentifierTable().AutoFirmwareUpdate, false, nullptr);
                          if (storedSettings)
                              storedSettings (settings); })
    {
        openWindow();
    }

    ~ShellWindow()
    {
        program().getTaskQueue().cancelAll();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpPending();
        window = nullptr;
    }

    /** Opens the main window (after closeWindow()), as the application shows it. */
    void openWindow()
    {
        window = std::make_unique<MainWindow> (program());
        program().getTaskQueue().setAlertParent (window->getContentComponent());
        pumpMessages (50);
    }

    /** Deletes the main window, as closing it does. */
    void closeWindow()
    {
        window = nullptr;
        pumpPending();
    }

    /** Waits until the module configurations have read their modules. */
    bool waitForModuleReads()
    {
        return pumpUntil ([this]
                          { return !program().getTaskQueue().hasCurrentTask(); });
    }

    Controller& program() { return *controller; }
    emu::Emulator& emulator() { return controller.emulator(); }

    /** The unit panel the window shows now; null without a unit. */
    QVMComponent* panel() { return window->getContent().getUnitPanel(); }

    TestController controller;
    std::unique_ptr<MainWindow> window;
};

//==============================================================================
/** Every component of a type below a parent, in child order, depth first. */
template <typename Type>
juce::Array<Type*> findAll (juce::Component& parent)
{
    juce::Array<Type*> found;

    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.add (typed);

        found.addArray (findAll<Type> (*child));
    }

    return found;
}

/** The property rows below a component from top to bottom, as a property panel shows them. */
inline juce::Array<juce::PropertyComponent*> findRows (juce::Component& parent)
{
    auto rows = findAll<juce::PropertyComponent> (parent);
    std::stable_sort (rows.begin(), rows.end(), [&parent] (auto* a, auto* b)
                      { return parent.getLocalPoint (a, juce::Point<int>()).y < parent.getLocalPoint (b, juce::Point<int>()).y; });
    return rows;
}

/** The names of the property rows below a component, top to bottom; a toggle row with
    the label " " is named by its button text.
*/
inline juce::StringArray rowNames (juce::Component& parent)
{
    juce::StringArray names;

    for (auto* row : findRows (parent))
    {
        auto name = row->getName();

        if (name == " ")
            if (auto* toggle = findAll<juce::ToggleButton> (*row).getFirst())
                name = toggle->getButtonText();

        names.add (name);
    }

    return names;
}

/** The first property row of a name (or, for " " rows, a button text); null when none. */
template <typename Row = juce::PropertyComponent>
Row* findRow (juce::Component& parent, const juce::String& name)
{
    const auto names = rowNames (parent);
    const auto index = names.indexOf (name);
    return index < 0 ? nullptr : dynamic_cast<Row*> (findRows (parent)[index]);
}

/** The texts of a menu's items in order: "-" for a separator, a submenu's name with
    " >", a disabled item's text with " (disabled)", a ticked one's with " (ticked)".
*/
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();

        if (item.isSeparator)
        {
            texts.add ("-");
            continue;
        }

        auto text = item.text + (item.subMenu != nullptr ? " >" : "");
        text += item.isEnabled ? "" : " (disabled)";
        text += item.isTicked ? " (ticked)" : "";
        texts.add (text);
    }

    return texts;
}

} // namespace velto::test
