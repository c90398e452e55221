/*
 * Builds the tray icon from the embedded logo at a size matched to the main display, and sends
 * clicks either to the main-window command or to a popup menu of units. The image is made once, in
 * the constructor. The menu is rebuilt from the controller's unit list on every right click, and
 * its items act through the controller's command manager.
 */
#include "TrayIcon.h"

#include "BinaryData.h"
#include "core/Controller.h"

namespace
{
constexpr int baseIconSize = 16;

juce::Image createIconImage (int size)
{
    // A cleared ARGB square, so the icon keeps its full size and stays transparent when the logo
    // cannot be loaded.
    juce::Image icon (juce::Image::ARGB, size, size, true);
    const auto logo = juce::ImageFileFormat::loadFrom (BinaryData::QVMlogo_png, BinaryData::QVMlogo_pngSize);

    if (logo.isValid())
    {
        juce::Graphics g (icon);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, icon.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    return icon;
}
} // namespace

TrayIcon::TrayIcon (Controller& owner) : controller (owner)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto icon = createIconImage (getIconSize (desktop.getDisplays().getPrimaryDisplay(), desktop.getGlobalScaleFactor()));
    setSize (icon.getWidth(), icon.getHeight());
    setIconImage (icon, icon);
    setIconTooltip ("Velto Control Panel");
}

int TrayIcon::getIconSize (const juce::Displays::Display* mainDisplay, float globalScale)
{
    if (mainDisplay == nullptr || globalScale <= 0.0f)
        return baseIconSize;

    // For example, scale 2.0 with global scale 1.0 gives 32, and scale 1.0 with global scale 2.0
    // gives 8; jmax keeps a tiny ratio from rounding to 0.
    return juce::jmax (1, juce::roundToInt (baseIconSize * mainDisplay->scale / globalScale));
}

void TrayIcon::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showUnitMenu();
    else
        controller.getCommander().getCommandManager().invokeDirectly (CommandIds::showMainWindow, false);
}

juce::PopupMenu TrayIcon::createUnitMenu()
{
    juce::PopupMenu menu;
    const auto count = controller.getUnitList().getNumUnits();

    if (count <= 0)
        menu.addItem (-1, "Device not found", false);

    for (int i = 0; i < count; ++i)
    {
        const auto unit = controller.getUnit (i);

        // The list may have shrunk meanwhile.
        if (unit == nullptr)
            continue;

        // Copies the index, not the unit, and holds the controller by reference, so the controller
        // must outlive the menu.
        auto choose = [&owner = controller, i]
        {
            owner.getUnitList().selectUnit (i);
            owner.getCommander().getCommandManager().invokeDirectly (CommandIds::showMainWindow, false);
        };

        menu.addItem (unit->getDisplayName(), std::move (choose));
    }

    menu.addSeparator();
    menu.addCommandItem (&controller.getCommander().getCommandManager(), CommandIds::exit);
    return menu;
}

void TrayIcon::showUnitMenu()
{
    createUnitMenu().showMenuAsync ({});
}
