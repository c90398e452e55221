#include "TrayIcon.h"

#include "BinaryData.h"
#include "core/Controller.h"

namespace
{
juce::Image createIconImage()
{
    auto size = 16;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = juce::roundToInt (16.0 * display->scale / juce::Desktop::getInstance().getGlobalScaleFactor());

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
    const auto icon = createIconImage();
    setSize (icon.getWidth(), icon.getHeight());
    setIconImage (icon, icon);
    setIconTooltip ("Velto Control Panel");
}

void TrayIcon::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showUnitMenu();
    else
        controller.getCommander().getCommandManager().invokeDirectly (CommandIds::showMainWindow, false);
}

void TrayIcon::showUnitMenu()
{
    auto& units = controller.getUnitList();
    juce::PopupMenu menu;
    const auto count = units.getNumUnits();

    if (count <= 0)
        menu.addItem (-1, "Device not found", false);

    for (int i = 0; i < count; ++i)
    {
        QVMXUInterfaceWindows::Ptr unit;
        {
            const juce::ScopedLock lock (units.getLock());
            unit = units.getUnit (i);
        }

        if (unit == nullptr)
            continue;

        auto choose = [&owner = controller, i]
        {
            owner.getUnitList().selectUnit (i);
            owner.getCommander().getCommandManager().invokeDirectly (CommandIds::showMainWindow, false);
        };

        menu.addItem (unit->getDisplayName(), std::move (choose));
    }

    menu.addSeparator();
    menu.addCommandItem (&controller.getCommander().getCommandManager(), CommandIds::exit);
    menu.showMenuAsync ({});
}
