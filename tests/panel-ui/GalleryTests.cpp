// Pictures of the skin's widgets and meters for review by eye, written to the build's
// test-artifacts/screenshots/panel-ui/. They are painted off-screen, so no display is needed.
#include "helpers/GuiTestSupport.h"

#include "core/IdentifierTable.h"
#include "ui/ChannelComboLookAndFeel.h"
#include "ui/ChannelComponent.h"
#include "ui/CustomLookAndFeel.h"
#include "ui/ExpandButton.h"
#include "ui/SVGButton.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Looks the colour up in whichever skin getSkin returns at the time of the call, so the pictures
// follow the current skin.
juce::Colour skinColour (const juce::Identifier& child, const juce::Identifier& key)
{
    return getSkinColour (getSkin(), child, key);
}

// Makes the panel's look every component's default for one test.
struct DefaultLook
{
    // The look is set as the default for the object's lifetime, and the destructor clears it, so
    // one test's look never outlives the test.
    DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    CustomLookAndFeel look;
};

struct Gallery : public juce::Component
{
    // Fills the whole gallery with the channels tab's background, so the widgets are seen on the
    // ground they sit on in the panel.
    void paint (juce::Graphics& g) override { g.fillAll (skinColour (getIdentifierTable().ChannelsTab, getIdentifierTable().BackgroundColor)); }
};

// The shipped strips of each family, in each unit, open and closed, with and without
// mean squares: their readouts and the picture for review by eye.
TEST (Gallery, MetersOfEveryFamilyAndUnit)
{
    // Declared first, so the default look is in place before any strip or widget is made, and is
    // removed only after they are gone.
    DefaultLook look;
    const auto micVolts = makeUnitLevel (8.75f, MeasurementUnit::volt());
    const auto amplifier = makeUnitLevel (13.5f, MeasurementUnit::volt());
    const auto digital = makeUnitLevel (1.0f, MeasurementUnit::dimensionless());
    // A current full scale of 0.177 A, under a range top of 0.18; a full peak should then read
    // "177 mA".
    const auto current = makeUnitLevel (0.177f, MeasurementUnit::ampere());
    const auto& id = getIdentifierTable();

    struct Row
    {
        const char* name;
        int channelType;
        UnitLevel fullScale;
        float rangeTop;
        const char* units;
        // Both fractions are turned into meter words below: the peak is scaled to a 32-bit word,
        // and the RMS level is squared and scaled by 2^63 as a mean square.
        double peak, rms; // fractions of full scale; no mean square when rms is 0
        bool expanded;
        const char* readout; // empty: a closed strip shows none
    };

    const Row rows[] = {
        {"MIC IN 1", 3, micVolts, 9.0f, "V", 0.62f, 0.0f, true, "5.43 V"},
        {"MIC IN 2", 3, micVolts, 9.0f, "dBV", 0.5f, 0.2f, true, "4.86 dBV"},
        {"AMP/SPKR OUT 1", 11, amplifier, 14.0f, "dBu", 0.35f, 0.0f, true, "15.70 dBu"},
        {"HEADPHONE IMON", 11, current, 0.18f, "mA", 1.0f, 0.0f, true, "177 mA"},
        {"MIKEY IN 1", 1, digital, 1.0f, "dBFS", 0.9f, 0.3f, true, "-7.46 dBFS"},
        {"MIKEY IN 2", 1, digital, 1.0f, "dBFS", 0.0f, 0.0f, true, "--- dBFS"},
        {"MIKEY OUT 1", 7, digital, 1.0f, "%", 0.42f, 0.0f, true, "42.0 %"},
        {"MIKEY OUT 2", 7, digital, 1.0f, "dBFS", 0.7f, 0.25f, false, ""},
        {"LINE OUT 1", 11, micVolts, 9.0f, "dBFS", 0.05f, 0.0f, false, ""},
    };

    Gallery gallery;
    // Every row takes 32 pixels whatever its strip's height, starting 8 from the top, plus a small
    // margin at the bottom.
    gallery.setSize (760, 10 + (int) std::size (rows) * 32);
    juce::OwnedArray<ChannelComponent> strips;
    auto y = 8;

    for (const auto& row : rows)
    {
        // Each strip gets its own settings tree holding its unit label, so the strips' unit
        // choices do not share state.
        juce::ValueTree ui (id.Input);
        ui.setProperty (id.MeterUnits, row.units, nullptr);
        // The strips array owns each strip; the gallery only shows them. The range top takes the
        // full scale's unit, so the "mA" row's 0.18 is in amperes, like its full scale.
        gallery.addAndMakeVisible (strips.add (new ChannelComponent ({0, 0, 0}, row.channelType, juce::ValueTree (id.Input), ui, row.fullScale, makeUnitLevel (row.rangeTop, row.fullScale.unit), row.name, nullptr)));
    }

    // One name column for all, as the channels tab lays them out.
    float nameWidth = 0.0f;
    // All strips must exist before this pass, because each one's width comes from the widest name
    // of the whole set.
    for (auto* strip : strips)
        nameWidth = juce::jmax (nameWidth, strip->getNameWidth());

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto* strip = strips[(int) i];
        strip->setNameWidth (nameWidth);
        strip->setExpanded (row.expanded);
        // Open strips are 26 pixels high and closed ones 10, as in the channels tab.
        strip->setBounds (5, y, gallery.getWidth() - 10, row.expanded ? 26 : 10);
        // For "MIC IN 2": the peak word is lround(0.5 × 2147483647), and the mean square is 0.04 ×
        // 2^63, an RMS of 0.2 × 8.75 = 1.75 V, which is 4.86 dBV. A row whose rms is 0 passes
        // false, and its readout comes from the peak, e.g. 0.35 × 13.5 = 4.725 V, which is 15.70
        // dBu.
        strip->setLevels ((juce::int32) std::lround (row.peak * 2147483647.0), (juce::uint64) (row.rms * row.rms * std::ldexp (1.0, 63)), row.rms > 0.0);
        y += 32;
    }

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        // Closed strips are skipped, since they show no readout to compare.
        if (rows[i].expanded)
        {
            EXPECT_EQ (strips[(int) i]->getReadout().getText(), rows[i].readout) << rows[i].name;
        }
    }

    EXPECT_TRUE (velto::test::writeSnapshot (gallery, "panel-ui/meters.png").existsAsFile());
}

//==============================================================================

TEST (Gallery, IconsInEveryButtonState)
{
    DefaultLook look;
    auto& icons = getIconSet();
    // Ten icons, one per row; the gallery's height of 10 + 10 × 44 fits exactly these rows.
    const SkinnedIcon* rows[] = {&icons.copy, &icons.note, &icons.connected, &icons.disconnected, &icons.playback, &icons.stop, &icons.phoneDisconnected, &icons.phoneConnected, &icons.trash, &icons.add};

    // Five columns: normal, under the mouse, pressed, toggled on, and disabled with the mouse over
    // it.
    const struct
    {
        juce::Button::ButtonState state;
        bool enabled, toggled;
    } columns[] = {
        {juce::Button::buttonNormal, true, false},
        {juce::Button::buttonOver, true, false},
        {juce::Button::buttonDown, true, false},
        {juce::Button::buttonNormal, true, true},
        {juce::Button::buttonOver, false, false},
    };

    Gallery gallery;
    // Five button columns of 44 pixels, a 20-pixel gap, then the four plain drawables on the first
    // row.
    gallery.setSize (10 + 5 * 44 + 20 + 4 * 44, 10 + 10 * 44);
    // Declared after the gallery, so the parts are deleted first and leave the gallery before it
    // is destroyed.
    juce::OwnedArray<juce::Component> parts;

    for (int row = 0; row < (int) std::size (rows); ++row)
        for (int column = 0; column < (int) std::size (columns); ++column)
        {
            const auto& c = columns[column];
            auto* button = new SVGButton ("Icon", *rows[row]);
            parts.add (button);
            gallery.addAndMakeVisible (button);
            button->setBounds (10 + column * 44, 10 + row * 44, 36, 36);
            button->setEnabled (c.enabled);
            button->setToggleState (c.toggled, juce::dontSendNotification);
            button->setState (c.state); // last: joining the gallery sets the state from the mouse
        }

    // The plain drawables beside them, as the amplifier status shows its warnings.
    auto x = 10 + 5 * 44 + 20;
    for (auto* drawable : {icons.amplifierWarning.get(), icons.overcurrentWarning.get(), icons.highTemperatureWarning.get(), icons.logoMark.get()})
    {
        // The gallery shows copies, not the icon set's own drawables. The parts array takes
        // ownership of each copy through release.
        auto copy = drawable->createCopy();
        copy->setTransformToFit ({(float) x, 10.0f, 36.0f, 36.0f}, juce::RectanglePlacement::centred);
        gallery.addAndMakeVisible (*copy);
        parts.add (copy.release());
        x += 44;
    }

    EXPECT_TRUE (velto::test::writeSnapshot (gallery, "panel-ui/icons.png").existsAsFile());
}

TEST (Gallery, LogoOnDarkAndLightBackgrounds)
{
    juce::Component both;
    both.setSize (2 * 400, 200);
    // A cleared ARGB image, so each half shows only its own filled colour and the logo drawn over
    // it.
    juce::Image image (juce::Image::ARGB, both.getWidth(), both.getHeight(), true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.fillRect (0, 0, 400, 200);
        g.setColour (juce::Colours::white);
        g.fillRect (400, 0, 400, 200);
        const auto logo = createLogoDrawable();
        ASSERT_NE (logo, nullptr);
        // The same logo is drawn in the same size in each half, centred in a 360 × 160 area inset
        // 20 pixels from each edge.
        logo->drawWithin (g, {20.0f, 20.0f, 360.0f, 160.0f}, juce::RectanglePlacement::centred, 1.0f);
        logo->drawWithin (g, {420.0f, 20.0f, 360.0f, 160.0f}, juce::RectanglePlacement::centred, 1.0f);
    }

    juce::ImageComponent picture;
    picture.setImage (image);
    picture.setBounds (both.getLocalBounds());
    both.addAndMakeVisible (picture);
    EXPECT_TRUE (velto::test::writeSnapshot (both, "panel-ui/logo.png").existsAsFile());
}

//==============================================================================
TEST (Gallery, WidgetsInThePanelsLook)
{
    DefaultLook look;
    const auto& id = getIdentifierTable();

    Gallery gallery;
    gallery.setSize (640, 330);
    juce::OwnedArray<juce::Component> parts;
    // Registers a part with the array and the gallery and places it. It returns a plain Component
    // pointer, which the callers cast back to the type they created.
    const auto add = [&] (juce::Component* part, juce::Rectangle<int> bounds)
    {
        parts.add (part);
        gallery.addAndMakeVisible (part);
        part->setBounds (bounds);
        return part;
    };

    // Group headers with their chevrons: closed, open, under the mouse.
    for (int i = 0; i < 3; ++i)
    {
        auto* header = static_cast<juce::Label*> (add (new juce::Label ({}, juce::StringArray{"Inputs", "Outputs", "Module 1"}[i]), {10, 10 + i * 30, 200, 25}));
        header->setColour (juce::Label::backgroundColourId, skinColour (id.ChannelsTab, id.GroupBackgroundColor));
        // The 30-pixel left border keeps the header's text clear of the 21-pixel chevron placed
        // over it.
        header->setBorderSize ({1, 30, 1, 5});
        auto* chevron = static_cast<ExpandButton*> (add (new ExpandButton(), {12, 12 + i * 30, 21, 21}));
        // Only the second chevron is toggled on, showing an open group; the third is forced into
        // the mouse-over state.
        chevron->setToggleState (i == 1, juce::dontSendNotification);
        if (i == 2)
            chevron->setState (juce::Button::buttonOver);
    }

    auto* update = static_cast<juce::TextButton*> (add (new juce::TextButton ("Update"), {230, 10, 100, 26}));
    // The plain button needs no settings; it is only shown.
    juce::ignoreUnused (update);
    auto* on = static_cast<juce::TextButton*> (add (new juce::TextButton ("Streaming"), {340, 10, 100, 26}));
    on->setToggleState (true, juce::dontSendNotification);
    auto* toggle = static_cast<juce::ToggleButton*> (add (new juce::ToggleButton ("Phantom power"), {450, 10, 180, 26}));
    toggle->setToggleState (true, juce::dontSendNotification);

    auto* combo = static_cast<juce::ComboBox*> (add (new juce::ComboBox(), {230, 46, 140, 24}));
    combo->addItemList ({"44100 Hz", "48000 Hz", "96000 Hz"}, 1);
    combo->setSelectedId (2, juce::dontSendNotification);

    // These looks are declared after the parts array, so they are destroyed before the combos that
    // use them. The combos' looks are therefore reset at the end of the test.
    ChannelComboLookAndFeel stripComboLook;
    auto* stripCombo = static_cast<juce::ComboBox*> (add (new juce::ComboBox(), {380, 46, 90, 20}));
    stripCombo->addItemList ({"+20 dB", "+40 dB"}, 1);
    stripCombo->setSelectedId (2, juce::dontSendNotification);
    stripCombo->setLookAndFeel (&stripComboLook);

    ChannelUnitsComboLookAndFeel unitsLook;
    auto* units = static_cast<juce::ComboBox*> (add (new juce::ComboBox(), {480, 46, 20, 24}));
    units->addItemList ({"V", "dBV"}, 1);
    units->setSelectedId (1, juce::dontSendNotification);
    units->setLookAndFeel (&unitsLook);
    // The disabled units combo has no item selected.
    auto* disabledUnits = static_cast<juce::ComboBox*> (add (new juce::ComboBox(), {510, 46, 20, 24}));
    disabledUnits->addItemList ({"V", "dBV"}, 1);
    disabledUnits->setLookAndFeel (&unitsLook);
    disabledUnits->setEnabled (false);

    auto* slider = static_cast<juce::Slider*> (add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight), {230, 80, 300, 26}));
    slider->setRange (600, 5000, 1);
    slider->setValue (3300, juce::dontSendNotification);

    auto* editor = static_cast<juce::TextEditor*> (add (new juce::TextEditor(), {230, 116, 180, 24}));
    editor->setText ("0x1F");

    auto* header = static_cast<juce::TableHeaderComponent*> (add (new juce::TableHeaderComponent(), {10, 160, 400, 24}));
    header->addColumn ("Field", 1, 160);
    header->addColumn ("Value", 2, 140);
    header->addColumn ("Units", 3, 100);
    // The table is sorted by its second column, in the forward direction.
    header->setSortColumnId (2, true);

    juce::PropertyPanel properties;
    // These Values hold the state that the two property components show and edit.
    juce::Value name ("QVM 1"), enabled (true);
    properties.addProperties ({new juce::TextPropertyComponent (name, "Unit name", 40, false), new juce::BooleanPropertyComponent (enabled, "Show tray icon", "On")});
    gallery.addAndMakeVisible (properties);
    properties.setBounds (10, 200, 620, 60);

    // Tree arrows and a menu separator, drawn by the look itself.
    auto* drawn = add (new juce::Component(), {10, 270, 620, 50});
    // Drawn straight through the look's own methods into an image, since these shapes are not
    // widgets of their own.
    juce::Image extras (juce::Image::ARGB, 620, 50, true);
    {
        juce::Graphics g (extras);
        look.look.drawTreeviewPlusMinusBox (g, {0.0f, 0.0f, 20.0f, 20.0f}, {}, false, false);
        look.look.drawTreeviewPlusMinusBox (g, {30.0f, 0.0f, 20.0f, 20.0f}, {}, true, false);
        g.setColour (look.look.findColour (juce::PopupMenu::backgroundColourId));
        g.fillRect (70, 0, 200, 50);
        // A highlighted, ticked item with a shortcut, followed by a 7-pixel separator (its
        // isSeparator flag set) and a plain item.
        look.look.drawPopupMenuItem (g, {70, 0, 200, 22}, false, true, true, true, false, "Save session file", "Ctrl+S", nullptr, nullptr);
        look.look.drawPopupMenuItem (g, {70, 22, 200, 7}, true, true, false, false, false, {}, {}, nullptr, nullptr);
        look.look.drawPopupMenuItem (g, {70, 29, 200, 21}, false, true, false, false, false, "Exit", {}, nullptr, nullptr);
    }
    // The picture is a child of the empty component placed at the bottom, and the parts array owns
    // it.
    auto* picture = new juce::ImageComponent();
    picture->setImage (extras);
    drawn->addAndMakeVisible (picture);
    picture->setBounds (drawn->getLocalBounds());
    parts.add (picture);

    EXPECT_TRUE (velto::test::writeSnapshot (gallery, "panel-ui/widgets.png").existsAsFile());

    // Clears the combos' looks before the look objects declared after the parts go out of scope,
    // so no combo is left pointing at a look that is gone.
    stripCombo->setLookAndFeel (nullptr);
    units->setLookAndFeel (nullptr);
    disabledUnits->setLookAndFeel (nullptr);
}
} // namespace
