// Every colour of the skin reaches the view that draws with it: with one colour of the
// skin changed to a colour no view uses, a freshly made view on the screen (under the
// mouse where the colour is a hover colour) shows that colour. Views are made after the
// change because some read the skin when they are made.
#include "ShellWindow.h"

#include "device/TEDSIdentifiers.h"
#include "panel/modules/ComboModuleComponent.h"
#include "panel/modules/TEDSComponent.h"
#include "panel/ui/ChannelColours.h"
#include "panel/ui/ChannelComponent.h"
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/IconSet.h"
#include "panel/ui/SVGButton.h"
#include "panel/ui/Skin.h"

#include "driver/EmulatorControl.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
using velto::test::findAll;
using velto::test::pumpMessages;
using velto::test::TestController;

/** The colour a view's n-th colour is changed to: far apart from the others of the view
    and from the skin's own greys.
*/
juce::Colour skinMarker (int n)
{
    return juce::Colour::fromHSV (std::fmod (0.07f + 0.618034f * (float) n, 1.0f), 0.8f, 0.75f, 1.0f);
}

/** Sets one colour of the skin for the object's life, then puts the old value back. */
struct MarkedSkinColour
{
    MarkedSkinColour (const juce::Identifier& childType, const juce::Identifier& key, juce::Colour marker)
        : child (juce::ValueTree (getSkin()).getChildWithName (childType)),
          colourKey (key),
          old (child[key])
    {
        child.setProperty (colourKey, (int) marker.getARGB(), nullptr);
    }

    ~MarkedSkinColour() { child.setProperty (colourKey, old, nullptr); }

    juce::ValueTree child;
    juce::Identifier colourKey;
    juce::var old;
};

bool showsColour (const juce::Image& image, juce::Colour colour)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto near = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int) a - (int) b) <= 3; };

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (const auto c = pixels.getPixelColour (x, y); near (c.getRed(), colour.getRed()) && near (c.getGreen(), colour.getGreen()) && near (c.getBlue(), colour.getBlue()))
                return true;

    return false;
}

/** What a view needs while it is shown: a Controller for views of a unit, a look for
    views outside the Controller's, the parts, and the canvas they sit on.
*/
struct ShownView
{
    ShownView() { canvas.setOpaque (true); }

    ~ShownView()
    {
        canvas.removeFromDesktop();
        canvas.setLookAndFeel (nullptr);
        parts.clear();
        controller.reset();
    }

    template <typename Part>
    Part& add (std::unique_ptr<Part> part, juce::Rectangle<int> bounds)
    {
        auto& added = *part;
        canvas.addAndMakeVisible (added);
        added.setBounds (bounds);
        parts.add (part.release());
        return added;
    }

    void useOwnLook()
    {
        look = std::make_unique<CustomLookAndFeel>();
        canvas.setLookAndFeel (look.get());
    }

    struct Canvas : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    std::unique_ptr<TestController> controller;
    std::unique_ptr<CustomLookAndFeel> look;
    std::vector<std::unique_ptr<SkinnedIcon>> icons;
    juce::OwnedArray<juce::Component> parts;
    Canvas canvas;
    juce::Component* hovered = nullptr; ///< the part the mouse rests over, if any
};

using MakeView = std::function<void (ShownView&)>;

/** Strips of the given families with a reading, the first under the mouse when asked. */
MakeView strips (std::vector<int> families, bool hoverFirst)
{
    return [families, hoverFirst] (ShownView& view)
    {
        const auto digital = makeUnitLevel (1.0f, MeasurementUnit::dimensionless());
        const auto volts = makeUnitLevel (8.75f, MeasurementUnit::volt());
        view.canvas.setSize (620, (int) families.size() * 36 + 10);
        int y = 10;

        for (const auto type : families)
        {
            const auto fullScale = type == 4 || type == 13 ? digital : volts;
            auto& strip = view.add (std::make_unique<ChannelComponent> (ChannelAddress{0, 0, 0}, type, juce::ValueTree (getIdentifierTable().Input), juce::ValueTree (getIdentifierTable().Input), fullScale, fullScale, "CHANNEL 1", nullptr),
                                    {10, y, 600, 26});
            strip.setNameWidth (90.0f);
            strip.setLevels ((juce::int32) (0.6 * 2147483647.0), (juce::uint64) (0.3 * 0.3 * std::ldexp (1.0, 63)), true);
            y += 36;
        }

        if (hoverFirst)
            view.hovered = view.parts.getFirst();
    };
}

/** The unit panel of an emulated unit on one of its tabs. */
MakeView unitPanel (const std::string& profile, const juce::String& tab, bool hoverStrip = false)
{
    return [=] (ShownView& view)
    {
        view.controller = std::make_unique<TestController> (std::vector<std::string>{profile});
        auto& panel = view.add (std::make_unique<QVMComponent> (**view.controller), {0, 0, 960, 600});
        view.canvas.setSize (960, 600);

        for (int i = 0; i < panel.getTabs().getNumTabs(); ++i)
            if (panel.getTabs().getTabNames()[i] == tab)
                panel.getTabs().setCurrentTabIndex (i);

        // A module page is disabled while its module is read.
        EXPECT_TRUE (velto::test::pumpUntil ([&view]
                                             { return !(*view.controller)->getTaskQueue().hasCurrentTask(); }));

        if (hoverStrip)
            view.hovered = findAll<ChannelComponent> (panel).getFirst();
    };
}

/** The TDM page of a module that is the clock source: its clock line has the output's colour. */
void tdmPageAsClockSource (ShownView& view)
{
    unitPanel ("tdm", "TDM") (view);
    auto tdm = (*view.controller)->getSession().getModuleConfiguration (0);
    ASSERT_NE (tdm, nullptr);
    tdm->getTree().getChildWithName (getIdentifierTable().ControlRegister).setProperty (getIdentifierTable().CLOCK_SINK, false, nullptr);
    EXPECT_TRUE (velto::test::pumpUntil ([&view]
                                         { return !(*view.controller)->getTaskQueue().hasCurrentTask(); }));
}

/** The combination module's page, its current reading over the range. */
void comboPageOverRange (ShownView& view)
{
    unitPanel ("default", "QVM-C") (view);
    auto* page = findAll<ComboModuleComponent> (view.canvas).getFirst();
    ASSERT_NE (page, nullptr);
    view.controller->emulator().setModuleRegister (1, 1, CombinationRegisterMap::currentRegister, 0x0fff);
    view.canvas.setVisible (true); // the page fills its readouts only while it can be seen
    page->heartbeat (juce::RelativeTime::milliseconds (1000));
}

/** The main window's content without any unit. */
void contentWithoutUnit (ShownView& view)
{
    view.controller = std::make_unique<TestController> (velto::test::noUnits);
    view.add (std::make_unique<MainWindowContent> (**view.controller), {0, 0, 800, 400});
    view.canvas.setSize (800, 400);
}

/** Buttons off and on, a combo box and a menu, in the panel's look. */
void widgets (ShownView& view)
{
    view.useOwnLook();
    view.canvas.setSize (520, 120);
    view.add (std::make_unique<juce::TextButton> ("Update"), {10, 10, 100, 26});
    view.add (std::make_unique<juce::TextButton> ("Streaming"), {120, 10, 100, 26}).setToggleState (true, juce::dontSendNotification);
    auto& combo = view.add (std::make_unique<juce::ComboBox>(), {230, 10, 140, 26});
    combo.addItemList ({"44100 Hz", "48000 Hz"}, 1);
    combo.setSelectedId (2, juce::dontSendNotification);

    // A menu as the look draws one when it opens.
    struct Menu : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            auto& look = getLookAndFeel();
            look.drawPopupMenuBackground (g, getWidth(), getHeight());
            look.drawPopupMenuSectionHeader (g, {0, 0, getWidth(), 24}, "Units");
            look.drawPopupMenuItem (g, {0, 24, getWidth(), 24}, false, true, false, false, false, "Save session file", "Ctrl+S", nullptr, nullptr);
        }
    };
    view.add (std::make_unique<Menu>(), {10, 50, 240, 60});
}

/** The TEDS viewer of the emulated microphone, the mouse over the first readout. */
void tedsViewer (ShownView& view)
{
    const auto image = velto::emu::profile ("default").tedsImages.at (0);
    auto made = std::make_unique<TEDSComponent> (juce::MemoryBlock (image.data(), image.size()), juce::ValueTree ("Settings"));
    const auto size = made->getLocalBounds();
    auto& viewer = view.add (std::move (made), size);
    view.canvas.setSize (size.getWidth(), size.getHeight());
    view.hovered = findAll<TEDSTreeItem::Readout> (viewer).getFirst();
}

/** Icon buttons made from a skin child's button colours: at rest, under the mouse and pressed. */
MakeView iconButtons (juce::Identifier childType)
{
    return [childType] (ShownView& view)
    {
        view.canvas.setSize (3 * 50 + 10, 60);
        view.icons.push_back (std::make_unique<SkinnedIcon> (childType, BinaryData::copy_button_svg, 0.7f));
        const juce::Button::ButtonState states[] = {juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown};

        for (int i = 0; i < 3; ++i)
            view.add (std::make_unique<SVGButton> ("Icon", *view.icons.back()), {10 + 50 * i, 10, 40, 40}).setState (states[i]);
    };
}

/** Puts the view on the screen, moves the mouse over its hovered part, and takes its picture. */
juce::Image showAndPicture (ShownView& view)
{
    view.canvas.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view.canvas.setTopLeftPosition (40, 40);
    view.canvas.setVisible (true);
    pumpMessages (50);

    if (view.hovered != nullptr)
    {
        // The pointer itself moves there too: a view asks whether the mouse is over it
        // from where the pointer is.
        auto* peer = view.canvas.getPeer();
        const auto where = view.canvas.getLocalPoint (view.hovered, view.hovered->getLocalBounds().getCentre()).toFloat();
        juce::Desktop::setMousePosition (view.canvas.localPointToGlobal (where).roundToInt());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, {}, juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::getMillisecondCounter());
        pumpMessages (50);
    }

    return view.canvas.createComponentSnapshot (view.canvas.getLocalBounds());
}
} // namespace

TEST (SkinColours, EachReachesTheViewThatDrawsWithIt)
{
    const auto& id = getIdentifierTable();
    const auto& teds = getTEDSIdentifiers().TEDS;

    struct Colour
    {
        juce::Identifier child, key;
        bool isButtonColour = false; // the framework draws a button's own colour a little less saturated
    };

    struct View
    {
        const char* name;
        MakeView make;
        std::vector<Colour> colours;
    };

    std::vector<View> views = {
        {"buttons, a combo box and a menu", widgets, {{id.MainWindow, id.ButtonBaseColor, true}, {id.MainWindow, id.ButtonTextColor}, {id.MainWindow, id.ButtonOnColor, true}, {id.MainWindow, id.ButtonOnTextColor}, {id.MainWindow, id.EditorBackgroundColor}, {id.MainWindow, id.EditorTextColor}, {id.MainWindow, id.OutlineColor}, {id.MainWindow, id.MenuBackgroundColor}, {id.MainWindow, id.MenuTextColor}, {id.MainWindow, id.MenuHeaderTextColor}}},
        {"the channels tab", unitPanel ("default", "Channels"), {{id.MainWindow, id.TabColor}, {id.MainWindow, id.TabFrontTextColor}, {id.MainWindow, id.TabTextColor}, {id.ChannelsTab, id.BackgroundColor}, {id.ChannelsTab, id.GroupBackgroundColor}}},
        {"the main window without a unit", contentWithoutUnit, {{id.ChannelsTab, id.TextColor}}},
        {"a strip under the mouse", strips ({0}, true), {{id.Channel, id.HighlightColor}}},
        {"the TDM page of a clock sink", unitPanel ("tdm", "TDM"), {{id.TDM, id.OutlineColor}, {id.TDM, id.LabelTextColor}, {id.TDM, id.FirstBitColor}, {id.TDM, id.InputColor}}},
        {"the TDM page of a clock source", tdmPageAsClockSource, {{id.TDM, id.OutputColor}}},
        {"the combination page over its current range", comboPageOverRange, {{id.ComboModule, id.LabelTextColor}, {id.ComboModule, id.LabelBackgroundColor}, {id.ComboModule, id.WarningColor}}},
        {"the TEDS viewer, the mouse over a readout", tedsViewer, {{teds, id.BackgroundColor}, {teds, id.GroupBackgroundColor}, {teds, id.HighlightColor}, {teds, id.TextColor}, {teds, id.EditorBackgroundColor}, {teds, id.EditorTextColor}}},
    };

    for (const auto family : {0, 4, 11, 13})
    {
        const auto keys = getChannelColourKeys (family);
        views.push_back ({"a strip with a reading", strips ({family}, false), {{id.Channel, id.BackgroundColor}, {id.Channel, keys.meterOutline}, {id.Channel, keys.meterStart}, {id.Channel, keys.meterEnd}, {id.Channel, keys.label}}});
    }

    for (const auto& child : {id.BluetoothModule, teds})
    {
        std::vector<Colour> buttonColours;
        for (const auto& key : {id.ButtonBaseColor, id.ButtonHighlightColor, id.ButtonDownColor, id.ButtonOverColor, id.ButtonOutlineColor})
            buttonColours.push_back ({child, key});
        views.push_back ({"icon buttons", iconButtons (child), buttonColours});
    }

    // Kept in the skin, drawn by no view: the framework's own colours of boxes and lists
    // stand in for these, and no artwork has the lowlight colour's placeholder.
    const std::set<std::pair<juce::String, juce::String>> drawnByNoView = {
        {"MainWindow", "MarginColor"},
        {"AlertWindow", "BackgroundColor"},
        {"AlertWindow", "TextColor"},
        {"AlertWindow", "OutlineColor"},
        {"AlertWindow", "IconColor"},
        {"ListBox", "BackgroundColor"},
        {"ListBox", "TextColor"},
        {"ListBox", "RowBackgroundColor"},
        {"BluetoothModule", "ButtonLowlightColor"},
        {"TEDS", "ButtonLowlightColor"},
    };

    std::set<std::pair<juce::String, juce::String>> tested;

    for (const auto& view : views)
    {
        SCOPED_TRACE (view.name);
        std::vector<std::unique_ptr<MarkedSkinColour>> marked;

        for (size_t i = 0; i < view.colours.size(); ++i)
            marked.push_back (std::make_unique<MarkedSkinColour> (view.colours[i].child, view.colours[i].key, skinMarker ((int) i)));

        ShownView shown;
        view.make (shown);
        const auto picture = showAndPicture (shown);

        for (size_t i = 0; i < view.colours.size(); ++i)
        {
            const auto& colour = view.colours[i];
            const auto marker = colour.isButtonColour ? skinMarker ((int) i).withMultipliedSaturation (0.9f) : skinMarker ((int) i);
            EXPECT_TRUE (showsColour (picture, marker)) << colour.child.toString() << "/" << colour.key.toString();
            tested.insert ({colour.child.toString(), colour.key.toString()});
        }
    }

    // Every colour of the skin is pictured above or known to be drawn by no view.
    for (const auto& child : getSkin())
    {
        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const std::pair<juce::String, juce::String> colour (child.getType().toString(), child.getPropertyName (i).toString());

            if (colour.second.endsWith ("Color"))
            {
                EXPECT_EQ (tested.count (colour) + drawnByNoView.count (colour), 1u) << colour.first << "/" << colour.second;
            }
        }
    }
}
