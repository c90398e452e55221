// The channel strip base: unit choices kept in the settings, meter words turned into
// readings, and the layout of an open and a closed strip.
#include "device/QVMModule.h"
#include "helpers/GuiTestSupport.h"
#include "panel/core/IdentifierTable.h"
#include "panel/ui/ChannelComponent.h"
#include "panel/ui/ChannelDescriptors.h"
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
const auto volts = makeUnitLevel (8.75f, MeasurementUnit::volt());

juce::ValueTree makeUIState (const juce::String& meterUnits = {})
{
    juce::ValueTree state (getIdentifierTable().Input);
    if (meterUnits.isNotEmpty())
        state.setProperty (getIdentifierTable().MeterUnits, meterUnits, nullptr);
    return state;
}

struct Strip
{
    explicit Strip (UnitLevel fullScale, UnitLevel rangeTop, const juce::ValueTree& ui = makeUIState(), int channelType = 0)
        : strip ({0, 0, 0}, channelType, juce::ValueTree (getIdentifierTable().Input), ui, fullScale, rangeTop, "MIC1", nullptr)
    {
        strip.setBounds (0, 0, 600, 26);
        strip.setVisible (true);
    }

    void choose (const juce::String& label)
    {
        for (int i = 0; i < strip.getUnitsCombo().getNumItems(); ++i)
            if (strip.getUnitsCombo().getItemText (i) == label)
                strip.getUnitsCombo().setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    juce::String readout() { return strip.getReadout().getText(); }

    ChannelComponent strip;
};

constexpr juce::int32 fullScalePeak = 0x7fffffff;

// A meter's bar as a picture shows it: one character per column of the bar, on its
// middle row, 'b' where the pixel has the bar's colour and '.' where it has not; ' '
// under a label, whose white text covers either. The bar's colours are saturated, unlike
// the black ground, the grey outline and the labels.
juce::String readBar (const juce::Image& picture, const juce::Component& sheet, const MeterComponent& meter)
{
    const auto bar = sheet.getLocalArea (&meter, meter.getBarArea());
    juce::String row;

    for (int column = 0; column < bar.getWidth(); ++column)
    {
        const auto underLabel = std::any_of (meter.getTicks().begin(), meter.getTicks().end(), [column] (const MeterTick& tick)
                                             { return std::abs ((float) column - tick.position) <= tick.width / 2.0f + 3.0f; });
        const auto pixel = picture.getPixelAt (bar.getX() + column, bar.getCentreY());
        const auto isBarColour = pixel.getSaturation() > 0.3f && pixel.getBrightness() > 0.15f;
        row << (underLabel ? ' ' : (isBarColour ? 'b' : '.'));
    }

    return row;
}
} // namespace

TEST (ChannelStrip, UnitsComboTakesAndStoresTheChoice)
{
    auto ui = makeUIState ("dBu");
    Strip s (volts, makeUnitLevel (9.0f, MeasurementUnit::volt()), ui);
    auto& combo = s.strip.getUnitsCombo();

    ASSERT_EQ (combo.getParentComponent(), &s.strip);
    EXPECT_EQ (combo.getNumItems(), 4);
    EXPECT_EQ (combo.getText(), "dBu");
    EXPECT_EQ (s.strip.getMeter().getUnitOption().label, "dBu");

    s.choose ("dBV");
    EXPECT_EQ (ui[getIdentifierTable().MeterUnits].toString(), "dBV");
    EXPECT_EQ (s.strip.getMeter().getUnitOption().unit, MeasurementUnit::dBV());

    // The levels stay the strip's own whatever the units: V, dBV and V again.
    s.choose ("V");
    const auto firstTop = s.strip.getMeter().getMaximum();
    EXPECT_FLOAT_EQ (firstTop, 10.0f);
    s.choose ("dBV");
    s.choose ("V");
    EXPECT_FLOAT_EQ (s.strip.getMeter().getMaximum(), firstTop);
    EXPECT_FLOAT_EQ (s.strip.getMeter().getUnitOption().rangeTop.value, 9.0f);

    // A stored label that no option has picks the first.
    Strip unknown (volts, volts, makeUIState ("furlongs"));
    EXPECT_EQ (unknown.strip.getUnitsCombo().getText(), "V");
}

TEST (ChannelStrip, MeterWordsBecomeReadings)
{
    Strip s (makeUnitLevel (1.0f, MeasurementUnit::dimensionless()), makeUnitLevel (1.0f, MeasurementUnit::dimensionless()), makeUIState(), 4);
    ASSERT_EQ (s.strip.getMeter().getUnitOption().label, "dBFS");

    s.strip.setLevels (fullScalePeak, 0, false);
    EXPECT_NEAR (s.strip.getMeter().getPeakReading().display, 3.0f, 1e-4f);
    EXPECT_EQ (s.readout(), "3.00 dBFS");

    // Mean square 2^61 of 2^63 is an RMS level of 0.5, shown with the peak marker.
    s.choose ("%");
    s.strip.setLevels (fullScalePeak / 2, (juce::uint64) 1 << 61, true);
    EXPECT_TRUE (s.strip.getMeter().isMeanSquareMode());
    EXPECT_FLOAT_EQ (s.strip.getMeter().getRmsReading().linear, 0.5f);
    EXPECT_EQ (s.readout(), "50.0 %");

    // A negative peak word is a negative level, silent in decibels.
    s.choose ("dBFS");
    s.strip.setLevels (-1000, 0, false);
    EXPECT_EQ (s.readout(), "--- dBFS");

    // A strip that is not visible keeps its last reading.
    s.strip.setVisible (false);
    s.strip.setLevels (fullScalePeak, 0, false);
    EXPECT_EQ (s.readout(), "--- dBFS");
}

TEST (ChannelStrip, CurrentsReadInMilliamperesInsideTheirScale)
{
    // The current strips of the channels tab: headphone IMON, speaker IMON, ZTQ IMON.
    for (const auto& [type, flags, index] : {std::tuple{9, TestSystemFlags{}, 2},
                                             std::tuple{2, TestSystemFlags{}, 2},
                                             std::tuple{14, TestSystemFlags{true, true}, 2}})
    {
        const auto& ranges = *getChannelDescriptorsOfType (type, flags).inputs[index].ranges;
        Strip s (ranges.getFullScaleLevel(), ranges.getMaximumLevel());

        EXPECT_NE (s.strip.getUnitsCombo().getParentComponent(), &s.strip) << "a single option needs no combo";
        EXPECT_EQ (s.strip.getMeter().getUnitOption().label, "mA");

        s.strip.setLevels (fullScalePeak, 0, false);
        const auto reading = s.strip.getMeter().getPeakReading().display;
        EXPECT_NEAR (reading, ranges.entries[0].fullScale * 1000.0f, 0.01f);
        EXPECT_LE (reading, s.strip.getMeter().getMaximum() + 0.01f) << "type " << type; // a full peak word is 1 + 2^-31
        EXPECT_GT (s.strip.getMeter().getMaximum(), 100.0f) << "the scale is in mA";
    }

    // The headphone current reads "177 mA" at the top of its 0 to 180 mA scale.
    const auto& headphone = *getChannelDescriptorsOfType (9, {}).inputs[2].ranges;
    Strip s (headphone.getFullScaleLevel(), headphone.getMaximumLevel());
    s.strip.setLevels (fullScalePeak, 0, false);
    EXPECT_EQ (s.readout(), "177 mA");
    EXPECT_FLOAT_EQ (s.strip.getMeter().getMaximum(), 180.0f);
}

TEST (ChannelStrip, OpenAndClosedLayout)
{
    Strip s (volts, volts);
    auto& meter = s.strip.getMeter();

    // Open: the name column, then the meter up to the readout and the units combo.
    s.strip.setNameWidth (80.4f);
    EXPECT_EQ (meter.getX(), 4 + 81 + 12);
    EXPECT_EQ (meter.getBottom(), 26 - 4);
    EXPECT_EQ (s.strip.getReadout().getBounds(), juce::Rectangle<int> (600 - 100 - 25, 4 + (18 - 24) / 2, 100, 24));
    EXPECT_EQ (s.strip.getUnitsCombo().getX(), s.strip.getReadout().getRight());
    EXPECT_EQ (meter.getRight(), s.strip.getReadout().getX() - 5);
    EXPECT_TRUE (s.strip.getReadout().isVisible());

    // Closed: the meter fills the row and the readout goes.
    s.strip.setExpanded (false);
    s.strip.setBounds (0, 0, 600, 10);
    EXPECT_EQ (meter.getBounds(), s.strip.getLocalBounds());
    EXPECT_FALSE (s.strip.getReadout().isVisible());
    EXPECT_FALSE (s.strip.getUnitsCombo().isVisible());

    // Disabled: only the name row is left, drawn half see-through, so the strip is
    // opaque only while enabled.
    s.strip.setExpanded (true);
    EXPECT_TRUE (s.strip.isOpaque());
    s.strip.setEnabled (false);
    EXPECT_FALSE (meter.isVisible());
    EXPECT_FALSE (s.strip.getReadout().isVisible());
    EXPECT_FALSE (s.strip.isOpaque());
    s.strip.setEnabled (true);
    EXPECT_TRUE (meter.isVisible());
    EXPECT_TRUE (s.strip.isOpaque());
}

TEST (ChannelStrip, PictureOfTheFourFamilies)
{
    // Analog in, digital in, analog out, digital out; each open, closed and disabled.
    struct Family
    {
        int channelType;
        const char* name;
        UnitLevel fullScale;
        float level;
    };
    const auto digital = makeUnitLevel (1.0f, MeasurementUnit::dimensionless());
    const Family families[] = {{0, "MIC1", volts, 0.4f}, {4, "TDM1", digital, 0.6f}, {11, "OUT1", makeUnitLevel (13.5f, MeasurementUnit::volt()), 0.3f}, {13, "TDM OUT1", digital, 0.8f}};

    struct Sheet : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } sheet;
    sheet.setSize (620, 4 * (26 + 10 + 26 + 3 * 6) + 6);

    juce::OwnedArray<ChannelComponent> strips;
    int y = 6;
    for (const auto& family : families)
    {
        for (int state = 0; state < 3; ++state)
        {
            auto* strip = strips.add (new ChannelComponent ({0, 0, 0}, family.channelType, juce::ValueTree (getIdentifierTable().Input), makeUIState(), family.fullScale, family.fullScale, family.name, nullptr));
            sheet.addAndMakeVisible (strip);
            const auto height = state == 1 ? 10 : 26;
            strip->setNameWidth (70.0f);
            strip->setExpanded (state != 1);
            strip->setBounds (10, y, 600, height);
            strip->setEnabled (state != 2);
            const auto rms = 0.7 * family.level;
            strip->setLevels ((juce::int32) (family.level * 2147483647.0f), (juce::uint64) (rms * rms * std::ldexp (1.0, 63)), true);
            y += height + 6;
        }
    }

    juce::Array<juce::Component*> meters;
    for (auto* strip : strips)
        meters.add (&strip->getMeter());

    velto::test::writeSnapshot (sheet, "panel-ui/strips-four-families.png", meters);
}

// For review by eye: every kind of strip (each level range of the descriptor tables, as
// an input or an output) in each of its units, at full scale and beyond its scale's top:
// a full-scale sine (RMS bar with the peak's marker), a full-scale square wave (RMS equal
// to the peak), a reading of 1.5 times full scale, and silence. Nothing may vanish off
// the bar; in the picture the bar's colour fills the bar up to its level and is absent at
// silence.
TEST (ChannelStrip, PicturesOfEveryFamilyAtFullScaleAndBeyond)
{
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    struct Family
    {
        const char* label;
        const LevelRanges* ranges;
        bool isInput;
        int channelType;
    };

    std::vector<Family> families;
    for (int type = 0; type < 16; ++type)
    {
        // The module kind that reports this actual type: 8, 12 and 13 are variants fitted
        // in place of an analog, speaker and line module.
        const std::map<int, int> kindOfVariant{{8, 1}, {12, 2}, {13, 4}};
        const auto kind = kindOfVariant.count (type) != 0 ? kindOfVariant.at (type) : type;
        const auto module = QVMModule::createModule (kind, {0, (juce::uint8) type, 0x5000, 0, 0});
        const auto descriptors = getChannelDescriptorsOfType (type, {true, true});

        for (auto isInput : {true, false})
        {
            auto channel = 0;
            for (const auto& descriptor : isInput ? descriptors.inputs : descriptors.outputs)
            {
                const auto known = std::any_of (families.begin(), families.end(), [&] (const Family& f)
                                                { return f.ranges == descriptor.ranges && f.isInput == isInput; });
                const auto channels = isInput ? module->getNumInputs() : module->getNumOutputs();
                if (!known && channel < channels)
                    families.push_back ({descriptor.label, descriptor.ranges, isInput, isInput ? module->getInputChannelType (channel) : module->getOutputChannelType (channel)});
                channel += descriptor.count;
            }
        }
    }

    const auto sineSquare = std::ldexp (1.0, 62);
    const struct
    {
        const char* name;
        juce::int32 peak;
        juce::uint64 meanSquare;
        float beyond; // 0: the words of a unit, else a reading of that many times full scale
    } readings[] = {
        {"sine", fullScalePeak, (juce::uint64) sineSquare, 0.0f},
        {"square", fullScalePeak, (juce::uint64) (2.0 * sineSquare) - 1, 0.0f},
        {"1.5 x full", 0, 0, 1.5f},
        {"silence", 0, 0, 0.0f},
    };

    for (const auto& family : families)
    {
        // An output strip's units and scale follow its range top alone.
        const auto fullScale = family.isInput ? family.ranges->getFullScaleLevel() : family.ranges->getMaximumLevel();
        const auto options = buildMeterUnitOptions (fullScale);

        struct Sheet : juce::Component
        {
            void paint (juce::Graphics& g) override
            {
                g.fillAll (getSkinColour (getSkin(), getIdentifierTable().ChannelsTab, getIdentifierTable().BackgroundColor));
                g.setColour (juce::Colours::white);
                g.setFont (juce::Font (15.0f, juce::Font::bold));
                g.drawText (title, 10, 0, getWidth() - 20, 26, juce::Justification::centredLeft);
            }

            juce::String title;
        } sheet;

        sheet.title = juce::String (family.label) + (family.isInput ? " (input)" : " (output)") + ": full scale " + juce::String (fullScale.toNumber());
        sheet.setSize (640, 30 + options.size() * (int) std::size (readings) * 32);

        juce::OwnedArray<ChannelComponent> strips;
        juce::Array<juce::Component*> meters;
        auto y = 30;
        for (const auto& option : options)
            for (const auto& reading : readings)
            {
                auto* strip = strips.add (new ChannelComponent ({0, 0, 0}, family.channelType, juce::ValueTree (getIdentifierTable().Input), makeUIState (option.label), fullScale, family.ranges->getMaximumLevel(), reading.name, nullptr));
                sheet.addAndMakeVisible (strip);
                strip->setNameWidth (80.0f);
                strip->setBounds (10, y, 620, 26);
                y += 32;

                if (reading.beyond > 0.0f)
                    strip->getMeter().setReadings (reading.beyond, reading.beyond / std::sqrt (2.0f), true);
                else
                    strip->setLevels (reading.peak, reading.meanSquare, true);

                // Whatever the reading, the marker stays on the bar.
                auto& meter = strip->getMeter();
                EXPECT_LE (meter.levelToPosition (meter.getPeakReading()), (float) meter.getBarArea().getWidth()) << family.label;
                meters.add (&meter);
            }

        // Each meter's own pixels: its bar's colour from the start up to the RMS level's
        // place (short of the rounded end), and none at silence.
        const auto picture = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
        for (auto* strip : strips)
        {
            const auto& meter = strip->getMeter();
            const auto bar = readBar (picture, sheet, meter);
            const auto end = juce::roundToInt (meter.levelToPosition (meter.getRmsReading())) - 2;
            SCOPED_TRACE (sheet.title + ", " + strip->getChannelName() + " in " + meter.getUnitOption().label + ": " + bar);

            if (strip->getChannelName() == "silence")
                EXPECT_FALSE (bar.containsChar ('b'));
            else
                EXPECT_FALSE (bar.substring (0, end).containsChar ('.')) << "the bar ends at " << end;
        }

        auto fileName = juce::String (family.isInput ? "input " : "output ") + family.label + " " + juce::String (fullScale.toNumber());
        fileName = fileName.toLowerCase().replaceCharacters (" /", "--");
        EXPECT_TRUE (velto::test::writeSnapshot (sheet, "meters/" + fileName + ".png", meters).existsAsFile());
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
