/*
 * Builds the skin tree once and reads colours and margins back from it. buildDefaultSkin()
 * replaces the given tree with a fresh Skin tree and fills it through one helper per group of
 * views. Each helper creates SkinChild objects that append their child at once and then set its
 * properties. getSkin() caches one such tree for the whole run, and the readers turn the stored
 * integers back into colours and border sizes, giving 0 for anything missing.
 */
#include "Skin.h"

#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"

namespace
{
// One child of the skin, appended on construction; its properties keep the order they are set in.
struct SkinChild
{
    // The child is appended before any property is set. ValueTree handles share their data, so
    // later setProperty calls show up in the skin, and children appear in the order they are
    // constructed.
    SkinChild (juce::ValueTree& skin, const juce::Identifier& type) : tree (type) { skin.appendChild (tree, nullptr); }

    // A colour is stored as the signed integer of its ARGB word.
    void colour (const juce::Identifier& key, juce::uint32 argb) { tree.setProperty (key, (int) argb, nullptr); }
    void size (const juce::Identifier& key, int pixels) { tree.setProperty (key, pixels, nullptr); }
    // Used only for ReadoutFontScale, the one floating-point entry.
    void number (const juce::Identifier& key, double value) { tree.setProperty (key, value, nullptr); }

    juce::ValueTree tree;
};

// Window-wide colours; all four margins are 0.
void addMainWindow (juce::ValueTree& skin, const IdentifierTable& id)
{
    SkinChild mainWindow (skin, id.MainWindow);
    mainWindow.colour (id.MarginColor, 0xff000000);
    mainWindow.size (id.MarginTop, 0);
    mainWindow.size (id.MarginLeft, 0);
    mainWindow.size (id.MarginBottom, 0);
    mainWindow.size (id.MarginRight, 0);
    mainWindow.colour (id.ButtonBaseColor, 0xff202020);
    mainWindow.colour (id.ButtonTextColor, 0xffffffff);
    mainWindow.colour (id.ButtonOnColor, 0xff6eecfc);
    mainWindow.colour (id.ButtonOnTextColor, 0xff111111);
    mainWindow.colour (id.EditorBackgroundColor, 0xff202020);
    mainWindow.colour (id.EditorTextColor, 0xffffffff);
    mainWindow.colour (id.OutlineColor, 0xffffffff);
    mainWindow.colour (id.TabColor, 0xff111111);
    mainWindow.colour (id.TabFrontTextColor, 0xffffffff);
    mainWindow.colour (id.TabTextColor, 0xffeeeeee);
    mainWindow.colour (id.MenuTextColor, 0xffffffff);
    mainWindow.colour (id.MenuHeaderTextColor, 0xffe0e0e0);
    mainWindow.colour (id.MenuBackgroundColor, 0xff111111);
}

// Layout of the channels tab, including the background colour that SettingsComponent also paints
// with.
void addChannelsTab (juce::ValueTree& skin, const IdentifierTable& id)
{
    SkinChild channelsTab (skin, id.ChannelsTab);
    channelsTab.colour (id.BackgroundColor, 0xff000000);
    channelsTab.colour (id.GroupBackgroundColor, 0xff111111);
    channelsTab.colour (id.TextColor, 0xffffffff);
    channelsTab.size (id.MarginTop, 8);
    channelsTab.size (id.MarginLeft, 5);
    channelsTab.size (id.MarginBottom, 8);
    channelsTab.size (id.MarginRight, 5);
    channelsTab.size (id.ChannelHeight, 26);
    channelsTab.size (id.ChannelGap, 6);
    channelsTab.size (id.GroupHeaderHeight, 25);
    channelsTab.size (id.GroupGap, 10);
    channelsTab.size (id.OutputInputGap, 10);
    channelsTab.size (id.MinSideBySideWidth, 800);
}

// Per-channel layout, plus start and end colours for four meter kinds, each with its own label
// colour.
void addChannel (juce::ValueTree& skin, const IdentifierTable& id)
{
    SkinChild channel (skin, id.Channel);
    channel.colour (id.BackgroundColor, 0xff222222);
    channel.colour (id.HighlightColor, 0xff333333);
    channel.size (id.MarginTop, 6);
    channel.size (id.MarginLeft, 4);
    channel.size (id.MarginBottom, 6);
    channel.size (id.MarginRight, 4);
    channel.size (id.MeterBottom, 4);
    channel.size (id.MeterHeight, 18);
    channel.size (id.ReadoutWidth, 100);
    channel.size (id.ReadoutHeight, 24);
    channel.number (id.ReadoutFontScale, 0.8);
    channel.colour (id.DigitalMeterOutlineColor, 0xff606060);
    channel.colour (id.AnalogMeterOutlineColor, 0xff606060);
    channel.colour (id.AnalogOutMeterStartColor, 0xf0376a73);
    channel.colour (id.AnalogOutMeterEndColor, 0xb86eecfc);
    channel.colour (id.AnalogOutLabelColor, 0xffc8f4ff);
    channel.colour (id.AnalogInMeterStartColor, 0xf0d98445);
    channel.colour (id.AnalogInMeterEndColor, 0xb8d98545);
    channel.colour (id.AnalogInLabelColor, 0xffffb480);
    channel.colour (id.DigitalOutMeterStartColor, 0xf0483562);
    channel.colour (id.DigitalOutMeterEndColor, 0xb8b58eec);
    channel.colour (id.DigitalOutLabelColor, 0xffffe5fd);
    channel.colour (id.DigitalInMeterStartColor, 0xf08c8911);
    channel.colour (id.DigitalInMeterEndColor, 0xb88c8a11);
    channel.colour (id.DigitalInLabelColor, 0xffffeea2);
    channel.size (id.LabelX, 12);
    channel.size (id.ControlY, 6);
    channel.size (id.ControlHeight, 20);
}

// One helper adds two children: AlertWindow first, then ListBox.
void addAlertWindowAndListBox (juce::ValueTree& skin, const IdentifierTable& id)
{
    SkinChild alertWindow (skin, id.AlertWindow);
    alertWindow.colour (id.BackgroundColor, 0xff323232);
    alertWindow.colour (id.TextColor, 0xffffffff);
    alertWindow.colour (id.OutlineColor, 0xffffffff);
    alertWindow.colour (id.IconColor, 0xff505050);

    SkinChild listBox (skin, id.ListBox);
    listBox.colour (id.BackgroundColor, 0xff111111);
    listBox.colour (id.TextColor, 0xffffffff);
    listBox.size (id.RowHeight, 60);
    listBox.size (id.MarginTop, 4);
    listBox.size (id.MarginLeft, 4);
    listBox.size (id.MarginBottom, 4);
    listBox.size (id.MarginRight, 4);
    listBox.colour (id.RowBackgroundColor, 0xff323232);
}

// Adds three module children in the order TDM, ComboModule, BluetoothModule. BluetoothModule, like
// TEDS, carries the ButtonOutline, ButtonOver and ButtonDown colours that SVGButton reads.
void addModules (juce::ValueTree& skin, const IdentifierTable& id)
{
    SkinChild tdm (skin, id.TDM);
    tdm.colour (id.OutlineColor, 0xffeeeeee);
    tdm.colour (id.LabelTextColor, 0xffffffff);
    tdm.colour (id.FirstBitColor, 0x804682b4);
    tdm.colour (id.InputColor, 0xfffffd93);
    tdm.colour (id.OutputColor, 0xffb58eec);

    SkinChild comboModule (skin, id.ComboModule);
    comboModule.colour (id.LabelTextColor, 0xffffffff);
    comboModule.colour (id.LabelBackgroundColor, 0xff222222);
    comboModule.colour (id.WarningColor, 0xfff0e71c);

    SkinChild bluetoothModule (skin, id.BluetoothModule);
    bluetoothModule.colour (id.ButtonBaseColor, 0xff909090);
    bluetoothModule.colour (id.ButtonHighlightColor, 0xffdddddd);
    bluetoothModule.colour (id.ButtonLowlightColor, 0xffbbbbbb);
    bluetoothModule.colour (id.ButtonOutlineColor, 0xff666666);
    bluetoothModule.colour (id.ButtonOverColor, 0xff454545);
    bluetoothModule.colour (id.ButtonDownColor, 0xff383838);
}

void addTEDS (juce::ValueTree& skin, const IdentifierTable& id)
{
    // The child's type comes from the TEDS identifier table, while its keys come from the shared
    // table.
    SkinChild teds (skin, getTEDSIdentifiers().TEDS);
    teds.colour (id.BackgroundColor, 0xff000000);
    teds.colour (id.GroupBackgroundColor, 0xff111111);
    teds.colour (id.HighlightColor, 0xff333333);
    teds.colour (id.TextColor, 0xffd0d0d0);
    teds.colour (id.ButtonBaseColor, 0xff909090);
    teds.colour (id.ButtonHighlightColor, 0xffdddddd);
    teds.colour (id.ButtonLowlightColor, 0xffbbbbbb);
    teds.colour (id.ButtonOutlineColor, 0xff666666);
    teds.colour (id.ButtonOverColor, 0xff454545);
    teds.colour (id.ButtonDownColor, 0xff383838);
    teds.colour (id.EditorBackgroundColor, 0x60e036d1);
    teds.colour (id.EditorTextColor, 0xffffffff);
}
} // namespace

void buildDefaultSkin (juce::ValueTree& skin)
{
    const auto& id = getIdentifierTable();

    // Assigning a new tree replaces whatever the caller's handle referred to; any other handle to
    // the old tree keeps the old tree.
    skin = juce::ValueTree (id.Skin);
    skin.setProperty (id.SkinDirectory, juce::String(), nullptr);

    // The call order fixes the order of the nine children. Lookups by getChildWithName() do not
    // depend on it, since each type is used once.
    addMainWindow (skin, id);
    addChannelsTab (skin, id);
    addChannel (skin, id);
    addAlertWindowAndListBox (skin, id);
    addModules (skin, id);
    addTEDS (skin, id);
}

const juce::ValueTree& getSkin()
{
    // A function-local static: the first caller builds it, concurrent callers wait.
    static const juce::ValueTree skin = []
    {
        juce::ValueTree tree;
        buildDefaultSkin (tree);
        return tree;
    }();

    // Callers get a reference to the one static tree; copying it yields a handle to the same
    // shared data.
    return skin;
}

juce::Colour getColourProperty (const juce::ValueTree& tree, const juce::Identifier& key)
{
    // The int cast recovers the stored signed value and the uint32 cast restores its bit pattern.
    // So 0xff000000, stored as -16777216, comes back intact, and a missing key gives a void var
    // that reads as 0.
    return juce::Colour ((juce::uint32) (int) tree.getProperty (key));
}

juce::Colour getSkinColour (const juce::ValueTree& skin, const juce::Identifier& childType, const juce::Identifier& colourKey)
{
    // A missing child gives an invalid tree, whose property reads fall back to 0.
    return getColourProperty (skin.getChildWithName (childType), colourKey);
}

juce::BorderSize<int> getSkinMargins (const juce::ValueTree& skinChild)
{
    const auto& id = getIdentifierTable();
    // The order matches BorderSize's top, left, bottom, right constructor; for the ChannelsTab
    // child this gives 8, 5, 8, 5.
    return {(int) skinChild[id.MarginTop], (int) skinChild[id.MarginLeft], (int) skinChild[id.MarginBottom], (int) skinChild[id.MarginRight]};
}
